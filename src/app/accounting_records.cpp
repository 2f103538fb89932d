// SPDX-License-Identifier: GPL-3.0-or-later
// The screen of the invoice records subsystem, opened from the main screen.
#include "app/accounting_system.h"

#include "records/invoices_page.h"

namespace app {

void AccountingSystem::show_invoices_list() {
    clear_window();
    show_screen(new records::InvoicesPage(*m_context, m_services.printers));
}

}  // namespace app
