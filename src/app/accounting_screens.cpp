// SPDX-License-Identifier: GPL-3.0-or-later
// The screens of the catalogue, sales and cash drawer subsystems, opened from the main screen.
#include "app/accounting_system.h"

#include "catalog/products_page.h"
#include "reports/reports_page.h"
#include "sales/invoice_page.h"
#include "sales/quick_invoice_page.h"
#include "shift/close_report_page.h"
#include "shift/day_close_page.h"

namespace app {

// Each method here replaces the current screen: clear_window takes the old one down, then a new
// page is built on the shared context and passed to show_screen. They dereference m_context, so
// start must have created it first. Asking about unsaved work is left to the caller, as
// run_menu_command does.
void AccountingSystem::show_products_page() {
    clear_window();
    show_screen(new catalog::ProductsPage(*m_context, m_services.diagnostics));
}

void AccountingSystem::show_invoice_page() {
    clear_window();
    show_screen(new sales::InvoicePage(*m_context, m_services.printers));
}

void AccountingSystem::show_quick_invoice_page() {
    clear_window();
    show_screen(new sales::QuickInvoicePage(*m_context, m_services.printers));
}

void AccountingSystem::show_reports(reports::ReportKind kind) {
    clear_window();
    auto* page = new reports::ReportsPage(*m_context, kind);
    // The page can ask for another report, and show_reports then replaces the page that sent the
    // signal; clear_window's delayed deletion makes that possible.
    connect(page, &reports::ReportsPage::reports_requested, this, &AccountingSystem::show_reports);
    show_screen(page);
}

void AccountingSystem::show_day_close_page() {
    clear_window();
    show_screen(new shift::DayClosePage(*m_context, m_services.printers));
}

void AccountingSystem::show_close_report_page() {
    clear_window();
    show_screen(new shift::CloseReportPage(*m_context));
}

}  // namespace app
