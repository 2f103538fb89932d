// SPDX-License-Identifier: GPL-3.0-or-later
// The report of the closes.
#include "shift/close_report_page.h"

#include "shift/shift_texts.h"
#include "store/date_text.h"
#include "store/local_time.h"
#include "store/number_text.h"
#include "store/sql.h"
#include "ui/bidi_text.h"
#include "ui/excel_file.h"
#include "ui/keyboard.h"
#include "ui/screen_layout.h"
#include "ui/table_columns.h"
#include "workbook/workbook_error.h"
#include "workbook/workbook_writer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace shift {
namespace {

// Shows a page where the user types two Jalali dates, lists the closes stored between them and can
// write that list to a workbook. generate_report turns the dates into stored bounds, reads the
// closes into m_closes and builds the table, its colours and tooltips and the summary from that
// list. export_to_excel works from m_closes too, not from the database or the table's texts.
// kHeadings fixes the column order of both outputs, so a new column needs a heading here and a
// value at the same place in both row builders. The table turns this order round, the workbook
// keeps it.
const QStringList kHeadings{QStringLiteral("شماره"),         QStringLiteral("صندوق"),
                            QStringLiteral("تاریخ بستن"),    QStringLiteral("کاربر"),
                            QStringLiteral("فروش نقدی"),     QStringLiteral("فروش کارتی"),
                            QStringLiteral("بازگشت"),        QStringLiteral("نقد مورد انتظار"),
                            QStringLiteral("نقد شمارش شده"), QStringLiteral("اختلاف")};

// The table lists the columns from the left: the headings' reading order turned round, so the
// close's number stands at the right end, where a reader starts.
template <typename T>
QList<T> from_the_left(QList<T> reading_order) {
    // The list was taken by value, so the caller's own order stays as it was. Headings and rows
    // must both pass through here, or the values would stand under the wrong headings.
    std::reverse(reading_order.begin(), reading_order.end());
    return reading_order;
}

// Gives the word and the amount without its sign, since the word carries it. A difference too
// small for a word, such as 0.004, shows as a plain 0.
QString difference_text(double difference) {
    const QString word = difference_word(difference);
    if (word.isEmpty()) return QStringLiteral("0");
    return word + QLatin1Char(' ') + ui::isolate_auto(store::group_whole(std::abs(difference)));
}

}  // namespace

// Builds the widgets first and runs the report last, because generate_report reads both date
// fields and fills the table and the summary. A failed read therefore shows its error dialog while
// the page is still being constructed.
CloseReportPage::CloseReportPage(ui::Context& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("close_report_page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(12);
    layout->addWidget(ui::create_title_row(kCloseReportTitle, context.fonts.farsi_font_large,
                                           [this] { Q_EMIT main_menu_requested(); }));
    auto* filters = new QHBoxLayout;
    // Taken once, when the page is built: both fields start on this date and do not follow the
    // clock afterwards.
    const QString today = store::jalali_date_text(store::to_jalali(context.clock.now().date));
    // Both date fields come from this one helper, so they share length, width and the rule that
    // Return runs the report. Ten characters fit a date written like 1403/01/15.
    const auto date_edit = [&](const QString& label_text, const QString& name) {
        auto* label = new QLabel(label_text);
        label->setFont(context.fonts.farsi_font);
        auto* edit = new QLineEdit(today);
        edit->setObjectName(name);
        edit->setMaxLength(10);
        edit->setFixedWidth(120);
        label->setBuddy(edit);
        filters->addWidget(label);
        filters->addWidget(edit);
        connect(edit, &QLineEdit::returnPressed, this, &CloseReportPage::generate_report);
        return edit;
    };
    m_from = date_edit(QStringLiteral("از تاریخ:"), QStringLiteral("from_date_edit"));
    m_to = date_edit(QStringLiteral("تا تاریخ:"), QStringLiteral("to_date_edit"));
    auto* run = ui::connected_button(QStringLiteral("نمایش گزارش"), this,
                                     &CloseReportPage::generate_report);
    filters->addWidget(run);
    filters->addStretch(1);
    layout->addLayout(filters);

    m_table = new QTreeWidget;
    m_table->setObjectName(QStringLiteral("closes_table"));
    QList<ui::TableColumn> columns;
    for (const QString& heading : kHeadings) columns.append({heading, 100});
    // Indexes here follow the reading order of kHeadings: 0 and 1 are the close's number and the
    // till. They hold only until from_the_left turns the list round below.
    columns[0].width = columns[1].width = 60;
    // The date and time of the close are shown whole.
    columns[2].width = 130;
    columns[2].fit_contents = true;
    ui::set_table_columns(m_table, from_the_left(columns));
    layout->addWidget(m_table, 1);
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("summary_label"));
    m_summary->setFont(context.fonts.farsi_font_bold);
    layout->addWidget(m_summary);
    layout->addWidget(ui::centred_button_row({ui::connected_button(
        QStringLiteral("📊 خروجی Excel"), this, &CloseReportPage::export_to_excel)}));
    generate_report();
    ui::focus_when_first_shown(m_from);
}

