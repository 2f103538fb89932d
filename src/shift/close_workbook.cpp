// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the close's workbook.
#include "shift/close_workbook.h"

#include "shift/shift_texts.h"
#include "store/date_text.h"

namespace shift {

// Lays out a close, or an interim report, as rows of a workbook and suggests a file name for it.
// close_workbook appends the rows from top to bottom: heading, single figures as label and value,
// sales per cashier, then the changes of the shift, with empty rows between the blocks. It takes
// the figures as they come from the reading and previewing of a shift and computes none itself.
// The writer is returned unsaved, so the caller picks the path and saves it.
workbook::WorkbookWriter close_workbook(const DayClose& close, const ShiftFigures& figures,
                                        bool interim, const QString& cafe_name) {
    workbook::WorkbookWriter book(interim ? QStringLiteral("گزارش میانی")
                                          : QStringLiteral("بستن صندوق ") +
                                                QString::number(close.number));
    book.append_row({QStringLiteral("سیستم حسابداری کافه و رستوران")});
    book.append_row({cafe_name});
    book.append_row({});
    if (!interim) book.append_row({QStringLiteral("شماره بستن"), close.number});
    book.append_row({QStringLiteral("صندوق"), close.till});
    book.append_row({QStringLiteral("از"), jalali_moment(close.opened_at)});
    book.append_row({QStringLiteral("تا"), jalali_moment(close.closed_at)});
    book.append_row({QStringLiteral("کاربر"), close.username});
    book.append_row({});
    book.append_row({QStringLiteral("موجودی اول روز"), close.opening_float});
    book.append_row({QStringLiteral("فروش نقدی"), close.sales.cash});
    book.append_row({QStringLiteral("فروش کارتی"), close.sales.card});
    book.append_row({QStringLiteral("بازگشت نقدی"), close.refunds.cash});
    book.append_row({QStringLiteral("بازگشت کارتی"), close.refunds.card});
    book.append_row({QStringLiteral("نقد مورد انتظار"), close.expected_cash});
    book.append_row({QStringLiteral("نقد شمارش شده"), close.counted_cash});
    // The amount keeps its sign here and the word stands in a third cell, which is empty when the
    // drawer matches.
    book.append_row(
        {QStringLiteral("اختلاف"), close.difference, difference_word(close.difference)});
    book.append_row({QStringLiteral("برداشت"), close.taken_out});
    book.append_row({QStringLiteral("یادداشت"), close.note});
    book.append_row({QStringLiteral("فاکتورهای نقدی حساب شده با مبلغ کل"), close.counted_as_cash});
    book.append_row({});
    book.append_row(
        {QStringLiteral("کاربر"), QStringLiteral("تعداد فاکتور"), QStringLiteral("مبلغ فروش")});
    // Without cashiers the table's heading row still stands, so the blocks keep their order.
    for (const CashierSales& cashier : figures.cashiers)
        book.append_row({cashier.username, cashier.invoice_count, cashier.amount});
    book.append_row({});
    book.append_row({QStringLiteral("تاریخ"), QStringLiteral("نوع"), QStringLiteral("شماره فاکتور"),
                     QStringLiteral("کاربر"), QStringLiteral("نقدی"), QStringLiteral("کارتی"),
                     QStringLiteral("دلیل")});
    for (const RecordedChange& change : figures.changes) {
        // Cash and card are signed movements of the drawer: a cash refund of 50 stands here as
        // -50, while the refund rows above show it as 50.
        book.append_row({jalali_moment(change.changed_at), change_kind_text(change.kind),
                         change.invoice_number, change.username, change.drawer.cash,
                         change.drawer.card, change.reason});
    }
    return book;
}

// The time stamp keeps the names of two interim reports apart, as these carry no number.
// Underscores stand where the title inside the workbook has spaces.
QString close_workbook_name(const DayClose& close, bool interim, const store::LocalDateTime& now) {
    const QString lead = interim ? QStringLiteral("گزارش_میانی")
                                 : QStringLiteral("بستن_صندوق_") + QString::number(close.number);
    return lead + QLatin1Char('_') + store::file_stamp(now);
}

}  // namespace shift
