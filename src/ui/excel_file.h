// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a workbook the user names: the save dialog every export shows and its success message.
#pragma once

#include "ui/dialogs.h"

#include <functional>

namespace ui {

// Asks where to save an Excel workbook ("ذخیره فایل Excel", Excel files then All files, the
// suggested name), lets `save` write it to the chosen path and shows "فایل Excel با موفقیت
// ذخیره شد:" with the path. Returns false when the dialog was cancelled; a failure of `save`
// goes to the caller, which tells it with its own words.
bool save_excel_file(Dialogs& dialogs, const QString& suggested_name,
                     const std::function<void(const QString& path)>& save);

}  // namespace ui