// Replaces the list and everything drawn from it. A refused range or a failed read returns early
// and leaves m_closes, the table and the summary as they were, so these three keep matching each
// other.
void CloseReportPage::generate_report() {
    const std::optional<store::DateRange> range =
        store::parse_jalali_range(m_from->text(), m_to->text());
    if (!range) {
        m_context.dialogs.error(ui::kErrorTitle, store::kJalaliFormatError);
        return;
    }
    try {
        // The closes are stored by stored time, not by Jalali date, so both days are converted.
        // The end takes the LocalBound::end form, as a day's closes carry a time of day. If the
        // read throws, the assignment does not happen and the former list stays.
        m_closes = read_closes(m_context.db, store::local_to_stored(range->start),
                               store::local_to_stored(range->end, store::LocalBound::end));
    } catch (const store::SqlError& failure) {
        m_context.dialogs.error(ui::kErrorTitle,
                                QStringLiteral("خطا در تولید گزارش: ") + failure.text());
        return;
    }
    QList<QStringList> rows;
    double differences = 0.0;
    for (const DayClose& close : m_closes) {
        // The values follow kHeadings one for one. Refunds are shown as cash and card together,
        // unlike the sales, which have a column for each method.
        rows.append(from_the_left(QStringList{
            QString::number(close.number), QString::number(close.till),
            ui::isolate_auto(jalali_moment(close.closed_at)), ui::isolate_auto(close.username),
            ui::isolate_auto(store::group_whole(close.sales.cash)),
            ui::isolate_auto(store::group_whole(close.sales.card)),
            ui::isolate_auto(store::group_whole(close.refunds.total())),
            ui::isolate_auto(store::group_whole(close.expected_cash)),
            ui::isolate_auto(store::group_whole(close.counted_cash)),
            difference_text(close.difference)}));
        differences += close.difference;
    }
    // The rows have to be in place before the loop below, which fetches them by position and
    // relies on row n being m_closes[n].
    ui::fill_rows(m_table, rows);
    // The difference (the leftmost column) in its colour, the note as every cell's tooltip.
    for (int row = 0; row < m_closes.size(); ++row) {
        const DayClose& close = m_closes.at(row);
        QTreeWidgetItem* item = m_table->topLevelItem(row);
        const QString colour = difference_colour(close.difference);
        // Column 0 is the difference because the row was turned round: it is last of the ten
        // values in reading order. An empty colour leaves the table's own.
        if (!colour.isEmpty()) item->setForeground(0, QColor(colour));
        // Skips the tooltips alone; the colour has been set by now.
        if (close.note.isEmpty()) continue;
        for (int column = 0; column < kHeadings.size(); ++column)
            item->setToolTip(column, close.note);
    }
    // The differences are added with their signs, so a shortage of 500 and a surplus of 500 give a
    // sum of 0.
    m_summary->setText(QStringLiteral("تعداد بستن‌ها: %1  |  جمع اختلاف: %2")
                           .arg(m_closes.size())
                           .arg(difference_text(differences)));
}

void CloseReportPage::export_to_excel() {
    workbook::WorkbookWriter book(kCloseReportTitle);
    book.append_row({kCloseReportTitle, m_from->text(), m_to->text()});
    book.append_row({});
    QList<QVariant> headings;
    for (const QString& heading : kHeadings) headings << heading;
    book.append_row(headings);
    for (const DayClose& close : m_closes) {
        // Amounts go in as numbers, not as the grouped texts of the table, and the difference
        // keeps its sign. Its word and the note follow after the ten values that have headings.
        book.append_row({close.number, close.till, jalali_moment(close.closed_at), close.username,
                         close.sales.cash, close.sales.card, close.refunds.total(),
                         close.expected_cash, close.counted_cash, close.difference,
                         difference_word(close.difference), close.note});
    }
    try {
        // The rows are complete before a file name is asked for; only the saving runs inside the
        // callback, with the path handed to it. A WorkbookError from it ends in a dialog and
        // leaves the page usable.
        ui::save_excel_file(
            m_context.dialogs,
            QStringLiteral("گزارش_صندوق_") + store::file_stamp(m_context.clock.now()),
            [&](const QString& path) { book.save(path); });
    } catch (const workbook::WorkbookError& failure) {
        m_context.dialogs.error(ui::kErrorTitle,
                                QStringLiteral("خطا در ایجاد فایل Excel: ") + failure.text());
    }
}

}  // namespace shift
