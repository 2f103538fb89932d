// SPDX-License-Identifier: GPL-3.0-or-later
// The report screen and the runs of its two reports.
#include "reports/reports_page.h"

#include "reports/busy_overlay.h"
#include "reports/period_report.h"
#include "reports/report_table_model.h"
#include "reports/report_workbook.h"
#include "reports/user_sales_report.h"
#include "store/background_query.h"
#include "store/date_text.h"
#include "store/jalali.h"
#include "ui/excel_file.h"
#include "ui/screen_layout.h"
#include "ui/table_columns.h"
#include "ui/theme.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace reports {
namespace {

// A run that ends within this time shows no word over the table.
constexpr int kBusyDelayMs = 300;

QPushButton* create_button(const QString& text) {
    auto* button = new QPushButton(text);
    // Inside a dialog Qt lets Enter press an auto-default button; with this off, Enter acts only
    // where the screen connects it.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The order of building matters: create_table() makes the model and the overlay, and the export
// button and summary label follow. A run touches all four, so the first run can start only at the
// end.
ReportsPage::ReportsPage(ui::Context& context, ReportKind kind, QWidget* parent)
    : QWidget(parent), m_context(context), m_kind(kind) {
    setObjectName(QStringLiteral("reports_page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 0);
    layout->setSpacing(0);
    QWidget* title_row = ui::create_title_row(
        QStringLiteral("گزارش ") + get_report_type_name(m_kind), m_context.fonts.farsi_font_large,
        [this] { Q_EMIT main_menu_requested(); });
    layout->addWidget(title_row);
    layout->addSpacing(10);
    layout->addWidget(create_filters());
    layout->addSpacing(10);
    layout->addWidget(create_table(), 1);

    auto* export_row = new QHBoxLayout;
    export_row->setContentsMargins(0, 5, 0, 5);
    m_export_button = create_button(QStringLiteral("📊 خروجی Excel"));
    connect(m_export_button, &QPushButton::clicked, this,
            [this] { export_to_excel(QStringLiteral("گزارش_") + get_report_type_name(m_kind)); });
    export_row->addStretch(1);
    export_row->addWidget(m_export_button);
    export_row->addStretch(1);
    layout->addLayout(export_row);

    m_summary_label = new QLabel;
    m_summary_label->setObjectName(QStringLiteral("summary_label"));
    m_summary_label->setAlignment(Qt::AlignCenter);
    m_summary_label->setContentsMargins(0, 10, 0, 10);
    m_summary_label->setWordWrap(true);
    m_summary_label->hide();
    layout->addWidget(m_summary_label);

    // The daily, weekly, monthly and yearly screens run at once. The per-user screen waits for a
    // period button, and the two typed ranges wait for their dates.
    if (const std::optional<Period> period = report_period(m_kind)) generate_report(*period);
}

ReportsPage::~ReportsPage() {
    // Asks a read that may still be going to stop, since its screen is going away. The pointer is
    // null when no run was ever started.
    if (m_cancel) m_cancel->cancel();
}

QWidget* ReportsPage::create_filters() {
    auto* box = new QGroupBox(QStringLiteral("فیلترها"));
    box->setObjectName(QStringLiteral("filters_box"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    if (has_date_range(m_kind)) {
        layout->addWidget(create_date_range());
    } else if (m_kind == ReportKind::UserSales) {
        layout->addWidget(create_period_buttons());
    } else {
        // What is left here are the four kinds with a fixed period, whose button simply runs the
        // same report again up to the present moment.
        layout->addWidget(create_show_button());
    }
    return box;
}

QWidget* ReportsPage::create_date_range() {
    auto* area = new QWidget;
    QHBoxLayout* row = ui::left_to_right_row(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    const QString today = store::jalali_date_text(store::to_jalali(m_context.clock.now().date));
    m_start_date_entry =
        ui::create_entry(QStringLiteral("start_date_entry"), m_context.fonts.farsi_font, 15, today);
    m_end_date_entry =
        ui::create_entry(QStringLiteral("end_date_entry"), m_context.fonts.farsi_font, 15, today);
    // A date reads from the left, year first, whichever digits and separators it is typed with.
    for (QLineEdit* entry : {m_start_date_entry, m_end_date_entry}) {
        entry->setLayoutDirection(Qt::LeftToRight);
    }
    auto* start_label = new QLabel(QStringLiteral("از تاریخ (مثال: ۱۴۰۴/۰۸/۰۱):"));
    auto* end_label = new QLabel(QStringLiteral("تا تاریخ (مثال: ۱۴۰۵/۰۹/۰۲):"));
    for (QLabel* label : {start_label, end_label}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    QPushButton* apply = create_button(QStringLiteral("اعمال فیلتر"));
    // One function serves the button and Enter in both entries, so the three ways of starting the
    // filter cannot drift apart. The kind of report is chosen inside generate_range_report().
    auto run = [this] { generate_range_report(); };
    connect(apply, &QPushButton::clicked, this, run);
    // The keyboard starts in the first date; Enter in either entry runs the filter too.
    QTimer::singleShot(0, m_start_date_entry, [entry = m_start_date_entry] {
        // The zero timer puts this off until control is back in the event loop, after the screen
        // is built. The entry is also the timer's context object, so nothing runs if it is
        // destroyed first. With the text selected, typing replaces it.
        entry->setFocus();
        entry->selectAll();
    });
    connect(m_start_date_entry, &QLineEdit::returnPressed, this, run);
    connect(m_end_date_entry, &QLineEdit::returnPressed, this, run);
    row->addWidget(start_label);
    row->addWidget(m_start_date_entry);
    row->addWidget(end_label);
    row->addWidget(m_end_date_entry);
    row->addSpacing(10);
    row->addWidget(apply);
    row->addSpacing(10);
    row->addStretch(1);
    return area;
}

QWidget* ReportsPage::create_period_buttons() {
    auto* area = new QWidget;
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(5);
    row->addStretch(1);
    // Right to left: the first button added stands at the right.
    const std::pair<const char16_t*, Period> periods[] = {
        {u"امروز", Period::Daily},
        {u"هفتگی", Period::Weekly},
        {u"ماهانه", Period::Monthly},
        {u"سالانه", Period::Yearly},
        {u"۳۰ روز اخیر", Period::ThirtyDays},
    };
    for (const auto& [text, period] : periods) {
        QPushButton* button = create_button(QString::fromUtf16(text));
        // `period = period` copies the value into the handler: the array is local and gone by the
        // time of a click, and C++17 does not allow a structured binding to be captured by its
        // plain name.
        connect(button, &QPushButton::clicked, this,
                [this, period = period] { generate_user_sales_report(period); });
        row->addWidget(button);
    }
    QPushButton* range = create_button(QStringLiteral("بازه زمانی"));
    // This screen has no date entries, so the button runs nothing itself; it emits a signal asking
    // for the screen that has them.
    connect(range, &QPushButton::clicked, this,
            [this] { Q_EMIT reports_requested(ReportKind::UserSalesCustom); });
    row->addWidget(range);
    row->addStretch(1);
    return area;
}

QWidget* ReportsPage::create_show_button() {
    auto* area = new QWidget;
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 5, 0, 5);
    QPushButton* show = create_button(QStringLiteral("نمایش گزارش"));
    // create_filters() calls this only for kinds that report_period() answers with a period, so
    // the daily fallback just keeps the optional from being read empty.
    const Period period = report_period(m_kind).value_or(Period::Daily);
    connect(show, &QPushButton::clicked, this, [this, period] { generate_report(period); });
    row->addStretch(1);
    row->addWidget(show);
    row->addStretch(1);
    return area;
}

QTableView* ReportsPage::create_table() {
    // This one flag picks headings, number columns and widths. The cells come from the run, so a
    // screen must start only the reads of its own table, or the cells would stand under the wrong
    // headings.
    const bool per_user = is_per_user(m_kind);
    m_model = per_user
                  ? new ReportTableModel(user_sales_headings(), user_sales_number_columns(), this)
                  : new ReportTableModel(period_headings(), period_number_columns(), this);
    m_report_tree = new QTableView;
    m_report_tree->setObjectName(QStringLiteral("report_tree"));
    m_report_tree->setModel(m_model);
    m_report_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_report_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_report_tree->setShowGrid(false);
    m_report_tree->setWordWrap(false);
    m_report_tree->verticalHeader()->hide();
    m_report_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* header = m_report_tree->horizontalHeader();
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    const QList<int> widths = per_user ? user_sales_widths() : period_widths();
    const int count = static_cast<int>(widths.size());
    for (int column = 0; column < count; ++column) {
        // The widths can be set only after setModel(): the header takes its sections from the
        // model and ignores a size for a section it does not have.
        m_report_tree->setColumnWidth(column, widths[column]);
    }
    // The user column at the left end, the scroll bar on the left side. The last visual section,
    // the user column, takes the room the others leave.
    ui::show_first_column_at_left(m_report_tree);
    header->setStretchLastSection(true);
    // The viewport as parent keeps the overlay over the rows and leaves the headings uncovered.
    m_busy = new BusyOverlay(QStringLiteral("در حال تهیه گزارش..."), m_report_tree->viewport());
    connect(m_busy, &BusyOverlay::cancel_requested, this, &ReportsPage::cancel_run);
    // Escape does what "لغو" does, wherever the focus is on the screen.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // cancel_run() raises the run number and resets the cursor even when nothing is being
        // read, so an idle Escape is stopped here.
        if (m_running) cancel_run();
    });
    return m_report_tree;
}

// Emptying the model also drops its cell maker, and with it the model's hold on the previous
// report's figures.
void ReportsPage::clear_result() {
    m_model->clear();
    m_summary_label->clear();
    m_summary_label->hide();
}

void ReportsPage::show_summary(const QString& text, const QString& color) {
    m_summary_label->setText(text);
    m_summary_label->setFont(m_context.fonts.farsi_font_bold);
    // An empty style sheet is set on purpose when no colour is given: it removes the colour an
    // earlier summary may have left on the label.
    m_summary_label->setStyleSheet(color.isEmpty() ? QString()
                                                   : QStringLiteral("color: %1;").arg(color));
    m_summary_label->show();
}

void ReportsPage::report_failure(const QString& error) {
    m_context.dialogs.error(ui::kErrorTitle, QStringLiteral("خطا در تهیه گزارش: ") + error);
}

// The rows and the summary line of a run as the screen shows them: the report's figures, whose
// cell texts are made for the rows the table shows (or exports) when it first needs them.
struct ShownReport {
    int row_count = 0;
    // Carries the figures along with it: the function owns a share of the report, so the rows stay
    // readable after the read has returned.
    RowCells cells;
    QString summary;
};

namespace {

// The cells of the rows of `report`, which the function keeps.
template <typename Report, typename Cells>
RowCells cells_of_rows(Report report, Cells cells) {
    // std::function copies what it holds, and the outcome's function is copied again into the
    // model. Through the shared pointer those copies share one report instead of duplicating its
    // rows, and const keeps them from changing it.
    auto kept = std::make_shared<const Report>(std::move(report));
    return [kept, cells](int row) { return cells(kept->rows[row]); };
}

ShownReport shown_period_report(const QSqlDatabase& db, const StoredRange& range) {
    PeriodReport report = read_period_report(db, range);
    ShownReport shown;
    shown.row_count = static_cast<int>(report.rows.size());
    // The row count and the summary have to be taken before the next line, which moves the report
    // into the cell maker and leaves nothing to rely on here.
    shown.summary = period_summary_text(report.total);
    shown.cells = cells_of_rows(std::move(report), period_cells);
    return shown;
}

ShownReport shown_user_sales_report(const QSqlDatabase& db, const StoredRange& range,
                                    const QString& period_name) {
    UserSalesReport report = read_user_sales_report(db, range);
    ShownReport shown;
    shown.row_count = static_cast<int>(report.rows.size());
    // Needs the whole report, not just a total, so it too must come before the report is moved
    // away.
    shown.summary = user_sales_summary_text(report, period_name);
    shown.cells = cells_of_rows(std::move(report), user_sales_cells);
    return shown;
}

}  // namespace

// A report over years takes seconds: it is read and its summary made on a connection of its own
// off this thread, so the screen keeps answering, and the pointer shows it is busy meanwhile.
// A run started while another is reading replaces it; the older one is stopped and its outcome
// dropped. Until the run ends the table is not yet its outcome, so the export waits.
void ReportsPage::start_run(std::function<ShownReport(const QSqlDatabase&)> read,
                            const QString& summary_color) {
    // Cancelling alone is not enough, as the older read may already have ended with its outcome on
    // the way. The number settles it: if run 4 is reading when run 5 starts, m_run is 5, and the
    // outcome that captured 4 is dropped.
    if (m_cancel) m_cancel->cancel();
    const int run = ++m_run;
    set_running(true);
    m_cancel = store::run_in_background<ShownReport>(
        this, m_context.db, std::move(read),
        [this, run, summary_color](const store::Outcome<ShownReport>& outcome) {
            // The test comes before set_running(false): a dropped outcome must not switch off the
            // busy state or enable the export while the newer run is still reading.
            if (run != m_run) return;
            set_running(false);
            if (outcome.value) {
                m_model->set_rows(outcome.value->row_count, outcome.value->cells);
                show_summary(outcome.value->summary, summary_color);
            } else {
                // The table stays empty after a failure, because each generate function clears the
                // old result before it starts a run.
                report_failure(outcome.error);
            }
            // Emitted after a success and after a failure alike, but not for a run that was
            // replaced or cancelled, since those return above.
            Q_EMIT report_finished();
        });
}

// Keeps the flag, the export button, the cursor and the overlay in step, so changing m_running
// elsewhere would leave them disagreeing. It may be called with true while already running, when
// one run replaces another.
void ReportsPage::set_running(bool running) {
    m_running = running;
    m_export_button->setEnabled(!running);
    if (running) {
        setCursor(Qt::BusyCursor);
        m_busy->show_after(kBusyDelayMs);
    } else {
        unsetCursor();
        m_busy->finish();
    }
}

void ReportsPage::generate_report(Period period) {
    clear_result();
    // The range is worked out here and captured by value, so the read on the other thread touches
    // neither the clock nor this widget.
    const StoredRange range = period_range(period, m_context.clock.now());
    start_run([range](const QSqlDatabase& db) { return shown_period_report(db, range); });
}

// Only the two kinds with date entries lead anywhere; for another kind the entries were not
// created, and nothing happens.
void ReportsPage::generate_range_report() {
    if (m_kind == ReportKind::Custom) {
        generate_custom_report();
    } else if (m_kind == ReportKind::UserSalesCustom) {
        generate_user_sales_report_custom();
    }
}

void ReportsPage::generate_custom_report() {
    clear_result();
    const auto typed =
        store::parse_jalali_range(m_start_date_entry->text(), m_end_date_entry->text());
    if (!typed) {
        // The old result is already cleared, so a run still reading has to be stopped as well, or
        // its rows would fill the table for dates the entries no longer hold. Doing it before the
        // message means no outcome can appear while the message is up.
        cancel_run();
        return m_context.dialogs.error(ui::kErrorTitle, store::kJalaliFormatError);
    }
    const StoredRange range = stored_range(*typed);
    start_run([range](const QSqlDatabase& db) { return shown_period_report(db, range); });
}

void ReportsPage::generate_user_sales_report(Period period) {
    clear_result();
    const StoredRange range = period_range(period, m_context.clock.now());
    // The period's name travels with the read because the summary is made there, next to the
    // figures, and not when the outcome comes back.
    start_run([range, name = period_name(period)](
                  const QSqlDatabase& db) { return shown_user_sales_report(db, range, name); },
              ui::colors::kDarkSlate);
}

void ReportsPage::generate_user_sales_report_custom() {
    const QString start_text = m_start_date_entry->text();
    const QString end_text = m_end_date_entry->text();
    const auto typed = store::parse_jalali_range(start_text, end_text);
    // The dates are parsed before anything is cleared, so a wrong date leaves the table, the
    // summary and a run still reading as they are. generate_custom_report() differs: it clears
    // first and therefore has to cancel too.
    if (!typed) return m_context.dialogs.error(ui::kErrorTitle, store::kJalaliFormatError);
    clear_result();
    // The summary names the range from the two texts as typed, while the query uses the parsed
    // bounds. Both are taken now, so later edits in the entries do not affect this run.
    start_run([range = stored_range(*typed), name = typed_period_name(start_text, end_text)](
                  const QSqlDatabase& db) { return shown_user_sales_report(db, range, name); },
              ui::colors::kDarkSlate);
}

void ReportsPage::cancel_run() {
    if (m_cancel) m_cancel->cancel();
    // Makes the number held by the pending outcome stale, so it is dropped even if the read
    // finished before the cancel reached it. The table keeps the empty state the run began with.
    ++m_run;
    set_running(false);
}

void ReportsPage::export_to_excel(const QString& filename_prefix) {
    // The button is disabled during a run, but this also stops a call that does not come from the
    // button, as the table is empty until the outcome arrives.
    if (m_running) return;
    try {
        const workbook::WorkbookWriter writer =
            build_report_workbook(m_model->headings(), m_model->rows());
        ui::save_excel_file(m_context.dialogs,
                            report_file_name(filename_prefix, m_context.clock.now()),
                            [&](const QString& path) { writer.save(path); });
    } catch (const std::exception& failure) {
        // Covers building the workbook as well as saving it; the failure is shown as a message,
        // and the table stays as it is for another try.
        m_context.dialogs.error(ui::kErrorTitle, QStringLiteral("خطا در ایجاد فایل Excel: ") +
                                                     QString::fromUtf8(failure.what()));
    }
}

}  // namespace reports
