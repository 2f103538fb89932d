// SPDX-License-Identifier: GPL-3.0-or-later
// The receipt text: the worked example line by line, and the layout's edge cases.
#include "printing/receipt_text.h"
#include "store/cafe_settings.h"
#include "ui/maker.h"

#include <QTest>

using printing::ReceiptInvoice;
using printing::ReceiptItem;
using store::PaymentMethod;
using store::PaymentRow;

// Lets a list of payments be a test table column, which addColumn and QFETCH handle through Qt's
// meta-type system. The macro specialises a Qt template, so it has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(QList<PaymentRow>)

namespace {

// Building text from numbers fixes the exact characters and their stored order, whatever way an
// editor displays right-to-left text or joins the tatweels (U+0640). Being UCS-4, it also takes
// characters beyond the 16-bit range.
QString from_code_points(std::initializer_list<char32_t> code_points) {
    return QString::fromUcs4(code_points.begin(), static_cast<qsizetype>(code_points.size()));
}

QString blanks(int count) { return QString(count, QLatin1Char(' ')); }

// Counts code points, not UTF-16 units: an emoji has a size() of 2 but a length of 1 here.
// Tatweels and zero-width characters count as one each.
int length(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

// 1 + 16 + 1 = 18 characters, so three blanks on each side bring the line to the width of 24.
QString border() {
    QString text = from_code_points({0x273B});
    for (int i = 0; i < 16; ++i) text += from_code_points({0xFE46});
    return text + from_code_points({0x273B});
}

// 26 characters in all, 1 + 1 + 5 + 12 + 6 + 1, with a blank at the left end and none at the
// right.
QString title() {
    return blanks(1) + from_code_points({0xA670}) + blanks(5) +
           from_code_points({0x0641, 0x0640, 0x0640, 0x0627, 0x06A9, 0x0640, 0x0640, 0x062A, 0x0640,
                             0x0640, 0x0648, 0x0631}) +
           blanks(6) + from_code_points({0xA670});
}

// 15 characters in stored order: the colon comes first and two blanks close the line. Trimming
// either end would break the match.
QString total_label() {
    return from_code_points({0x003A, 0x0020, 0x062C, 0x0640, 0x0645, 0x0640, 0x0639, 0x0020, 0x06A9,
                             0x0640, 0x0640, 0x0640, 0x0644, 0x0020, 0x0020});
}

QString total_word() {
    return from_code_points(
        {0x0020, 0x062A, 0x0640, 0x0640, 0x0640, 0x0648, 0x0645, 0x0640, 0x0627, 0x0646});
}

// Longer than the 10 characters an item line can show, so it exercises the cut. The worked items
// and the expected line both take the name from here.
const QString kCakeName = QStringLiteral("کیک شکلاتی مخصوص");

// Returned by value, so a test can change a field without touching the others. The stored moment
// is UTC: 11:02:10 is 14:32:10 at UTC+3:30, which agrees with the 143210 ending the invoice
// number. The invalid QVariant stands for an absent phone and leads to no phone line.
ReceiptInvoice worked_invoice() {
    ReceiptInvoice invoice;
    invoice.invoice_number = QStringLiteral("QINV-14040805-143210");
    invoice.customer_name = QStringLiteral("مشتری عمومی");
    invoice.customer_phone = QVariant();
    invoice.total_amount = 285000.0;
    invoice.created_date = QStringLiteral("2025-10-27 11:02:10");
    invoice.creator_username = QStringLiteral("admin");
    return invoice;
}

// The line totals, 100,000 and 185,000, add up to the invoice's 285,000. The tea has a quantity of
// 2 so that its unit price and its line total differ: the receipt must show 50,000.
QList<ReceiptItem> worked_items() {
    return {{QStringLiteral("چای"), 2, 50000.0, 100000.0}, {kCakeName, 1, 185000.0, 185000.0}};
}

// split() keeps empty parts, so blank lines hold their own index and the leading newline makes
// entry 0 empty. The fixed indices in the tests below depend on both. Default settings give the
// default cafe name with no cafe phone and no Instagram line.
QStringList receipt_lines(const ReceiptInvoice& invoice, const QList<ReceiptItem>& items,
                          const store::CafeSettings& settings = {}) {
    return printing::generate_receipt_text(invoice, items, settings).split(QLatin1Char('\n'));
}

// The item lines of a receipt: the lines between the 38 hyphens and the closing equals signs.
QStringList items_between_rules(const QStringList& lines) {
    // indexOf compares whole lines, so the 35 hyphens printed under a cafe phone cannot be taken
    // for this rule of 38.
    const qsizetype first = lines.indexOf(QString(38, QLatin1Char('-'))) + 1;
    // The search starts after the hyphens because the same 19 equals signs also stand above the
    // column header.
    const qsizetype end = lines.indexOf(QString(19, QLatin1Char('=')), first);
    return lines.mid(first, end - first);
}

}  // namespace

// Most tests start from the worked invoice, change one thing and look at the lines it affects by
// index. Those indices come from the 25-line receipt in the first test, so a line added to or
// removed from the layout shifts the later ones throughout this class.
class TestReceiptText : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void worked_example_prints_its_twenty_five_lines() {
        // The expected lines rest on these two lengths: a name of 12 leaves 6 blanks on each side
        // of 24, and a cake name of 16 is long enough to be cut. If either text changes, the test
        // stops here with a clear cause.
        QCOMPARE(length(store::kDefaultCafeName), 12);
        QCOMPARE(length(kCakeName), 16);
        const QString cut_cake = kCakeName.left(8) + QStringLiteral("..");
        // The padding is worked out from the address, so another address needs no change here. It
        // is split as center_text does it: a fill of 5 would give 2 blanks on the left and 3 on
        // the right.
        const int address_fill = 24 - length(ui::maker::kWebAddress);

