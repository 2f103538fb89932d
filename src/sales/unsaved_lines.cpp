// SPDX-License-Identifier: GPL-3.0-or-later
// The question before leaving an invoice that holds lines.
#include "sales/unsaved_lines.h"

namespace sales {

bool may_discard_lines(ui::Dialogs& dialogs, const QList<InvoiceLine>& lines) {
    if (lines.isEmpty()) return true;
    return dialogs.ask_yes_no(kLeaveUnsavedTitle, kLeaveUnsavedQuestion, ui::DefaultAnswer::No);
}

}  // namespace sales
