// SPDX-License-Identifier: GPL-3.0-or-later
// The real dialogs. Questions answer with Persian "yes" and "no" buttons.
#include "ui/qt_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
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

void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Every box speaks Persian; some are shown before the theme makes the whole program right
    // to left (the start-up questions).
    box.setLayoutDirection(Qt::RightToLeft);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("تأیید"));
    box.exec();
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

bool QtDialogs::ask_yes_no(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    box.setLayoutDirection(Qt::RightToLeft);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("بله"));
    box.button(QMessageBox::No)->setText(QStringLiteral("خیر"));
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::open_file(const QString& title,
                                            const QList<FileFilter>& filters) {
    const QString path =
        QFileDialog::getOpenFileName(m_parent, title, QString(), filter_text(filters));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogs::save_file(const SaveFileRequest& request) {
    QFileDialog dialog(m_parent, request.title, QString(), filter_text(request.filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.default_suffix);
    dialog.selectFile(request.suggested_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogs::masked_prompt(const QString& title, const QString& label) {
    bool accepted = false;
    const QString text =
        QInputDialog::getText(m_parent, title, label, QLineEdit::Password, QString(), &accepted);
    if (!accepted) return std::nullopt;
    return text;
}

}  // namespace ui