        // Entry 0 is the empty line before the first newline. The four keys are padded to 15
        // characters ahead of their colon, and the column header is 5 + 11 + 4 + 13 + 5 = 38
        // characters, as wide as the hyphens under it.
        const QStringList expected = {
            QString(),
            blanks(3) + border() + blanks(3),
            title(),
            blanks(3) + border() + blanks(3),
            QString(),
            blanks(6) + store::kDefaultCafeName + blanks(6),
            QStringLiteral("شماره فاکتور") + blanks(3) + QStringLiteral(": 143210"),
            QStringLiteral("تاریخ") + blanks(10) + QStringLiteral(": 1404/08/05"),
            QStringLiteral("صندوقدار") + blanks(7) + QStringLiteral(": admin"),
            QStringLiteral("مشتری") + blanks(10) + QStringLiteral(": ") +
                QStringLiteral("مشتری عمومی"),
            QString(19, QLatin1Char('=')),
            QStringLiteral("عنوان") + blanks(11) + QStringLiteral("قیمت") + blanks(13) +
                QStringLiteral("تعداد"),
            QString(38, QLatin1Char('-')),
            QStringLiteral("چای") + blanks(12) + QStringLiteral("50,000") + blanks(7) +
                QStringLiteral("2"),
            cut_cake + blanks(6) + QStringLiteral("185,000") + blanks(7) + QStringLiteral("1"),
            QString(19, QLatin1Char('=')),
            QString(),
            total_label(),
            QStringLiteral("285,000 "),
            total_word(),
            QString(),
            blanks(1) + QStringLiteral("از خرید شما سپاسگزاریم") + blanks(1),
            QString(),
            QStringLiteral("نرم افزار حسابداری ورمالین"),
            blanks(address_fill / 2) + ui::maker::kWebAddress +
                blanks(address_fill - address_fill / 2),
        };

