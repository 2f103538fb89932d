// SPDX-License-Identifier: GPL-3.0-or-later
// The save dialog of the workbook exports.
#include "ui/excel_file.h"

#include "ui/bidi_text.h"

namespace ui {

bool save_excel_file(Dialogs& dialogs, const QString& suggested_name,
                     const std::function<void(const QString& path)>& save) {
    const std::optional<QString> path = dialogs.save_file(
        SaveFileRequest{QStringLiteral("ذخیره فایل Excel"),
                        {{QStringLiteral("Excel files"), QStringLiteral("*.xlsx")},
                         {QStringLiteral("All files"), QStringLiteral("*.*")}},
                        QStringLiteral("xlsx"),
                        suggested_name});
    if (!path || path->isEmpty()) return false;
    save(*path);
    // The path keeps its own order inside the Persian message.
    dialogs.information(kSuccessTitle,
                        QStringLiteral("فایل Excel با موفقیت ذخیره شد:\n") + left_to_right(*path));
    return true;
}

}  // namespace ui
