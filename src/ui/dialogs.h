// SPDX-License-Identifier: GPL-3.0-or-later
// Every message box, question and file or text prompt the program shows goes through Dialogs.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace ui {

inline const QString kErrorTitle = QStringLiteral("خطا");
inline const QString kSuccessTitle = QStringLiteral("موفقیت");
inline const QString kWarningTitle = QStringLiteral("هشدار");

// A file-type filter of a file dialog: "Excel files" matching "*.xlsx *.xls".
struct FileFilter {
    QString name;
    QString patterns;
};

struct SaveFileRequest {
    QString title;
    QList<FileFilter> filters;
    QString default_suffix;  // "xlsx", added when the chosen name has none
    QString suggested_name;
};

// The answer a yes/no question gives when the user presses Return (or Enter) at once.
enum class DefaultAnswer { Yes, No };

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual void error(const QString& title, const QString& text) = 0;
    virtual void information(const QString& title, const QString& text) = 0;
    virtual void warning(const QString& title, const QString& text) = 0;
    // A yes/no question with the buttons "بله" and "خیر"; true for yes. A question whose yes
    // destroys something (a deletion) passes DefaultAnswer::No, so Return alone keeps the data.
    virtual bool ask_yes_no(const QString& title, const QString& text,
                            DefaultAnswer default_answer) = 0;
    bool ask_yes_no(const QString& title, const QString& text) {
        return ask_yes_no(title, text, DefaultAnswer::Yes);
    }
    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<QString> open_file(const QString& title,
                                             const QList<FileFilter>& filters) = 0;
    virtual std::optional<QString> save_file(const SaveFileRequest& request) = 0;
    // A text typed with every character shown masked; nothing when cancelled.
    virtual std::optional<QString> masked_prompt(const QString& title, const QString& label) = 0;
};

}  // namespace ui
