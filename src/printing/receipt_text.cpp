// SPDX-License-Identifier: GPL-3.0-or-later
// The receipt layout. Lengths count code points, so a tatweel or an emoji is one character.
#include "printing/receipt_text.h"

#include "store/customer_names.h"
#include "store/date_text.h"
#include "store/local_time.h"
#include "store/number_text.h"
#include "ui/maker.h"

#include <QStringList>

namespace printing {
namespace {

// Builds an invoice receipt as plain text, from the heading and the information block through the
// item table and the total to the payment lines and the closing. generate_receipt_text gathers the
// parts in one list of strings and joins them with line feeds, so an entry may itself hold several
// lines. Columns and centring are made of blanks alone, by padding helpers that lengthen a text
// but never cut it. receipt_heading and receipt_info_line lend the same style to other receipts.
// Nothing is kept from one call to the next.
const QString kBorder = QStringLiteral("✻﹆﹆﹆﹆﹆﹆﹆﹆﹆﹆﹆﹆﹆﹆﹆﹆✻");
const QString kTitle = QStringLiteral(" ꙰     فــاکــتــور      ꙰");
// receipt_display_line knows this line by its opening colon and draws it as one left-to-right run,
// so the colon has to stay the first character.
const QString kTotalLabel = QStringLiteral(": جـمـع کـــل  \n");
const QString kTotalWord = QStringLiteral(" تـــومـان");
const QString kThanks = QStringLiteral("از خرید شما سپاسگزاریم");
const QString kSoftwareName = QStringLiteral("نرم افزار حسابداری ورمالین");
constexpr int kInfoKeyWidth = 15;
constexpr int kShortNameLimit = 10;
constexpr int kCutNameLength = 8;

// QString::size() counts UTF-16 units, two for most emoji, so padding by it would come out a blank
// short for each of them.
int length(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

// The count is negative when a text is longer than its column. Taken as zero, it leaves that text
// whole and what follows simply moves along.
QString blanks(int count) { return QString(qMax(0, count), QLatin1Char(' ')); }

QString left_aligned(const QString& text, int width) { return text + blanks(width - length(text)); }

QString right_aligned(const QString& text, int width) {
    return blanks(width - length(text)) + text;
}

// Cuts between code points, so a surrogate pair is never split. A text shorter than `count` comes
// back whole.
QString first_characters(const QString& text, int count) {
    const QList<uint> code_points = text.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(code_points.constData()),
                             qMin<qsizetype>(count, code_points.size()));
}

QString text_of(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

QString info_line(const QString& key, const QString& value) {
    return left_aligned(key, kInfoKeyWidth) + QStringLiteral(": ") + value;
}

// A number of 12 characters is read from index 6. One of 4 would start at -2, which is raised to
// 0, so it is shown whole.
QString last_six(const QString& invoice_number) {
    const QList<uint> code_points = invoice_number.toUcs4();
    const qsizetype start = qMax<qsizetype>(0, code_points.size() - 6);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(code_points.constData()) + start,
                             code_points.size() - start);
}

// A name of 10 characters stays whole, while one of 11 becomes its first 8 and two dots, 10 again.
// The price ends a column of 9 and the quantity one of 8.
QString item_line(const ReceiptItem& item) {
    const QString short_name =
        length(item.name) <= kShortNameLimit
            ? item.name
            : first_characters(item.name, kCutNameLength) + QStringLiteral("..");
    return left_aligned(short_name, 8) + blanks(4) +
           right_aligned(store::group_whole(item.unit_price), 9) +
           right_aligned(QString::number(item.quantity), 8);
}

// The label and the value each hold a line feed, so this one entry becomes three lines of the
// receipt: the label, the amount and the currency word.
QString total_block(double total_amount) {
    const QString value = store::group_whole(total_amount) + QStringLiteral(" \n") + kTotalWord;
    return kTotalLabel + blanks(kReceiptWidth - length(kTotalLabel) - length(value)) + value;
}

QString amount_line(const QString& label, double amount) {
    return center_text(label + QStringLiteral(": ") + store::group_whole(amount));
}

// Under the total: the method, a split's two parts, and the cash received with its change. A sale
// paid in cash with nothing received prints none, as every receipt did before.
QStringList payment_lines(const QList<store::PaymentRow>& rows) {
    double card = 0.0;
    bool by_card = false;
    bool in_cash = false;
    double received = 0.0;
    for (const store::PaymentRow& row : rows) {
        if (row.method == store::PaymentMethod::Card) {
            by_card = true;
            card += row.amount;
        } else {
            in_cash = true;
            // A cash row without a received amount adds nothing to the sum.
            received += row.received.value_or(0.0);
        }
    }
    const std::optional<double> change = store::change_of(rows);
    if (!by_card && !change) return {};
    // The empty entry sets the block off from the total. The return above gives no entry at all,
    // so a receipt without payment lines gets no extra gap.
    QStringList lines{QString()};
    if (!in_cash) {
        lines << center_text(QStringLiteral("پرداخت: کارت"));
    } else if (!by_card) {
        lines << center_text(QStringLiteral("پرداخت: نقدی"));
    } else {
        lines << center_text(QStringLiteral("پرداخت: ترکیبی"))
              << amount_line(QStringLiteral("نقدی"), store::cash_due(rows))
              << amount_line(QStringLiteral("کارت"), card);
    }
    if (change) {
        lines << amount_line(QStringLiteral("دریافتی"), received)
              << amount_line(QStringLiteral("باقی‌مانده"), *change);
    }
    return lines;
}

}  // namespace

QString center_text(const QString& text) {
    // A text of 19 characters leaves 5 blanks: 2 before it and 3 after.
    const int fill = kReceiptWidth - length(text);
    if (fill <= 0) return text;
    return blanks(fill / 2) + text + blanks(fill - fill / 2);
}

QString generate_receipt_text(const ReceiptInvoice& invoice, const QList<ReceiptItem>& items,
                              const store::CafeSettings& settings) {
    QStringList lines = receipt_heading(kTitle, settings);

    const QString customer = text_of(invoice.customer_name);
    const QString phone = text_of(invoice.customer_phone);
    lines << info_line(QStringLiteral("شماره فاکتور"), last_six(invoice.invoice_number))
          << info_line(QStringLiteral("تاریخ"),
                       text_of(store::to_local_jalali(invoice.created_date)))
          << info_line(QStringLiteral("صندوقدار"), invoice.creator_username)
          << info_line(QStringLiteral("مشتری"), store::general_customer_name(customer));
    // A null phone has become an empty text in text_of, so both cases leave the line out.
    if (!phone.isEmpty()) lines << info_line(QStringLiteral("تلفن مشتری"), phone);

    const QString double_rule(19, QLatin1Char('='));
    lines << double_rule
          << left_aligned(QStringLiteral("عنوان"), 8) + right_aligned(QStringLiteral("قیمت"), 12) +
                 right_aligned(QStringLiteral("تعداد"), 18)
          << QString(38, QLatin1Char('-'));
    for (const ReceiptItem& item : items) lines << item_line(item);
    lines << double_rule << QString() << total_block(invoice.total_amount)
          << payment_lines(invoice.payments) << QString() << center_text(kThanks);
    if (!settings.instagram_id.isEmpty()) {
        lines << center_text(QLatin1Char('@') + settings.instagram_id);
    }
    lines << QString() << center_text(kSoftwareName) << center_text(ui::maker::kWebAddress);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace printing

namespace printing {

QString receipt_info_line(const QString& key, const QString& value) {
    return info_line(key, value);
}

QStringList receipt_heading(const QString& title, const store::CafeSettings& settings) {
    QStringList lines;
    lines << QString() << center_text(kBorder) << center_text(title) << center_text(kBorder)
          << QString() << center_text(settings.cafe_name);
    // The rule and the blank line under it belong to the phone; without one the heading ends at
    // the cafe's name.
    if (!settings.phone_number.isEmpty()) {
        lines << center_text(QStringLiteral("تلفن: ") + settings.phone_number)
              << center_text(QString(35, QLatin1Char('-'))) << QString();
    }
    return lines;
}

}  // namespace printing
