// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen below the menu bar: the header with the cafe's logo, name and contact lines
// and the logged-in user, the quick-access buttons, and the dashboard area.
#pragma once

#include "ui/context.h"

#include <QWidget>
#include <ostream>

namespace app {

// The cafe label's text: the name, then the phone and Instagram lines that are set.
QString cafe_label_text(const store::CafeSettings& settings);

class MainMenuPage : public QWidget {
    Q_OBJECT
  public:
    // Diagnostic lines (an unreadable logo) go to `diagnostics`.
    MainMenuPage(ui::Context& context, std::ostream& diagnostics, QWidget* parent = nullptr);

    // The area below the quick-access box that the dashboard fills.
    QWidget* dashboard_area() const { return m_dashboard_area; }
    // The quiet word in the header while the day's backup is being made.
    void set_backup_running(bool running);

  Q_SIGNALS:
    void quick_invoice_requested();
    void invoice_requested();
    void invoices_list_requested();
    void products_requested();
    void reports_requested(const QString& report_type);

  private:
    QWidget* create_header(std::ostream& diagnostics);
    QWidget* create_quick_access();

    ui::Context& m_context;
    QWidget* m_dashboard_area = nullptr;
    QWidget* m_backup_label = nullptr;
};

}  // namespace app
