// SPDX-License-Identifier: GPL-3.0-or-later
// Reading picture files without blocking and at a small size.
#include "ui/scaled_image.h"

#include "ui/lanczos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ui {
namespace {

// Decoding at a few times the wanted size leaves the Lanczos filter real detail to work with.
constexpr int kOversample = 4;

constexpr qint64 kReadChunkBytes = 64 * 1024;

QString system_reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_descriptor; }

  private:
    int m_descriptor;
};

QString too_large() {
    return QStringLiteral("file is larger than %1 MB").arg(kMaxPictureFileBytes / (1024 * 1024));
}

}  // namespace

std::variant<QByteArray, QString> read_picture_file(const QString& path) {
    // Non-blocking, so that opening a FIFO with no writer returns at once instead of waiting.
    const FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return system_reason();
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return system_reason();
    if (!S_ISREG(status.st_mode)) return QStringLiteral("not a regular file");
    if (status.st_size > kMaxPictureFileBytes) return too_large();

    const QDeadlineTimer deadline(kMaxPictureReadMilliseconds);
    QByteArray contents;
    for (;;) {
        if (deadline.hasExpired()) {
            return QStringLiteral("reading took longer than %1 seconds")
                .arg(kMaxPictureReadMilliseconds / 1000);
        }
        const qsizetype filled = contents.size();
        contents.resize(filled + kReadChunkBytes);
        const ssize_t got = ::read(file.get(), contents.data() + filled, kReadChunkBytes);
        if (got < 0 && errno == EINTR) {
            contents.resize(filled);
            continue;
        }
        if (got < 0) return system_reason();
        contents.resize(filled + got);
        if (got == 0) return contents;
        // The file may have grown since it was measured.
        if (contents.size() > kMaxPictureFileBytes) return too_large();
    }
}

std::variant<QImage, QString> read_scaled_image(const QString& path, QSize size) {
    auto contents = read_picture_file(path);
    if (const auto* failure = std::get_if<QString>(&contents)) return *failure;
    QBuffer buffer(&std::get<QByteArray>(contents));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isValid()) {
        // JPEG files decode straight to a fraction of their size; the other formats are
        // decoded whole and only then reduced.
        const bool decodes_reduced = reader.format() == "jpeg";
        if (!decodes_reduced && qint64(full.width()) * full.height() > kMaxFullDecodePixels) {
            return QStringLiteral("image of %1 x %2 pixels is too large")
                .arg(full.width())
                .arg(full.height());
        }
        const QSize reduced(std::min(full.width(), size.width() * kOversample),
                            std::min(full.height(), size.height() * kOversample));
        if (reduced != full) reader.setScaledSize(reduced);
    }
    const QImage image = reader.read();
    if (image.isNull()) return reader.errorString();
    return lanczos_resize(image, size.width(), size.height());
}

}  // namespace ui
