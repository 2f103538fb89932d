// SPDX-License-Identifier: GPL-3.0-or-later
// The screens of the catalogue and sales subsystems, opened from the main screen.
#include "app/accounting_system.h"

namespace app {

void AccountingSystem::show_products_page() {}
void AccountingSystem::show_invoice_page() {}
void AccountingSystem::show_quick_invoice_page() {}

}  // namespace app