        const QString text = printing::generate_receipt_text(worked_invoice(), worked_items(), {});
        QVERIFY(text.startsWith(QLatin1Char('\n')));
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
        const QStringList lines = text.split(QLatin1Char('\n'));
        // QCOMPARE leaves the test on failure, so the loop below cannot index past the end of a
        // shorter receipt.
        QCOMPARE(lines.size(), 25);
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QString where = QStringLiteral("line %1").arg(i + 1);
            // The brackets in the message make missing or extra blanks at either end visible.
            QVERIFY2(lines[i].toUcs4() == expected[i].toUcs4(),
                     qPrintable(where + QStringLiteral(": got [") + lines[i] +
                                QStringLiteral("] expected [") + expected[i] + QLatin1Char(']')));
        }
        // Name padded to 8, gap of 4, price right-aligned in 9 and quantity in 8: 29 characters.
        // The cut name in the next line takes 10 instead of 8, which gives 31.
        QCOMPARE(length(lines[13]), 29);
        QCOMPARE(length(lines[14]), 31);
        QCOMPARE(length(lines[17]), 15);
    }

    void center_text_fills_the_width_of_24_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString x22 = QString(22, QLatin1Char('x'));
        QTest::newRow("empty") << QString() << blanks(24);
        // 24 - 3 leaves 21 blanks: 10 on the left, 11 on the right.
        QTest::newRow("odd fill puts the extra blank right")
            << QStringLiteral("abc") << blanks(10) + QStringLiteral("abc") + blanks(11);
        QTest::newRow("22 characters") << x22 << blanks(1) + x22 + blanks(1);
        // With a single blank to place, the left half is 1 / 2 = 0 and the blank goes right.
        QTest::newRow("23 characters")
            << x22 + QLatin1Char('y') << x22 + QLatin1Char('y') + blanks(1);
        QTest::newRow("24 characters unchanged")
            << x22 + QStringLiteral("yz") << x22 + QStringLiteral("yz");
        QTest::newRow("longer is never cut")
            << QString(30, QLatin1Char('-')) << QString(30, QLatin1Char('-'));
        // An emoji is two UTF-16 units but one character.
        const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
        // 24 UTF-16 units but 23 characters, so one blank is still due. Counting with size() would
        // add none.
        QTest::newRow("emoji counts once") << emoji + x22 << emoji + x22 + blanks(1);
        QTest::newRow("tatweel counts once")
            << from_code_points({0x0640}) << blanks(11) + from_code_points({0x0640}) + blanks(12);
    }
    void center_text_fills_the_width_of_24() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(printing::center_text(text), expected);
    }

    // Both sizes around the limit are tried: 23 characters still get one blank, 24 get none.
    void cafe_name_and_phone_lines_data() {
        QTest::addColumn<QString>("cafe_name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("expected");  // the lines from the cafe name to the first key
        const QString name23 = QString(23, QChar(0x0628));
        const QString name24 = QString(24, QChar(0x0628));
        const QString first_info =
            QStringLiteral("شماره فاکتور") + blanks(3) + QStringLiteral(": 143210");
        QTest::newRow("23-character name, no phone")
            << name23 << QString() << QStringList{name23 + blanks(1), first_info};
        QTest::newRow("24-character name stands unchanged")
            << name24 << QString() << QStringList{name24, first_info};
        // 6 + 11 = 17 characters leave 7 blanks, 3 on the left and 4 on the right.
        const QString phone_line = QStringLiteral("تلفن: ") + QStringLiteral("02188776655");
        // A cafe phone adds three lines before the first key: the phone, a rule of 35 hyphens and
        // a blank line.
        QTest::newRow("with a cafe phone")
            << store::kDefaultCafeName << QStringLiteral("02188776655")
            << QStringList{blanks(6) + store::kDefaultCafeName + blanks(6),
                           blanks(3) + phone_line + blanks(4), QString(35, QLatin1Char('-')),
                           QString(), first_info};
    }
    void cafe_name_and_phone_lines() {
        QFETCH(QString, cafe_name);
        QFETCH(QString, phone);
        QFETCH(QStringList, expected);
        store::CafeSettings settings;
        settings.cafe_name = cafe_name;
        settings.phone_number = phone;
        const QStringList lines = receipt_lines(worked_invoice(), worked_items(), settings);
        QCOMPARE(lines.mid(5, expected.size()), expected);
        // In the worked example this stretch is two lines, the cafe name and the first key, hence
        // the 2 taken off. With a phone it is five, so the receipt has 25 + 5 - 2 = 28 lines.
        QCOMPARE(lines.size(), 25 + expected.size() - 2);
    }

    void instagram_line_follows_the_thanks() {
        store::CafeSettings settings;
        // Stored without the at sign, which the receipt puts in front. The 14 characters then
        // leave 5 blanks on each side.
        settings.instagram_id = QStringLiteral("cafe_vermalin");
        const QStringList lines = receipt_lines(worked_invoice(), worked_items(), settings);
        QCOMPARE(lines.size(), 26);
        QCOMPARE(lines[21], blanks(1) + QStringLiteral("از خرید شما سپاسگزاریم") + blanks(1));
        QCOMPARE(lines[22], blanks(5) + QStringLiteral("@cafe_vermalin") + blanks(5));
        // The blank line that follows the thanks in the worked example has moved down by one, not
        // been replaced.
        QCOMPARE(lines[23], QString());
    }

    // The expected lines are written field by field: the name padded to 8, a gap of 4, the price
    // right-aligned in 9, the quantity right-aligned in 8.
    void item_lines_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<double>("unit_price");
        QTest::addColumn<QString>("expected");
        const QString ten = QStringLiteral("قهوه ترکnx");
        const QString eleven = QStringLiteral("آب پرتقال تاز");
        // Ten characters overrun the padding of 8 but are not cut, so only the gap of 4 and the 3
        // blanks of the price field follow.
        QTest::newRow("name of 10 characters printed whole, no blanks")
            << ten << qint64(3) << 20000.0
            << ten + blanks(4) + blanks(3) + QStringLiteral("20,000") + blanks(7) +
                   QStringLiteral("3");
        QTest::newRow("name of 11 characters is cut to 8 and ..")
            << eleven << qint64(1) << 20000.0
            << eleven.left(8) + QStringLiteral("..") + blanks(4) + blanks(3) +
                   QStringLiteral("20,000") + blanks(7) + QStringLiteral("1");
        // Rounding half up would print 12,501.
        QTest::newRow("unit price 12500.5 truncates")
            << QStringLiteral("کیک") << qint64(2) << 12500.5
            << QStringLiteral("کیک") + blanks(5) + blanks(4) + blanks(3) +
                   QStringLiteral("12,500") + blanks(7) + QStringLiteral("2");
        // With its commas the price is exactly 9 characters, so only the gap of 4 separates it
        // from the padded name.
        QTest::newRow("unit price 1234567 fills its field")
            << QStringLiteral("کیک") << qint64(1) << 1234567.0
            << QStringLiteral("کیک") + blanks(5) + blanks(4) + QStringLiteral("1,234,567") +
                   blanks(7) + QStringLiteral("1");
        // 11 characters overrun the price field of 9 and are printed in full. The quantity keeps
        // its own field of 8, here 6 blanks and 2 digits, so the line grows by 2.
        QTest::newRow("a longer price pushes the quantity right")
            << QStringLiteral("کیک") << qint64(12) << 123456789.0
            << QStringLiteral("کیک") + blanks(5) + blanks(4) + QStringLiteral("123,456,789") +
                   blanks(6) + QStringLiteral("12");
        const QString emoji_name = QString::fromUcs4(U"\U0001F370", 1) + QStringLiteral("کیک");
        // Four characters get 4 blanks of padding; counted in UTF-16 units the name would be 5
        // long and get only 3.
        QTest::newRow("an emoji in the name counts as one character")
            << emoji_name << qint64(1) << 5000.0
            << emoji_name + blanks(4) + blanks(4) + blanks(4) + QStringLiteral("5,000") +
                   blanks(7) + QStringLiteral("1");
    }
    void item_lines() {
        QFETCH(QString, name);
        QFETCH(qint64, quantity);
        QFETCH(double, unit_price);
        QFETCH(QString, expected);
        // The line total is passed as 0.0 and appears in no expected line, since an item line
        // shows the unit price and the quantity.
        const QStringList items = items_between_rules(
            receipt_lines(worked_invoice(), {{name, quantity, unit_price, 0.0}}));
        QCOMPARE(items, QStringList{expected});
    }

    void no_items_leaves_header_and_rules_together() {
        ReceiptInvoice invoice = worked_invoice();
        invoice.total_amount = 0.0;
        const QStringList lines = receipt_lines(invoice, {});
        // The two item lines are gone and nothing takes their place: 25 - 2 = 23. The total amount
        // therefore moves from index 18 to 16.
        QCOMPARE(lines.size(), 23);
        QCOMPARE(lines[11].left(5), QStringLiteral("عنوان"));
        QCOMPARE(lines[12], QString(38, QLatin1Char('-')));
        QCOMPARE(lines[13], QString(19, QLatin1Char('=')));
        QCOMPARE(lines[16], QStringLiteral("0 "));
    }

    // Each expected list ends with the rule of equals signs, which proves whether a phone line
    // stands between the customer and the rule.
    void customer_lines_data() {
        QTest::addColumn<QVariant>("customer_name");
        QTest::addColumn<QVariant>("customer_phone");
        QTest::addColumn<QStringList>("expected");  // the lines from the customer to the rule
        const QString general = QStringLiteral("مشتری") + blanks(10) + QStringLiteral(": ") +
                                QStringLiteral("مشتری عمومی");
        const QString rule(19, QLatin1Char('='));
        QTest::newRow("empty name and phone")
            << QVariant(QString()) << QVariant(QString()) << QStringList{general, rule};
        // An invalid QVariant, as for NULL, must print the same as an empty string: the general
        // customer name and no phone line.
        QTest::newRow("absent name and phone")
            << QVariant() << QVariant() << QStringList{general, rule};
        // A stored name is printed as it is, even one that itself means an unknown customer; only
        // an empty or absent name is replaced.
        QTest::newRow("name kept as stored, with phone")
            << QVariant(QStringLiteral("مشتری ناشناس")) << QVariant(QStringLiteral("09121234567"))
            << QStringList{
                   QStringLiteral("مشتری") + blanks(10) + QStringLiteral(": ") +
                       QStringLiteral("مشتری ناشناس"),
                   QStringLiteral("تلفن مشتری") + blanks(5) + QStringLiteral(": 09121234567"),
                   rule};
    }
    void customer_lines() {
        QFETCH(QVariant, customer_name);
        QFETCH(QVariant, customer_phone);
        QFETCH(QStringList, expected);
        ReceiptInvoice invoice = worked_invoice();
        invoice.customer_name = customer_name;
        invoice.customer_phone = customer_phone;
        // Index 9 is the customer line of the worked example.
        QCOMPARE(receipt_lines(invoice, worked_items()).mid(9, expected.size()), expected);
    }

    void invoice_number_shows_its_last_six_characters_data() {
        QTest::addColumn<QString>("invoice_number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("standard") << QStringLiteral("INV-14040801-153045")
                                  << QStringLiteral("153045");
        QTest::newRow("quick") << QStringLiteral("QINV-14040101-000005")
                               << QStringLiteral("000005");
        // With only four characters, the whole number is shown, without padding.
        QTest::newRow("shorter than six") << QStringLiteral("A-12") << QStringLiteral("A-12");
    }
    void invoice_number_shows_its_last_six_characters() {
        QFETCH(QString, invoice_number);
        QFETCH(QString, shown);
        ReceiptInvoice invoice = worked_invoice();
        invoice.invoice_number = invoice_number;
        QCOMPARE(receipt_lines(invoice, worked_items())[6],
                 QStringLiteral("شماره فاکتور") + blanks(3) + QStringLiteral(": ") + shown);
    }

    void date_is_the_local_day_of_the_stored_utc_moment_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("date");
        // The tests run at UTC+3:30: 00:30 and 01:00 local on 27 October are stored as the
        // evening before, and still belong to the local day of their invoice number.
        QTest::newRow("00:30 local") << "2025-10-26 21:00:00"
                                     << "1404/08/05";
        QTest::newRow("01:00 local") << "2025-10-26 21:30:00"
                                     << "1404/08/05";
        // One minute before local midnight: 20:29 UTC is 23:59 on 26 October, so the day is still
        // the 4th. From 20:30 UTC on it would be the 5th.
        QTest::newRow("23:59 local") << "2025-10-26 20:29:00"
                                     << "1404/08/04";
    }
    // Between the total's last line and the blank line before the thanks.
    void payment_lines_under_the_total_data() {
        QTest::addColumn<QList<PaymentRow>>("payments");
        QTest::addColumn<QStringList>("lines");
        // The expected lines are centred by the function under test elsewhere in this class, so
        // these rows check wording, order and amounts. The card row spells out its blanks by hand.
        const auto centred = [](const char* text) {
            return printing::center_text(QString::fromUtf8(text));
        };
        QTest::newRow("none recorded") << QList<PaymentRow>{} << QStringList{};
        // Cash with no received amount prints nothing, just like an invoice with no recorded
        // payment.
        QTest::newRow("cash, nothing received")
            << QList<PaymentRow>{{PaymentMethod::Cash, 285000.0, {}}} << QStringList{};
        QTest::newRow("card") << QList<PaymentRow>{{PaymentMethod::Card, 285000.0, {}}}
                              << QStringList{QString(), blanks(6) + QStringLiteral("پرداخت: کارت") +
                                                            blanks(6)};
        QTest::newRow("cash with change")
            << QList<PaymentRow>{{PaymentMethod::Cash, 285000.0, 300000.0}}
            << QStringList{QString(), centred("پرداخت: نقدی"), centred("دریافتی: 300,000"),
                           centred("باقی‌مانده: 15,000")};
        // An exact amount still counts as received, so a change of 0 is printed, not left out.
        QTest::newRow("cash received exactly")
            << QList<PaymentRow>{{PaymentMethod::Cash, 285000.0, 285000.0}}
            << QStringList{QString(), centred("پرداخت: نقدی"), centred("دریافتی: 285,000"),
                           centred("باقی‌مانده: 0")};
        QTest::newRow("split") << QList<PaymentRow>{{PaymentMethod::Cash, 85000.0, {}},
                                                    {PaymentMethod::Card, 200000.0, {}}}
                               << QStringList{QString(), centred("پرداخت: ترکیبی"),
                                              centred("نقدی: 85,000"), centred("کارت: 200,000")};
        // The change is reckoned against the cash part alone: 100,000 - 85,000 = 15,000. The card
        // part plays no role in it.
        QTest::newRow("split with change")
            << QList<PaymentRow>{{PaymentMethod::Cash, 85000.0, 100000.0},
                                 {PaymentMethod::Card, 200000.0, {}}}
            << QStringList{QString(),
                           centred("پرداخت: ترکیبی"),
                           centred("نقدی: 85,000"),
                           centred("کارت: 200,000"),
                           centred("دریافتی: 100,000"),
                           centred("باقی‌مانده: 15,000")};
        // The change line is the longest: 12 characters of label, counting the zero-width one
        // inside the word, and 11 of amount make 23, within the width of 24.
        QTest::newRow("largest amounts still fit")
            << QList<PaymentRow>{{PaymentMethod::Cash, 1.0, 999999999.0},
                                 {PaymentMethod::Card, 999999999.0, {}}}
            << QStringList{QString(),
                           centred("پرداخت: ترکیبی"),
                           centred("نقدی: 1"),
                           centred("کارت: 999,999,999"),
                           centred("دریافتی: 999,999,999"),
                           centred("باقی‌مانده: 999,999,998")};
    }
    void payment_lines_under_the_total() {
        QFETCH(QList<PaymentRow>, payments);
        QFETCH(QStringList, lines);
        ReceiptInvoice invoice = worked_invoice();
        invoice.payments = payments;
        const QStringList printed = receipt_lines(invoice, worked_items());
        const QStringList plain = receipt_lines(worked_invoice(), worked_items());
        // Everything but the payment lines is the receipt of the worked example.
        QCOMPARE(printed.size(), plain.size() + lines.size());
        // Indices 0 to 19 run through the last line of the total. Payment lines go in at 20, and
        // whatever stood there before must follow them unchanged.
        QCOMPARE(printed.mid(0, 20), plain.mid(0, 20));
        QCOMPARE(printed.mid(20 + lines.size()), plain.mid(20));
        QCOMPARE(printed.mid(20, lines.size()), lines);
        // center_text never cuts, so a line that is too long would pass through it at full length;
        // this check catches it.
        for (const QString& line : lines) QVERIFY2(length(line) <= 24, qPrintable(line));
    }

    void date_is_the_local_day_of_the_stored_utc_moment() {
        QFETCH(QString, stored);
        QFETCH(QString, date);
        ReceiptInvoice invoice = worked_invoice();
        invoice.created_date = stored;
        QCOMPARE(receipt_lines(invoice, worked_items())[7],
                 QStringLiteral("تاریخ") + blanks(10) + QStringLiteral(": ") + date);
    }
};

// The receipt text needs no application object, so this main creates none.
QTEST_APPLESS_MAIN(TestReceiptText)
#include "tst_receipt_text.moc"
