// SPDX-License-Identifier: GPL-3.0-or-later
// The real dialogs. Questions answer with Persian "yes" and "no" buttons.
#include "ui/qt_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace ui {
namespace {

QString filter_text(const QList<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& filter : filters) {
        parts << QStringLiteral("%1 (%2)").arg(filter.name, filter.patterns);
    }
    return parts.join(QStringLiteral(";;"));
}

// Beside the title itself, a title bar holds the window's icon and its buttons.
constexpr int kTitleBarRoom = 160;

void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Every box speaks Persian; some are shown before the theme makes the whole program right
    // to left (the start-up questions).
    box.setLayoutDirection(Qt::RightToLeft);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("تأیید"));
    box.exec();
}

// Qt alone would open every file dialog where the last one of any kind was left.
QString start_folder(const QString& remembered) {
    return remembered.isEmpty() ? QDir::currentPath() : remembered;
}

std::optional<QString> chosen_file(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString path = dialog.selectedFiles().first();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

void QtDialogs::error(const QString& title, const QString& text) {
    show_box(m_parent, QMessageBox::Critical, title, text);
}

void QtDialogs::information(const QString& title, const QString& text) {
    show_box(m_parent, QMessageBox::Information, title, text);
}

void QtDialogs::warning(const QString& title, const QString& text) {
    show_box(m_parent, QMessageBox::Warning, title, text);
}

bool QtDialogs::ask_yes_no(const QString& title, const QString& text,
                           DefaultAnswer default_answer) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    box.setLayoutDirection(Qt::RightToLeft);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("بله"));
    box.button(QMessageBox::No)->setText(QStringLiteral("خیر"));
    const auto default_button =
        default_answer == DefaultAnswer::No ? QMessageBox::No : QMessageBox::Yes;
    box.setDefaultButton(default_button);
    box.button(default_button)->setFocus();
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::open_file(const QString& title,
                                            const QList<FileFilter>& filters) {
    QFileDialog dialog(m_parent, title, start_folder(m_import_folder), filter_text(filters));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const auto path = chosen_file(dialog);
    if (path) m_import_folder = QFileInfo(*path).absolutePath();
    return path;
}

std::optional<QString> QtDialogs::save_file(const SaveFileRequest& request) {
    QFileDialog dialog(m_parent, request.title, start_folder(m_export_folder),
                       filter_text(request.filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.default_suffix);
    dialog.selectFile(request.suggested_name);
    const auto path = chosen_file(dialog);
    if (path) m_export_folder = QFileInfo(*path).absolutePath();
    return path;
}

int prompt_width_for_title(const QWidget& dialog, const QString& title) {
    // Window managers draw titles a little larger than the text of the window, often bold.
    QFont title_font = dialog.font();
    title_font.setBold(true);
    title_font.setPointSizeF(title_font.pointSizeF() * 1.25);
    return QFontMetrics(title_font).horizontalAdvance(title) + kTitleBarRoom;
}

std::optional<QString> QtDialogs::masked_prompt(const QString& title, const QString& label) {
    QInputDialog dialog(m_parent);
    dialog.setLayoutDirection(Qt::RightToLeft);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Password);
    // The window manager cuts a title that is wider than its window. The dialog's layout sets
    // its least size from its contents, so the room is asked for by the entry.
    if (auto* entry = dialog.findChild<QLineEdit*>()) {
        entry->setMinimumWidth(prompt_width_for_title(dialog, title));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

}  // namespace ui
