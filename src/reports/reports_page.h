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
class QPushButton;
class QTableView;

namespace store {
class RunCancel;
}

namespace reports {

class BusyOverlay;
class ReportTableModel;
struct ShownReport;

class ReportsPage : public QWidget {
    Q_OBJECT
  public:
    // Builds the screen of `kind`; the daily, weekly, monthly and yearly reports run at once.
    ReportsPage(ui::Context& context, ReportKind kind, QWidget* parent = nullptr);
    // Stops a run still reading: nobody is left to see it.
    ~ReportsPage() override;

    ReportKind report_kind() const { return m_kind; }
    // Whether a run is still reading; its rows and summary line come when it ends, and the
    // export waits for them.
    bool running() const { return m_running; }
    const ReportTableModel& table() const { return *m_model; }

  public Q_SLOTS:
    // The period report of a named period.
    void generate_report(Period period);
    // The per-user report of a named period.
    void generate_user_sales_report(Period period = Period::ThirtyDays);
    // The screen's own report of the typed range: the period report on the custom screen, the
    // per-user report on the per-user range screen (where a refused range keeps the earlier
    // result). A screen without the date entries has no range to run.
    void generate_range_report();
    // Writes the table as shown to a workbook the user names; refused while a run is reading.
    void export_to_excel(const QString& filename_prefix = QStringLiteral("گزارش"));

  Q_SIGNALS:
    void main_menu_requested();
    // A run ended and its rows and summary line (or its failure) are on show.
    void report_finished();
    void reports_requested(reports::ReportKind kind);

  private:
    QWidget* create_filters();
    QWidget* create_date_range();
    QWidget* create_period_buttons();
    QWidget* create_show_button();
    QTableView* create_table();
    void clear_result();
    void show_summary(const QString& text, const QString& color = QString());
    void report_failure(const QString& error);
    void generate_custom_report();
    void generate_user_sales_report_custom();
    // A run began or ended: the busy pointer and the export button follow.
    void set_running(bool running);
    // Stops the run still reading and drops its outcome: the screen was emptied by a refused
    // range, or the user pressed "لغو".
    void cancel_run();
    // Reads in the background and shows the rows and the summary line (in `summary_color`, the
    // default text colour when empty) unless a newer run began meanwhile.
    void start_run(std::function<ShownReport(const QSqlDatabase&)> read,
                   const QString& summary_color = QString());

    ui::Context& m_context;
    ReportKind m_kind;
    ReportTableModel* m_model = nullptr;
    QTableView* m_report_tree = nullptr;
    QLineEdit* m_start_date_entry = nullptr;
    QLineEdit* m_end_date_entry = nullptr;
    QLabel* m_summary_label = nullptr;
    QPushButton* m_export_button = nullptr;
    BusyOverlay* m_busy = nullptr;               // over the table while a run takes long
    int m_run = 0;                               // the number of the newest run
    std::shared_ptr<store::RunCancel> m_cancel;  // stops the newest run while it reads
    bool m_running = false;
};

}  // namespace reports
