// SPDX-License-Identifier: GPL-3.0-or-later
// The question both invoice screens ask before they are left with lines not yet saved.
#pragma once

#include "sales/invoice_store.h"
#include "ui/dialogs.h"

namespace sales {

inline const QString kLeaveUnsavedTitle = QStringLiteral("تأیید خروج");
inline const QString kLeaveUnsavedQuestion =
    QStringLiteral("فاکتور ذخیره نشده است. خارج می‌شوید؟");

// True when the screen may be left: no lines, or yes to the question (whose default is no, so
// Return alone keeps the lines).
bool may_discard_lines(ui::Dialogs& dialogs, const QList<InvoiceLine>& lines);

}  // namespace sales
