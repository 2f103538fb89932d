// SPDX-License-Identifier: GPL-3.0-or-later
// The rules under the sales screens: quantities, card names and widths, entries, search, lines.
#include "sales/quick_lines.h"
#include "sales/sale_products.h"
#include "sales/sale_rules.h"

#include <QTest>

using sales::SaleProduct;

// Checks the rules behind the sales screens through plain values, with no window or database.
// Quantities, card names, card widths and search are table driven: Qt Test calls the slot ending
// in _data first, then runs the slot of the same name once per row, where QFETCH picks the columns
// by name and type. The entry and quick line slots build their own objects and assert on them step
// by step. No state is shared between slots, so none depends on another having run.
class TestSaleRules : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void quantity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");  // 0: refused
        QTest::newRow("plain") << "3" << qint64(3);
        QTest::newRow("blanks around") << "  3 " << qint64(3);
        QTest::newRow("tab and newline") << "\t12\n" << qint64(12);
        QTest::newRow("persian digits") << "۱۲" << qint64(12);
        QTest::newRow("arabic-indic digit") << "٣" << qint64(3);
        QTest::newRow("mixed scripts") << "1۲" << qint64(12);
        QTest::newRow("plus sign") << "+4" << qint64(4);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("minus one") << "-1" << qint64(0);
        QTest::newRow("fraction") << "2.5" << qint64(0);
        QTest::newRow("word") << "سه" << qint64(0);
        QTest::newRow("blank inside") << "1 2" << qint64(0);
        QTest::newRow("blanks only") << "   " << qint64(0);
        QTest::newRow("sign only") << "-" << qint64(0);
        QTest::newRow("zero-width mark") << "1\u200c2" << qint64(0);
        // Twenty nines lie beyond the qint64 range, so the text has to be refused rather than
        // wrapped or clamped. The next row, 2^63 - 1, is still accepted, which makes the limit
        // inclusive.
        QTest::newRow("too large to hold") << "99999999999999999999" << qint64(0);
        QTest::newRow("largest held") << "9223372036854775807" << qint64(9223372036854775807LL);
    }
    void quantity() {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        // An empty optional becomes 0 here, which lets one number column serve both accepted and
        // refused texts.
        const std::optional<qint64> parsed = sales::parse_quantity(text);
        QCOMPARE(parsed.value_or(0), expected);
    }

    void card_name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("20 characters whole") << "abcdefghijklmnopqrst"
                                             << "abcdefghijklmnopqrst";
        // Past 20 characters the first 18 are kept and three dots added, so this name of 21 is
        // shown as 18 + 3 = 21 characters.
        QTest::newRow("21 characters cut") << "abcdefghijklmnopqrstu"
                                           << "abcdefghijklmnopqr...";
        QTest::newRow("persian 21") << "کیک شکلاتی مخصوص خانه"
                                    << "کیک شکلاتی مخصوص خ...";
        // Emoji count as one character each, not as two UTF-16 units.
        QTest::newRow("emoji 20") << QString::fromUtf8("🍰").repeated(20)
                                  << QString::fromUtf8("🍰").repeated(20);
        // 21 emoji are 42 UTF-16 units and the 18 kept are 36, so a cut at QString index 18 would
        // leave only nine.
        QTest::newRow("emoji 21") << QString::fromUtf8("🍰").repeated(21)
                                  << QString::fromUtf8("🍰").repeated(18) + "...";
    }
    void card_name() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(sales::card_name_text(name), shown);
    }

    void card_width_data() {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("card");
        // The expected widths fit (area - 60) / 3 rounded down, with the area raised to at least
        // 320: an area of 1 gives 260 / 3 = 86, and 623 gives 563 / 3 = 187, where rounding to the
        // nearest would give 188.
        QTest::newRow("not laid out yet") << 1 << 86;
        QTest::newRow("just under the minimum") << 319 << 86;
        QTest::newRow("620 wide") << 620 << 186;
        QTest::newRow("rounded down") << 623 << 187;
        QTest::newRow("wide screen") << 1000 << 313;
    }
    void card_width() {
        QFETCH(int, area);
        QFETCH(int, card);
        QCOMPARE(sales::card_width(area), card);
    }

    void entries_collapse_identical_texts() {
        const QList<SaleProduct> products{
            {4, "Tea", 50000.0}, {2, "Cake", 12500.5}, {7, "Tea", 50000.0}, {9, "Tea", 60000.0}};
        const sales::ProductEntries entries(products);
        QCOMPARE(entries.texts(), (QStringList{"Tea - 50,000.0 تومان", "Cake - 12,500.5 تومان",
                                               "Tea - 60,000.0 تومان"}));
        // Products 4 and 7 share one text. It keeps the place of the first in the list, but
        // looking it up gives the later one.
        QCOMPARE(entries.find("Tea - 50,000.0 تومان")->id, qint64(7));
        QCOMPARE(entries.find("Cake - 12,500.5 تومان")->price, 12500.5);
        // A lookup needs the whole text in the same case; a name without its price finds nothing.
        QVERIFY(!entries.find("Tea"));
        QVERIFY(!entries.find("tea - 50,000.0 تومان"));
        QVERIFY(!entries.find(""));
    }

    void search_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("empty keeps all") << "" << QStringList{"Iced latte", "Latte", "چای", "کیک"};
        QTest::newRow("blanks keep all")
            << "   " << QStringList{"Iced latte", "Latte", "چای", "کیک"};
        QTest::newRow("capitals") << "LATTE" << QStringList{"Iced latte", "Latte"};
        QTest::newRow("trimmed") << "  ice " << QStringList{"Iced latte"};
        QTest::newRow("persian substring") << "چا" << QStringList{"چای"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void search() {
        QFETCH(QString, search);
        QFETCH(QStringList, kept);
        const QList<SaleProduct> products{
            {1, "Iced latte", 1.0}, {2, "Latte", 1.0}, {3, "چای", 1.0}, {4, "کیک", 1.0}};
        QStringList names;
        // The lists are compared in order, so matches must also keep the order of the products
        // given.
        for (const SaleProduct& product : sales::ProductSearch(products).matching(search)) {
            names << product.name;
        }
        QCOMPARE(names, kept);
    }

    void quick_lines_rise_and_fall() {
        sales::QuickLines lines;
        lines.increase(5, "Cake", 12500.5);
        lines.increase(3, "Tea", 50000.0);
        lines.increase(5, "Cake", 12500.5);
        lines.increase(5, "Cake", 12500.5);
        QCOMPARE(lines.lines().size(), 2);
        QCOMPARE(lines.lines()[0].product_id, qint64(5));
        QCOMPARE(lines.quantity_of(5), qint64(3));
        // 3 * 12500.5 = 37501.5. The line is still at index 0 because raising a product again
        // changes its line in place.
        QCOMPARE(lines.lines()[0].total_price, 37501.5);
        lines.decrease(5);
        QCOMPARE(lines.quantity_of(5), qint64(2));
        QCOMPARE(lines.lines()[0].total_price, 25001.0);
        lines.decrease(5);
        // The quantity has gone 2, 1, 0, and at 0 the line itself disappears, leaving only product
        // 3.
        lines.decrease(5);
        QCOMPARE(lines.quantity_of(5), qint64(0));
        QCOMPARE(lines.lines().size(), 1);
        lines.decrease(5);  // no line: nothing happens
        lines.decrease(42);
        QCOMPARE(lines.lines().size(), 1);
        QCOMPARE(lines.lines()[0].product_name, QString("Tea"));
    }

    void quick_lines_remove_by_name() {
        sales::QuickLines lines;
        lines.increase(1, "Tea", 1.0);
        lines.increase(2, "Tea", 2.0);  // another product of the same name
        lines.increase(2, "Tea", 2.0);
        // Takes away a single line, the first of that name, and leaves product 2 with its quantity
        // of 2.
        lines.remove_named("Tea");
        QCOMPARE(lines.lines().size(), 1);
        QCOMPARE(lines.lines()[0].product_id, qint64(2));
        QCOMPARE(lines.quantity_of(2), qint64(2));
        lines.remove_named("Coffee");
        QCOMPARE(lines.lines().size(), 1);
    }
};

// No window is needed, so this main creates a QCoreApplication. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestSaleRules)
#include "tst_sale_rules.moc"
