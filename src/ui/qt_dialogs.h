// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs shown with Qt's standard message boxes, file dialogs and input dialog.
#pragma once

#include "ui/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace ui {

class QtDialogs final : public Dialogs {
  public:
    // Boxes are shown over `parent` (the main window); it may be set later.
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void set_parent(QWidget* parent) { m_parent = parent; }

    void error(const QString& title, const QString& text) override;
    void information(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    using Dialogs::ask_yes_no;
    bool ask_yes_no(const QString& title, const QString& text,
                    DefaultAnswer default_answer) override;
    std::optional<QString> open_file(const QString& title,
                                     const QList<FileFilter>& filters) override;
    std::optional<QString> save_file(const SaveFileRequest& request) override;
    std::optional<QString> masked_prompt(const QString& title, const QString& label) override;

  private:
    QPointer<QWidget> m_parent;
    // The folder of the last file chosen to read and of the last file saved, for this run only:
    // the next dialog of the same kind opens there. Empty until then: the working folder.
    QString m_import_folder;
    QString m_export_folder;
};

// The least width of the masked prompt: room for its whole title in the title bar.
int prompt_width_for_title(const QWidget& dialog, const QString& title);

}  // namespace ui
