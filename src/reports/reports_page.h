// SPDX-License-Identifier: GPL-3.0-or-later
// The report screen of one report type: its filter area, the report table, the export button
// and the one summary line of the last run.
#pragma once

#include "reports/report_periods.h"
#include "ui/context.h"

#include <QSqlDatabase>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTableView;

namespace store {
class RunCancel;
}

namespace reports {

class ReportTableModel;
struct ShownReport;

class ReportsPage : public QWidget {
    Q_OBJECT
  public:
    // Builds the screen for `report_type`; "daily", "weekly", "monthly" and "yearly" run at once.
    ReportsPage(ui::Context& context, QString report_type, QWidget* parent = nullptr);
    // Stops a run still reading: nobody is left to see it.
    ~ReportsPage() override;

    const QString& report_type() const { return m_report_type; }
    // Whether a run is still reading; its rows and summary line come when it ends.
    bool running() const { return m_running; }
    const ReportTableModel& table() const { return *m_model; }

  public Q_SLOTS:
    // The period report of "daily", "weekly", "monthly", "yearly" or "custom" (the typed range).
    void generate_report(const QString& report_type);
    // The per-user report of a named period; "30days" and any unknown name cover 30 days.
    void generate_user_sales_report(const QString& period_type = QStringLiteral("30days"));
    // The per-user report of the typed range; a refused range keeps the earlier result.
    void generate_user_sales_report_custom();
    // Writes the table as shown to a workbook the user names.
    void export_to_excel(const QString& filename_prefix = QStringLiteral("گزارش"));

  Q_SIGNALS:
    void main_menu_requested();
    // A run ended and its rows and summary line (or its failure) are on show.
    void report_finished();
    void reports_requested(const QString& report_type);

  private:
    QWidget* create_filters();
    QWidget* create_date_range();
    QWidget* create_period_buttons();
    QWidget* create_show_button();
    QTableView* create_table();
    void clear_result();
    void show_summary(const QString& text, const QString& color = QString());
    void report_failure(const QString& error);
    // Drops the outcome of a run still reading: the screen was emptied by a refused range.
    void cancel_run();
    // Reads in the background and shows the rows and the summary line (in `summary_color`, the
    // default text colour when empty) unless a newer run began meanwhile.
    void start_run(std::function<ShownReport(const QSqlDatabase&)> read,
                   const QString& summary_color = QString());

    ui::Context& m_context;
    QString m_report_type;
    ReportTableModel* m_model = nullptr;
    QTableView* m_report_tree = nullptr;
    QLineEdit* m_start_date_entry = nullptr;
    QLineEdit* m_end_date_entry = nullptr;
    QLabel* m_summary_label = nullptr;
    int m_run = 0;                               // the number of the newest run
    std::shared_ptr<store::RunCancel> m_cancel;  // stops the newest run while it reads
    bool m_running = false;
};

}  // namespace reports
