// SPDX-License-Identifier: GPL-3.0-or-later
// The icon search. It never shows a box and never stops the program: every outcome is a line
// on the standard output.
#include "app/icon_search.h"

#include "ui/scaled_image.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace app {
namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// An icon file holds a few sizes of one picture; more frames than this are not sizes.
constexpr int kMaxIconSizes = 16;

// The icon of the file, with every size it holds, or the reason it cannot be one.
std::optional<QIcon> icon_from(const QString& path, QString& error) {
    // Gives either the file's bytes or a text saying why it could not be read.
    auto contents = ui::read_picture_file(path);
    if (const auto* failure = std::get_if<QString>(&contents)) {
        error = *failure;
        return std::nullopt;
    }
    // The buffer only points at the bytes in `contents`, and the reader at the buffer, so all
    // three have to live until the last frame is read.
    QBuffer buffer(&std::get<QByteArray>(contents));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QIcon icon;
    // Each read() gives the next frame. A file with three sizes adds three pixmaps and the fourth
    // read returns a null image, which ends the loop; frames read before a damaged one are kept.
    for (int size = 0; size < kMaxIconSizes; ++size) {
        const QImage image = reader.read();
        if (image.isNull()) break;
        icon.addPixmap(QPixmap::fromImage(image));
    }
    // Not one frame could be decoded, so the reader's own reason is passed on.
    if (icon.isNull()) {
        error = reader.errorString();
        return std::nullopt;
    }
    if (icon.availableSizes().isEmpty()) {
        error = QStringLiteral("the file cannot be used as an icon");
        return std::nullopt;
    }
    return icon;
}

// load_icon spells out the same names in its candidates, so a change here belongs there too.
const QStringList kPictures = {QStringLiteral("A_Logo.ico"), QStringLiteral("A_Logo.png"),
                               QStringLiteral("logo.png")};

// One of the pictures is enough, and only its existence is asked, not whether it can be read.
bool has_pictures(const QDir& folder) {
    return std::any_of(kPictures.begin(), kPictures.end(),
                       [&](const QString& name) { return folder.exists(name); });
}

}  // namespace

// The program's own folder wins over the installed one. When neither has a picture the program
// folder is returned, so the caller still has a path to search and print.
QString find_resource_folder(const QString& program_folder) {
    const QDir own(program_folder);
    if (has_pictures(own)) return program_folder;
    const QDir installed(own.filePath(kInstalledResourceFolder));
    if (has_pictures(installed)) return installed.absolutePath();
    return program_folder;
}

// Tries the candidates in order and stops at the first that loads, then falls back to an icon for
// the whole application. Exceptions derived from std::exception end as a printed line.
void load_icon(QWidget* window, const QString& resource_folder, const QString& program_folder,
               std::ostream& out) {
    try {
        out << "مسیر پایه: " << utf8(resource_folder) << std::endl;
        const QDir resources(resource_folder);
        // Order is priority: the resource folder, then the working directory, then beside the
        // program. When the resource and program folders are the same, the last path repeats the
        // first, so an unreadable file there is reported twice.
        const QString candidates[] = {
            resources.filePath(QStringLiteral("A_Logo.ico")),
            resources.filePath(QStringLiteral("A_Logo.png")),
            resources.filePath(QStringLiteral("logo.png")),
            QStringLiteral("A_Logo.ico"),
            QStringLiteral("./A_Logo.ico"),
            QDir(program_folder).filePath(QStringLiteral("A_Logo.ico")),
        };
        bool loaded = false;
        for (const QString& path : candidates) {
            // Absent files are passed over silently; only a file that exists but cannot be used
            // gets an error line.
            if (!QFileInfo::exists(path)) continue;
            QString error;
            if (const auto icon = icon_from(path, error)) {
                window->setWindowIcon(*icon);
                out << "✅ آیکون از مسیر زیر بارگیری شد: " << utf8(path) << std::endl;
                loaded = true;
                break;
            }
            out << "❌ خطا در بارگیری آیکون از " << utf8(path) << ": " << utf8(error) << std::endl;
        }
        if (!loaded) {
            out << "🔍 تلاش برای استفاده از آیکون embedded..." << std::endl;
            // Stays as the printed reason when the file is absent, because icon_from, which would
            // replace it, is then not called.
            QString error = QStringLiteral("No such file: A_Logo.ico");
            const auto icon = QFileInfo::exists(QStringLiteral("A_Logo.ico"))
                                  ? icon_from(QStringLiteral("A_Logo.ico"), error)
                                  : std::nullopt;
            if (icon) {
                // Sets the default for all windows without an icon of their own, unlike the
                // window's icon set above.
                QApplication::setWindowIcon(*icon);
                out << "✅ از آیکون embedded استفاده شد" << std::endl;
            } else {
                out << "❌ خطا در استفاده از آیکون embedded: " << utf8(error) << std::endl;
            }
        }
        // Handles pending events now, so other handlers may run before this function returns.
        QCoreApplication::processEvents();
        out << "🎉 آیکون با موفقیت تنظیم شد" << std::endl;
    } catch (const std::exception& failure) {
        out << "❌ خطا در بارگذاری آیکون: " << failure.what() << std::endl;
    }
}

}  // namespace app
