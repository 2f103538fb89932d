// SPDX-License-Identifier: GPL-3.0-or-later
// The report rules on a real database: period bounds, the period report's groups, order and
// total, the per-user report's counted invoices and cell texts, and the workbook cells.
#include "reports/dashboard_figures.h"
#include "reports/period_report.h"
#include "reports/report_periods.h"
#include "reports/report_workbook.h"
#include "reports/row_visitor.h"
#include "reports/sales_records.h"
#include "reports/user_sales_report.h"
#include "store/background_query.h"
#include "store/number_text.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/test_environment.h"

#include <QRandomGenerator>
#include <QTest>
#include <atomic>
#include <limits>
#include <thread>

using store::LocalDateTime;
using test_support::add_sale;

namespace {

// Builds local time, not the stored UTC form: at(2025, 10, 23, 1, 30) set on the clock is 01:30
// local and stands at 2025-10-22 22:00:00 in the database. Leaving out the time gives local
// midnight.
LocalDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return LocalDateTime::at(QDate(year, month, day), hour, minute, second);
}

// The fixed clock's day, 2025-10-23 (UTC+3:30): local midnight is stored 2025-10-22 20:30:00.
const QString kToday = QStringLiteral("2025-10-23 08:00:00");

// Turns each row into its cell texts in report order, so one comparison covers the grouping, the
// order and the formatting together. Tests that care about the raw numbers and their types use
// period_values() instead.
QList<QStringList> period_table(const reports::PeriodReport& report) {
    QList<QStringList> rows;
    for (const reports::PeriodRow& row : report.rows) rows << reports::period_cells(row);
    return rows;
}

// The counterpart of period_table() for the per-user report. The texts include the units and the
// rounded average, which the raw values of user_values() leave out.
QList<QStringList> user_table(const reports::UserSalesReport& report) {
    QList<QStringList> rows;
    for (const reports::UserSalesRow& row : report.rows) rows << reports::user_sales_cells(row);
    return rows;
}

// The reports as one statement grouping every line by the names as text: slow over years of
// sales, but plainly what the reports mean, so the readers must give exactly its rows.
const QString kPeriodByNamesSql = QStringLiteral(R"(
SELECT u.username, p.name, SUM(ii.quantity), SUM(ii.total_price), COUNT(DISTINCT i.id)
FROM invoice_items ii
JOIN invoices i ON i.id = ii.invoice_id
JOIN products p ON p.id = ii.product_id
JOIN users u ON u.id = i.created_by
WHERE i.created_date BETWEEN ? AND ?
GROUP BY u.username, p.name
ORDER BY u.username, SUM(ii.total_price) DESC, p.name
)");
// The inner select gives one row per invoice, so total_amount is added once however many lines the
// invoice has: quantities 1, 2 and 3 on an invoice of 100000 give 6 items and 100000, not 300000.
// An invoice without lines has a NULL item sum and is dropped. Products are not joined, so lines
// whose product is gone still count here, unlike in the statement above.
const QString kUserSalesByNamesSql = QStringLiteral(R"(
SELECT u.username, COUNT(*), SUM(c.items), SUM(c.total_amount)
FROM (SELECT i.created_by AS created_by, i.total_amount AS total_amount,
             (SELECT SUM(ii.quantity) FROM invoice_items ii WHERE ii.invoice_id = i.id) AS items
      FROM invoices i
      WHERE i.created_date BETWEEN ? AND ?) c
JOIN users u ON u.id = c.created_by
WHERE c.items IS NOT NULL
GROUP BY u.username
ORDER BY SUM(c.total_amount) DESC, u.username
)");

// Every row of a statement, each value with its type.
QList<QVariantList> statement_rows(test_support::TestEnvironment& env, const QString& sql,
                                   const reports::StoredRange& range) {
    // Both statements take two values, the start and the end of the range, and BETWEEN includes
    // both ends.
    QSqlQuery query = env.sql(sql, {range.start, range.end});
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        // Serves both statements: the period one has five columns, the per-user one four. Asking a
        // query for a column it does not have gives an invalid value, which ends the row after the
        // fourth.
        for (int c = 0; c < 5 && query.value(c).isValid(); ++c) row << query.value(c);
        rows << row;
    }
    return rows;
}

// The values must stand in the column order of kPeriodByNamesSql, because the result is compared
// list by list with statement_rows().
QList<QVariantList> period_values(const reports::PeriodReport& report) {
    QList<QVariantList> rows;
    for (const reports::PeriodRow& row : report.rows) {
        rows << QVariantList{row.username, row.product_name, row.quantity, row.total_sales,
                             row.invoice_count};
    }
    return rows;
}

// Keeps the column order of kUserSalesByNamesSql: name, invoices, items, sales. The average has no
// column there and is left to the cell text tests.
QList<QVariantList> user_values(const reports::UserSalesReport& report) {
    QList<QVariantList> rows;
    for (const reports::UserSalesRow& row : report.rows) {
        rows << QVariantList{row.username, row.invoice_count, row.total_items, row.total_sales};
    }
    return rows;
}

// Sales that try the grouping: users whose names differ only in case or order differently by
// code point than by UTF-16 unit, products sharing a name (on one invoice too), a product twice
// on one invoice, equal sales, lines without a product, deleted products and users, invoices
// without lines and invoices outside the range. Drawn from `seed`. `more_products` more
// products, every third name used twice, make hundreds of groups instead of a few dozen.
void add_mixed_sales(test_support::TestEnvironment& env, quint32 seed, const QString& first_day,
                     const QString& last_day, int more_products = 0, bool refunds = false) {
    // The seed fixes the sequence of draws, so a failing row can be repeated by its seed. Each
    // later choice depends on how many draws came before it; adding or removing one changes the
    // rest of the fixture. The extra draw for refunds is made only when they are asked for.
    QRandomGenerator random(seed);
    store::Transaction together(env.db);  // one commit for the whole fixture
    const qint64 admin = env.admin_id();
    // admin takes index 0 and the names below follow from 1, so users[2], deleted at the end, is
    // "zed".
    QList<qint64> users{admin};
    // The emoji and the fullwidth A are the pair that tells the two orders apart. In UTF-16 the
    // emoji begins with the unit D83D, which is below FF21, so it would come first; by code point
    // 1F600 is above FF21, so it comes second.
    for (const char16_t* name : {u"Admin", u"zed", u"علی", u"\U0001F600", u"\uFF21", u"رضا"}) {
        users << env.add_user(QString::fromUtf16(name), "pw");
    }
    QList<qint64> products;
    // Indexes 0 and 1 share a name, as do 5 and 6, while "Tea" and "tea" must stay two groups.
    // Index 7 is the product deleted at the end.
    for (const char16_t* name : {u"چای", u"چای", u"کیک", u"Tea", u"tea", u"قهوه", u"قهوه", u"آب"}) {
        products << env.add_product(QString::fromUtf16(name), 1000, admin);
    }
    for (int p = 0; p < more_products; ++p) {
        const int name = p % 3 == 0 ? p / 3 : more_products + p;
        products << env.add_product(QStringLiteral("کالا %1").arg(name), 1000, admin);
    }
    // The first and last days lie outside the range the caller reports on. first_day and last_day
    // are the range's own ends, so a reader that left out either end would lose sales. About three
    // invoices in five are therefore counted.
    const QStringList days{QStringLiteral("2025-10-01 09:00:00"), first_day,
                           QStringLiteral("2025-10-10 12:00:00"), last_day,
                           QStringLiteral("2025-10-30 09:00:00")};
    for (int n = 0; n < 400; ++n) {
        QList<test_support::SaleLine> lines;
        const int count = random.bounded(5);  // some invoices have no lines
        for (int l = 0; l < count; ++l) {
            // Drawn afresh for each line, so one invoice can get the same product twice, or two
            // products of one name. Both must still count the invoice once in their group.
            const qint64 product = products[random.bounded(products.size())];
            // Whole and half amounts from a small set, so equal sums are common.
            double price = 500.0 * random.bounded(1, 5) + (random.bounded(4) == 0 ? 0.5 : 0);
            // Refunded lines, so that sums below zero and of zero order among the others.
            if (refunds && random.bounded(3) == 0) price = -price;
            // The upper bound of bounded() is excluded: quantities run from 1 to 3 and whole
            // amounts from 500 to 2000. Whole and half amounts of this size add up exactly in a
            // double, so the comparison does not depend on the order in which the statement and
            // the readers add them.
            lines << test_support::SaleLine{product, random.bounded(1, 4), price};
        }
        // No total is passed, so total_amount is the sum of the lines drawn above, and 0 for an
        // invoice without lines.
        const qint64 invoice = test_support::add_sale(env.db, users[random.bounded(users.size())],
                                                      days[random.bounded(days.size())], lines);
        // About one invoice in twenty gets a line without a product, written after the invoice, so
        // its 7 is not part of total_amount. The period report drops the line for want of a name.
        // The per-user report counts its quantity, which also brings an otherwise empty invoice
        // into the count.
        if (random.bounded(20) == 0) {
            env.sql(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, "
                                   "unit_price, total_price) VALUES (?, NULL, 1, 7, 7)"),
                    {invoice});
        }
    }
    // A creator who is gone and a product that is gone; a user with no sales stays.
    env.sql(QStringLiteral("DELETE FROM users WHERE id = ?"), {users[2]});
    // Done after the sales are written, since the lines need the product's id while they are
    // drawn. Its sales must then vanish from the period report, while the invoices they stand on
    // still count for their users.
    env.sql(QStringLiteral("DELETE FROM products WHERE id = ?"), {products[7]});
    env.add_user(QStringLiteral("بی فروش"), "pw");
    together.commit();
}
}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is called first and
// fills a table, and the test of the same name then runs once per row. The tests that read sales
// build their own TestEnvironment, so sales and clock settings do not carry over; the invoice
// counter inside add_sale() does run on from test to test.
class TestReportRules : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Weeks begin on Saturday, months and years are Jalali, each at local midnight.
    void period_starts_data() {
        // period_starts() fetches these columns by name and type, so a change to either must be
        // made in both slots.
        QTest::addColumn<reports::Period>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        using reports::Period;
        const QDate saturday(2025, 10, 25);
        const QDate friday(2025, 10, 24);
        const QDate first_of_aban(2025, 10, 23);  // 1404/08/01, a Thursday
        const QDate last_of_mehr(2025, 10, 22);   // 1404/07/30
        const QDate leap_esfand_30(2025, 3, 20);  // 1403/12/30, the last day of a leap year
        const QDate esfand_29(2026, 3, 20);       // 1404/12/29, the last day of a common year
        const QDate farvardin_1(2025, 3, 21);     // 1404/01/01, a Friday
        // A day starts on itself; the date also begins a month, which must make no difference.
        QTest::newRow("daily") << Period::Daily << first_of_aban << first_of_aban;
        QTest::newRow("weekly on a Saturday") << Period::Weekly << saturday << saturday;
        QTest::newRow("weekly on a Sunday") << Period::Weekly << QDate(2025, 10, 26) << saturday;
        // Two days back, from Monday to the Saturday before.
        QTest::newRow("weekly on a Monday")
            << Period::Weekly << QDate(2025, 10, 20) << QDate(2025, 10, 18);
        // Friday is the last day of the week and so goes back the furthest, six days. One day
        // later, on the 25th, the week starts anew.
        QTest::newRow("weekly on a Friday") << Period::Weekly << friday << QDate(2025, 10, 18);
        // The week runs on across the Jalali new year: its start, 15 March, still lies in the old
        // year.
        QTest::newRow("weekly on 1 Farvardin")
            << Period::Weekly << farvardin_1 << QDate(2025, 3, 15);
        QTest::newRow("monthly on the 1st") << Period::Monthly << first_of_aban << first_of_aban;
        // Mehr has 30 days, so its last day goes back 29, to 23 September. A Gregorian month would
        // start on 1 October.
        QTest::newRow("monthly on the last day")
            << Period::Monthly << last_of_mehr << QDate(2025, 9, 23);
        // This row and the next both stand on 20 March but go back 29 and 28 days, because Esfand
        // has 30 days in a leap year and 29 in a common one.
        QTest::newRow("monthly on Esfand 30 of a leap year")
            << Period::Monthly << leap_esfand_30 << QDate(2025, 2, 19);
        QTest::newRow("monthly on Esfand 29") << Period::Monthly << esfand_29 << QDate(2026, 2, 20);
        QTest::newRow("monthly on 1 Farvardin") << Period::Monthly << farvardin_1 << farvardin_1;
        QTest::newRow("yearly") << Period::Yearly << first_of_aban << farvardin_1;
        // Day 366 of 1403, so the start is 365 days back, on 20 March 2024. Nowruz falls on 20
        // March in that year and on 21 March in the next, so no fixed Gregorian date would serve
        // for both.
        QTest::newRow("yearly on the last day of a leap year")
            << Period::Yearly << leap_esfand_30 << QDate(2024, 3, 20);
        QTest::newRow("yearly on Esfand 29") << Period::Yearly << esfand_29 << farvardin_1;
        QTest::newRow("yearly on 1 Farvardin") << Period::Yearly << farvardin_1 << farvardin_1;
        // The Gregorian new year changes nothing: the Jalali year that began in March 2025 is
        // still running.
        QTest::newRow("yearly on 1 January") << Period::Yearly << QDate(2026, 1, 1) << farvardin_1;
        // Goes back thirty days whatever the calendar: from 31 March to 1 March, so that 31 dates
        // are touched, the first and today included.
        QTest::newRow("30days on 31 March")
            << Period::ThirtyDays << QDate(2025, 3, 31) << QDate(2025, 3, 1);
        QTest::newRow("30days on 1 Farvardin")
            << Period::ThirtyDays << farvardin_1 << QDate(2025, 2, 19);
    }
    void period_starts() {
        QFETCH(reports::Period, period);
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        // A time of day down to the microsecond, so that a start that kept any part of it would
        // fail, and an end that lost any part would too.
        const LocalDateTime now = LocalDateTime::at(today, 15, 30, 45, 120);
        QCOMPARE(reports::period_start(period, now), LocalDateTime::at(start, 0, 0, 0));
        // Both ends are turned into the stored UTC form: 3:30 earlier.
        const reports::StoredRange range = reports::period_range(period, now);
        // Local midnight less 3:30 is 20:30 on the day before. The start is written without a
        // fraction, because its microseconds are zero.
        QCOMPARE(range.start, start.addDays(-1).toString(Qt::ISODate) + " 20:30:00");
        // 15:30:45 less 3:30 is 12:00:45 on the same date. The 120 microseconds are padded to six
        // digits; as the stored times are compared as text, ".12" would mean another moment.
        QCOMPARE(range.end, today.toString(Qt::ISODate) + " 12:00:45.000120");
    }

    // On 1404/09/30 (2025-12-21) this month is Azar: the sales of 1404/09/02 (2025-11-23) and
    // 1404/09/10 (2025-12-01) count, the one of 1404/08/30 (2025-11-21) does not. The Gregorian
    // month would count the last sale alone.
    void monthly_report_follows_the_jalali_month() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const qint64 tea = env.add_product(QStringLiteral("چای"), 1000, admin);
        add_sale(env.db, admin, QStringLiteral("2025-11-21 08:00:00"), {{tea, 1, 1000}});
        add_sale(env.db, admin, QStringLiteral("2025-11-23 08:00:00"), {{tea, 1, 20000}});
        add_sale(env.db, admin, QStringLiteral("2025-12-01 08:00:00"), {{tea, 1, 300000}});
        // Set before the range is taken, since the month is worked out from the clock's current
        // time. Noon local is 08:30 in the stored form, later than each of the three sales.
        env.clock.set(at(2025, 12, 21, 12));
        const auto range = reports::period_range(reports::Period::Monthly, env.clock.now());
        // The amounts 1000, 20000 and 300000 differ in size so that the total tells which sales
        // were counted: 320,000 is the last two, 321,000 would be all three and 300,000 the last
        // alone.
        QCOMPARE(reports::period_summary_text(reports::read_period_report(env.db, range).total),
                 QStringLiteral("جمع درآمد کل در این بازه: 320,000.0 تومان"));
    }

    // Covers both directions: a kind to the name shown to the user, and an identifier such as
    // "user_sales_custom" back to its kind. An unknown identifier gives an empty optional rather
    // than falling back to some default kind.
    void report_names() {
        using reports::ReportKind;
        QCOMPARE(reports::get_report_type_name(ReportKind::Daily), QStringLiteral("روزانه"));
        QCOMPARE(reports::get_report_type_name(ReportKind::UserSalesCustom),
                 QStringLiteral("فروش کاربران (بازه زمانی)"));
        QCOMPARE(reports::report_kind_named(QStringLiteral("user_sales_custom")),
                 std::optional(ReportKind::UserSalesCustom));
        QCOMPARE(reports::report_kind_named(QStringLiteral("weekly")),
                 std::optional(ReportKind::Weekly));
        QVERIFY(!reports::report_kind_named(QStringLiteral("other")));
    }

    // A period without sales is a valid report with no rows. Its total prints as a bare 0, where
    // other whole totals carry ".0", as in 200,000.0.
    void empty_period() {
        test_support::TestEnvironment env;
        const auto report = reports::read_period_report(
            env.db, reports::period_range(reports::Period::Daily, env.clock.now()));
        QVERIFY(report.rows.isEmpty());
        QCOMPARE(reports::period_summary_text(report.total),
                 QStringLiteral("جمع درآمد کل در این بازه: 0 تومان"));
    }

    void period_groups_and_order() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const qint64 upper = env.add_user(QStringLiteral("Admin"), "pw");
        const qint64 persian = env.add_user(QStringLiteral("علی"), "pw");
        const qint64 latin = env.add_user(QStringLiteral("zed"), "pw");
        const qint64 tea = env.add_product(QStringLiteral("چای"), 50000, admin);
        const qint64 cake = env.add_product(QStringLiteral("کیک"), 150000, admin);
        // Another id under a name already in use. The report groups by name, so its sale must be
        // added to the row of the first tea.
        const qint64 other_tea = env.add_product(QStringLiteral("چای"), 60000, admin);
        // admin: tea on three invoices (one of them the other product named tea), cake once.
        add_sale(env.db, admin, kToday, {{tea, 1, 50000}});
        add_sale(env.db, admin, kToday, {{tea, 2, 100000}, {cake, 1, 150000}});
        add_sale(env.db, admin, kToday, {{other_tea, 1, 60000}});
        add_sale(env.db, upper, kToday, {{tea, 1, 50000}});
        add_sale(env.db, persian, kToday, {{tea, 1, 50000}});
        add_sale(env.db, latin, kToday, {{cake, 1, 150000}});
        // Left out: before today, a deleted product's line, a deleted creator's invoice.
        add_sale(env.db, admin, QStringLiteral("2025-10-22 20:29:59"), {{tea, 9, 1}});
        // The product and the user are deleted only after their sales are written, which leaves
        // sales with no name to show. The amounts left out are 1, 4 and 5, so a leak of one would
        // show as 610,001, 610,004 or 610,005 in the total.
        const qint64 gone = env.add_product(QStringLiteral("حذف شده"), 1, admin);
        add_sale(env.db, admin, kToday, {{gone, 4, 4}});
        env.sql(QStringLiteral("DELETE FROM products WHERE id = ?"), {gone});
        const qint64 former = env.add_user(QStringLiteral("former"), "pw");
        add_sale(env.db, former, kToday, {{tea, 5, 5}});
        env.sql(QStringLiteral("DELETE FROM users WHERE id = ?"), {former});

        const auto report = reports::read_period_report(
            env.db, reports::period_range(reports::Period::Daily, env.clock.now()));
        // Names are ordered by code point, so "Admin" precedes "admin" and Persian follows Latin;
        // within a user the larger sales come first. The tea row of admin is 50000 + 100000 +
        // 60000 over quantities 1 + 2 + 1.
        const QList<QStringList> expected = {
            {"Admin", "چای", "1", "50,000.0 تومان", "1"},
            {"admin", "چای", "4", "210,000.0 تومان", "3"},
            {"admin", "کیک", "1", "150,000.0 تومان", "1"},
            {"zed", "کیک", "1", "150,000.0 تومان", "1"},
            {"علی", "چای", "1", "50,000.0 تومان", "1"},
        };
        QCOMPARE(period_table(report), expected);
        QCOMPARE(reports::period_summary_text(report.total),
                 QStringLiteral("جمع درآمد کل در این بازه: 610,000.0 تومان"));
    }

    // Two lines of one invoice fall into two rows, and the total must add both: 150000 + 50000.
    void period_total() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const qint64 cake = env.add_product(QStringLiteral("کیک"), 150000, admin);
        const qint64 tea = env.add_product(QStringLiteral("چای"), 50000, admin);
        add_sale(env.db, admin, kToday, {{cake, 1, 150000}, {tea, 1, 50000}});
        const auto report = reports::read_period_report(
            env.db, reports::period_range(reports::Period::Daily, env.clock.now()));
        QCOMPARE(reports::period_summary_text(report.total),
                 QStringLiteral("جمع درآمد کل در این بازه: 200,000.0 تومان"));
    }

    // A sale at 01:00 local on 2025-10-23 is stored 2025-10-22 21:30:00: it belongs to the 23rd.
    void local_midnight_sale_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("counted");
        // The local day 1404/08/01 begins at stored 2025-10-22 20:30:00, an hour before the sale.
        QTest::newRow("that day (1404/08/01)") << "1404/08/01"
                                               << "1404/08/01" << true;
        // The sale's stored date is this day, 22 October, but the local day has ended by 20:30:00
        // stored. Matching on the stored date would wrongly count it.
        QTest::newRow("the UTC date (1404/07/30)") << "1404/07/30"
                                                   << "1404/07/30" << false;
        // A reversed range is accepted by the parser and simply matches nothing, since no time
        // lies between a later start and an earlier end.
        QTest::newRow("start after end") << "1404/08/02"
                                         << "1404/07/30" << false;
    }
    void local_midnight_sale() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, counted);
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const qint64 tea = env.add_product(QStringLiteral("چای"), 50000, admin);
        add_sale(env.db, admin, QStringLiteral("2025-10-22 21:30:00"), {{tea, 1, 50000}});
        // Must succeed in each of the rows, the reversed one included. The result is in local
        // time; stored_range() turns it into the UTC form the statements compare with.
        const auto range = store::parse_jalali_range(start, end);
        QVERIFY(range);
        const auto period = reports::read_period_report(env.db, reports::stored_range(*range));
        QCOMPARE(period.rows.size(), counted ? 1 : 0);
        const auto users = reports::read_user_sales_report(env.db, reports::stored_range(*range));
        QCOMPARE(users.rows.size(), counted ? 1 : 0);
        // The daily report of that day, run at 01:30 local, counts it too.
        env.clock.set(at(2025, 10, 23, 1, 30));
        // Runs from local midnight to now, which is 20:30:00 to 22:00:00 in the stored form, so
        // the sale at 21:30:00 lies inside. This part does not depend on the row's typed dates.
        const auto daily = reports::period_range(reports::Period::Daily, env.clock.now());
        QCOMPARE(reports::read_period_report(env.db, daily).rows.size(), 1);
        QCOMPARE(reports::read_user_sales_report(env.db, daily).rows.size(), 1);
    }

    void user_sales_rows() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const qint64 sara = env.add_user(QStringLiteral("sara"), "pw");
        const qint64 reza = env.add_user(QStringLiteral("reza"), "pw");
        const qint64 nima = env.add_user(QStringLiteral("nima"), "pw");
        const qint64 tea = env.add_product(QStringLiteral("چای"), 1000, admin);
        const qint64 cake = env.add_product(QStringLiteral("کیک"), 1000, admin);
        // admin: one invoice of 100000 with quantities 1, 2 and 3, one without lines.
        add_sale(env.db, admin, kToday, {{tea, 1, 10000}, {cake, 2, 40000}, {tea, 3, 50000}});
        // With 999999 this invoice would put admin at the top if it were counted. It has no lines,
        // so neither its amount nor the invoice itself may appear.
        add_sale(env.db, admin, kToday, {}, 999999.0);
        // sara: 250001 over two invoices, one line of a product deleted since (items still count).
        const qint64 gone = env.add_product(QStringLiteral("حذف شده"), 1, admin);
        // Two invoices of 125000 and 125001 average 125000.5, exactly halfway between two whole
        // amounts. The pair for reza below averages 125001.5, so the two users show which way a
        // half is rounded.
        add_sale(env.db, sara, kToday, {{tea, 1, 125000}});
        add_sale(env.db, sara, kToday, {{gone, 2, 125001}});
        env.sql(QStringLiteral("DELETE FROM products WHERE id = ?"), {gone});
        // reza: 250003; nima: zero.
        add_sale(env.db, reza, kToday, {{tea, 1, 125001}});
        add_sale(env.db, reza, kToday, {{tea, 1, 125002}});
        // A sale worth nothing is still an invoice with one item, so nima must get a row.
        add_sale(env.db, nima, kToday, {{tea, 1, 0}});
        const auto report = reports::read_user_sales_report(
            env.db, reports::period_range(reports::Period::Daily, env.clock.now()));
        // Users go by falling sales. The averages round a half to the even neighbour: 125001.5
        // becomes 125,002 and 125000.5 becomes 125,000. Rounding halves up would give 125,001 for
        // sara.
        const QList<QStringList> expected = {
            {"reza", "2 فاکتور", "2 قلم", "250,003.0 تومان", "125,002 تومان"},
            {"sara", "2 فاکتور", "3 قلم", "250,001.0 تومان", "125,000 تومان"},
            {"admin", "1 فاکتور", "6 قلم", "100,000.0 تومان", "100,000 تومان"},
            {"nima", "1 فاکتور", "1 قلم", "0 تومان", "0 تومان"},
        };
        QCOMPARE(user_table(report), expected);
        // The summary adds up the rows: 250003 + 250001 + 100000 + 0 in sales, 2 + 2 + 1 + 1
        // invoices and 2 + 3 + 6 + 1 items. The period's name is only text passed in; it selects
        // nothing.
        QCOMPARE(
            reports::user_sales_summary_text(report, reports::period_name(reports::Period::Daily)),
            QStringLiteral("گزارش امروز | جمع درآمد کل: 600,004.0 تومان | تعداد فاکتورها: 6 | "
                           "تعداد آیتم‌ها: 12"));
    }

    void user_sales_without_revenue() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const auto range = reports::period_range(reports::Period::Daily, env.clock.now());
        auto report = reports::read_user_sales_report(env.db, range);
        QVERIFY(report.rows.isEmpty());
        QCOMPARE(
            reports::user_sales_summary_text(report, reports::period_name(reports::Period::Daily)),
            QStringLiteral("در بازه امروز هیچ فروشی ثبت نشده است"));
        // Rows of zero sales alone still give the no-sales line.
        const qint64 tea = env.add_product(QStringLiteral("چای"), 0, admin);
        add_sale(env.db, admin, kToday, {{tea, 2, 0}});
        report = reports::read_user_sales_report(env.db, range);
        QCOMPARE(report.rows.size(), 1);
        // The range is still today's; another name is passed to show that the text takes it from
        // the argument. The row exists, so the choice of this line rests on the revenue and not on
        // the number of rows.
        QCOMPARE(reports::user_sales_summary_text(report,
                                                  reports::period_name(reports::Period::Monthly)),
                 QStringLiteral("در بازه ماه جاری هیچ فروشی ثبت نشده است"));
    }

    void typed_period_names_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("name");
        // Only the dashes become slashes. The month typed as 8 is not padded to 08, so the title
        // repeats what the user wrote.
        QTest::newRow("dashes") << "1404-8-1"
                                << "1404-08-30"
                                << "از 1404/8/1 تا 1404/08/30";
        QTest::newRow("Persian digits") << "۱۴۰۴-۰۸-۰۱"
                                        << "۱۴۰۴/۰۸/۳۰"
                                        << "از ۱۴۰۴/۰۸/۰۱ تا ۱۴۰۴/۰۸/۳۰";
        // The leading blank of the start lands after the word's own blank, which is why two stand
        // in a row in the expected name.
        QTest::newRow("blanks kept") << " 1404/8/1"
                                     << "1404/8/2 "
                                     << "از  1404/8/1 تا 1404/8/2 ";
    }
    void typed_period_names() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, name);
        QCOMPARE(reports::typed_period_name(start, end), name);
    }

    void workbook_cells_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("cell");
        // A cell becomes a 64-bit integer when its text is an optional sign and digits of any of
        // these scripts, with plain blanks allowed around them. Everything else stays text,
        // exactly as given.
        QTest::newRow("digits") << "12" << QVariant(qint64(12));
        // The zeros are lost, as for any number; a text such as a code made of digits alone would
        // be changed in the same way.
        QTest::newRow("leading zeros") << "007" << QVariant(qint64(7));
        QTest::newRow("Persian digits with blanks") << " ۱۲ " << QVariant(qint64(12));
        QTest::newRow("Arabic-Indic digits") << "٣٤" << QVariant(qint64(34));
        QTest::newRow("minus") << "-5" << QVariant(qint64(-5));
        QTest::newRow("plus") << "+3" << QVariant(qint64(3));
        QTest::newRow("money text")
            << "150,000.0 تومان" << QVariant(QStringLiteral("150,000.0 تومان"));
        QTest::newRow("count text") << "3 فاکتور" << QVariant(QStringLiteral("3 فاکتور"));
        QTest::newRow("decimal") << "1.5" << QVariant(QStringLiteral("1.5"));
        QTest::newRow("empty") << "" << QVariant(QString(""));
        // Digits throughout, but beyond 64 bits. Keeping the text preserves each digit where a
        // number would overflow or be rounded.
        QTest::newRow("too large")
            << "99999999999999999999" << QVariant(QStringLiteral("99999999999999999999"));
        QTest::newRow("blanks around a sign") << "  -42  " << QVariant(qint64(-42));
        // From here on, characters that QString::trimmed() would remove as whitespace make the
        // text no number: a tab, a no-break space, a thin space and a line break. Stripping with
        // trimmed() would turn these cells into numbers.
        QTest::newRow("name then a tab") << "12\t" << QVariant(QStringLiteral("12\t"));
        QTest::newRow("tab before") << "\t12" << QVariant(QStringLiteral("\t12"));
        QTest::newRow("no-break space before")
            << QStringLiteral("\u00a042") << QVariant(QStringLiteral("\u00a042"));
        QTest::newRow("thin space after")
            << QStringLiteral("42\u2009") << QVariant(QStringLiteral("42\u2009"));
        QTest::newRow("line break") << "42\n" << QVariant(QStringLiteral("42\n"));
        QTest::newRow("largest") << "9223372036854775807"
                                 << QVariant(qint64(std::numeric_limits<qint64>::max()));
        // The smallest value has a magnitude one above the largest, so reading the digits as a
        // positive number first and negating it afterwards would fail here.
        QTest::newRow("smallest") << "-9223372036854775808"
                                  << QVariant(qint64(std::numeric_limits<qint64>::min()));
        QTest::newRow("one past the largest")
            << "9223372036854775808" << QVariant(QStringLiteral("9223372036854775808"));
        QTest::newRow("one past the smallest")
            << "-9223372036854775809" << QVariant(QStringLiteral("-9223372036854775809"));
    }
    void workbook_cells() {
        QFETCH(QString, text);
        QFETCH(QVariant, cell);
        const QVariant result = reports::workbook_cell(text);
        // The types are compared on their own because variants holding different number types can
        // be equal: an int 12 equals a qint64 12, yet it is not the type expected here.
        QCOMPARE(result.typeId(), cell.typeId());
        QCOMPARE(result, cell);
    }

    // The readers sum by id and join the names afterwards; rows, order, ties and types stay
    // those of grouping every line by the names.
    void readers_match_grouping_by_names_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("more_products");
        // A lower limit that the number of period rows must exceed, so that a thin fixture cannot
        // pass unnoticed.
        QTest::addColumn<int>("least_groups");
        QTest::addColumn<bool>("refunds");
        // Five product names and six users with sales can remain after the deletions, so a period
        // report here has at most 30 rows. More than 20 means that most combinations really occur.
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed << 0 << 20 << false;
        // More groups than the readers' tables first have room for.
        QTest::newRow("hundreds of groups") << 6u << 240 << 300 << false;
        for (quint32 seed : {7u, 8u})
            QTest::newRow(qPrintable(QStringLiteral("refunds %1").arg(seed)))
                << seed << 0 << 20 << true;
    }
    void readers_match_grouping_by_names() {
        QFETCH(quint32, seed);
        QFETCH(int, more_products);
        QFETCH(int, least_groups);
        QFETCH(bool, refunds);
        test_support::TestEnvironment env;
        // Already in the stored form, with the end at the last microsecond of its day. The same
        // two texts are handed to the fixture as sale times, so some invoices lie exactly on
        // either end.
        const reports::StoredRange range{QStringLiteral("2025-10-05 00:00:00"),
                                         QStringLiteral("2025-10-20 23:59:59.999999")};
        add_mixed_sales(env, seed, range.start, range.end, more_products, refunds);
        // The expected rows come from the plain statement on the same database, read after the
        // fixture is committed, so nothing has to be worked out by hand for a seed.
        const QList<QVariantList> period = statement_rows(env, kPeriodByNamesSql, range);
        QVERIFY2(period.size() > least_groups, qPrintable(QString::number(period.size())));
        // Compares whole lists, so a pair of tied rows in the wrong order fails just as a wrong
        // sum does.
        QCOMPARE(period_values(reports::read_period_report(env.db, range)), period);
        const QList<QVariantList> users = statement_rows(env, kUserSalesByNamesSql, range);
        QVERIFY(users.size() > 3);
        QCOMPARE(user_values(reports::read_user_sales_report(env.db, range)), users);
    }

    // Two products of one name on one invoice count that invoice once in their shared row.
    void shared_name_counts_an_invoice_once() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const qint64 tea = env.add_product(QStringLiteral("چای"), 50000, admin);
        const qint64 other_tea = env.add_product(QStringLiteral("چای"), 60000, admin);
        add_sale(env.db, admin, kToday, {{tea, 1, 50000}, {other_tea, 2, 120000}, {tea, 1, 50000}});
        add_sale(env.db, admin, kToday, {{other_tea, 1, 60000}});
        const auto report = reports::read_period_report(
            env.db, reports::period_range(reports::Period::Daily, env.clock.now()));
        // The quantity is 1 + 2 + 1 + 1 and the sales 220000 + 60000. Counting invoices per
        // product and adding the counts would give 1 + 2 = 3, since the first invoice holds both
        // products.
        const QList<QStringList> expected = {{"admin", "چای", "5", "280,000.0 تومان", "2"}};
        QCOMPARE(period_table(report), expected);
    }

    // With ten years of sales every statement must walk the date index, never the whole tables.
    void statements_run_on_indexes_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("server_sql");
        // The number of placeholders in the SQLite statement: two for those with a start and an
        // end, one for the top products, which take a start alone.
        QTest::addColumn<int>("values");
        QTest::newRow("period report")
            << reports::kPeriodReportSql << reports::kPeriodReportServerSql << 2;
        QTest::newRow("per-user report")
            << reports::kUserSalesReportSql << reports::kUserSalesReportServerSql << 2;
        // One text serves both engines here, while the other statements have a form for each.
        QTest::newRow("daily chart") << reports::kDailySalesSql << reports::kDailySalesSql << 2;
        QTest::newRow("top products")
            << reports::kTopProductsSql << reports::kTopProductsServerSql << 1;
    }
    void statements_run_on_indexes() {
        QFETCH(QString, sql);
        QFETCH(QString, server_sql);
        QFETCH(int, values);
        test_support::TestEnvironment env;
        const QString bound = QStringLiteral("2025-10-22 20:30:00");
        if (env.engine() == store::Engine::Postgres) {
            // The tables are empty: the server is told to plan as for tables too large to scan.
            // Its EXPLAIN cannot be prepared, so the bounds are written in.
            store::run_unprepared(env.db, QStringLiteral("SET enable_seqscan = off"));
            // Each question mark is replaced by the quoted bound, which works as long as the
            // statement contains none other than its placeholders.
            QString explained = server_sql;
            explained.replace(QLatin1Char('?'), QLatin1Char('\'') + bound + QLatin1Char('\''));
            QSqlQuery plan(env.db);
            QVERIFY(plan.exec(QStringLiteral("EXPLAIN (COSTS OFF) ") + explained));
            QStringList steps;
            while (plan.next()) steps << plan.value(0).toString();
            const QString text = steps.join(QLatin1Char('\n'));
            QVERIFY2(text.contains(QStringLiteral("idx_invoices_created_date")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("Seq Scan")), qPrintable(text));
            // The daily chart reads invoices alone, so the index on the lines is asked for only
            // where the statement names that table.
            if (server_sql.contains(QStringLiteral("invoice_items"))) {
                QVERIFY2(text.contains(QStringLiteral("idx_invoice_items_invoice_id")),
                         qPrintable(text));
            }
            return;
        }
        QVariantList bounds;
        for (int i = 0; i < values; ++i) bounds << bound;
        // The reports' walks of the lines hand them to visit_rows.
        const reports::RowVisit visit(env.db, [](const reports::VisitedRow&) {});
        // Binds as many values as the statement has placeholders. Explaining still prepares the
        // statement, so the function registered by the visit above must exist by now, though no
        // row is handed to it.
        QSqlQuery plan = env.sql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, bounds);
        QStringList steps;
        while (plan.next()) steps << plan.value(3).toString();
        const QString text = steps.join(QLatin1Char('\n'));
        // The text up to "created_date>" shows a search from the lower bound on. The index's name
        // alone could also stand for a walk through the whole of it.
        QVERIFY2(text.contains(QStringLiteral("INDEX idx_invoices_created_date (created_date>")),
                 qPrintable(text));
        for (const QString& step : steps) {
            // Scans of the materialised intermediate results (c, t) are fine; of tables not.
            QVERIFY2(
                !step.startsWith(QStringLiteral("SCAN ")) || step == u"SCAN c" || step == u"SCAN t",
                qPrintable(text));
            // The walks' order is the index's own: nothing is sorted for it.
            if (!sql.contains(QStringLiteral("GROUP BY"))) {
                // SQLite reports a temporary B-tree when it must sort or group rows itself.
                // Statements that group are let off, as they may need one.
                QVERIFY2(!step.contains(QStringLiteral("TEMP B-TREE")), qPrintable(text));
            }
        }
        if (sql.contains(QStringLiteral("invoice_items"))) {
            QVERIFY2(text.contains(QStringLiteral("idx_invoice_items_invoice_id")),
                     qPrintable(text));
        }
    }

    // Sums of amounts whose total depends on the order they are added in are taken in the
    // order of the invoices' dates, then of their ids, then of the lines' ids, on either engine,
    // however the rows lie in the tables: here the invoices and lines are stored in another
    // order than their ids.
    void sums_follow_date_and_id_order() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const qint64 tea = env.add_product(QStringLiteral("چای"), 1000, admin);
        // By id: the lines' amounts and each invoice's total.
        const QList<QList<double>> lines{{1e15, 0.3}, {0.1, 0.2}, {-1e15, 0.3}};
        const QList<double> totals{0.1, 0.2, 1e15 + 0.3};
        store::Transaction together(env.db);
        // The invoices share one date, so their ids alone decide the order: 1, 2, 3. They are
        // written as 3, 1, 2, so a reader that followed the order of storage would add the totals
        // differently.
        for (const qint64 invoice : {3, 1, 2}) {
            env.sql(
                QStringLiteral("INSERT INTO invoices (id, invoice_number, customer_name, "
                               "customer_phone, total_amount, created_by, created_date) "
                               "VALUES (?, ?, '', '', ?, ?, ?)"),
                {invoice, QStringLiteral("T-%1").arg(invoice), totals[invoice - 1], admin, kToday});
            for (int l = int(lines[invoice - 1].size()) - 1; l >= 0; --l) {
                // Gives invoice 1 the line ids 1 and 2, invoice 2 the ids 3 and 4, and invoice 3
                // the ids 5 and 6. With the inner loop running backwards, the lines are written in
                // the order 6, 5, 2, 1, 4, 3.
                const qint64 id = invoice == 1 ? 1 + l : invoice == 2 ? 3 + l : 5 + l;
                env.sql(
                    QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, "
                                   "quantity, unit_price, total_price) VALUES (?, ?, ?, 1, ?, ?)"),
                    {id, invoice, tea, lines[invoice - 1][l], lines[invoice - 1][l]});
            }
        }
        together.commit();
        // Adds strictly from left to right in plain doubles, which is the result the readers are
        // held to.
        const auto in_order = [](const QList<double>& amounts) {
            double sum = 0;
            for (const double amount : amounts) sum += amount;
            return sum;
        };
        QList<double> line_amounts;
        for (const QList<double>& invoice : lines) line_amounts << invoice;
        QList<double> reversed_lines(line_amounts.rbegin(), line_amounts.rend());
        // The fixture's sums do depend on the order.
        QVERIFY(in_order(line_amounts) != in_order(reversed_lines));
        // The second list is the order of storage. By id the sum ends in .5, in that order in
        // .625.
        QVERIFY(in_order(totals) != in_order({totals[2], totals[0], totals[1]}));

        const auto range = reports::period_range(reports::Period::Daily, env.clock.now());
        const auto period = reports::read_period_report(env.db, range);
        QCOMPARE(period.rows.size(), 1);
        // Compared as cell text, because QCOMPARE takes two doubles as equal within a relative
        // tolerance.
        QCOMPARE(reports::period_cells(period.rows[0])[3],
                 store::group_decimal(in_order(line_amounts)) + QStringLiteral(" تومان"));
        const auto users = reports::read_user_sales_report(env.db, range);
        QCOMPARE(users.rows.size(), 1);
        QCOMPARE(reports::user_sales_cells(users.rows[0])[3],
                 store::group_decimal(in_order(totals)) + QStringLiteral(" تومان"));
        const QList<reports::DayBucket> days = reports::read_daily_sales(env.db, env.clock.now());
        // The last bucket is the day of the clock's now, on which the three invoices were sold.
        QCOMPARE(days.last().amount, in_order(totals));
    }

    // A day whose lines are more than the server hands over at a time (a batch of 20,000):
    // every line is summed once, in id order, also where the day runs from one batch into the
    // next.
    void long_day_is_summed_whole() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const qint64 tea = env.add_product(QStringLiteral("چای"), 1000, admin);
        // Fills two batches of 20,000 and a quarter of a third, so the one day crosses two batch
        // boundaries.
        constexpr int kInvoices = 45000;
        // A list of the numbers 1 to kInvoices, put in front of both inserts so that invoice x and
        // its single line x get the same id.
        const QString numbers =
            QStringLiteral(
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) ")
                .arg(kInvoices);
        // arg() applies to the second literal alone, as the limit in the first is already filled
        // in. The percent sign in "x % 7" is followed by a blank and not a digit, so arg() leaves
        // it as the remainder operator.
        store::run_unprepared(
            env.db, numbers + QStringLiteral("INSERT INTO invoices (id, invoice_number, "
                                             "total_amount, created_by, created_date) SELECT x, "
                                             "'L-' || x, (x % 7) * 0.1, %1, '%2' FROM n")
                                  .arg(admin)
                                  .arg(kToday));
        store::run_unprepared(
            env.db, numbers + QStringLiteral("INSERT INTO invoice_items (id, invoice_id, "
                                             "product_id, quantity, unit_price, total_price) "
                                             "SELECT x, x, %1, 1, (x % 7) * 0.1, (x % 7) * 0.1 "
                                             "FROM n")
                                  .arg(tea));
        // Adds in id order, as the readers must. The amounts repeat 0.1 to 0.6 and 0, which comes
        // to about 13499.8.
        double sum = 0;
        for (int x = 1; x <= kInvoices; ++x) sum += (x % 7) * 0.1;
        const auto range = reports::period_range(reports::Period::Daily, env.clock.now());
        const auto period = reports::read_period_report(env.db, range);
        QCOMPARE(period.rows.size(), 1);
        // With one unit per line, a line lost or read twice at a batch boundary shows here as a
        // difference of one, which is easier to read than a change in the sum.
        QCOMPARE(period.rows[0].quantity, qint64(kInvoices));
        QCOMPARE(period.rows[0].invoice_count, qint64(kInvoices));
        QCOMPARE(period.rows[0].total_sales.toDouble(), sum);
        const auto users = reports::read_user_sales_report(env.db, range);
        QCOMPARE(users.rows.size(), 1);
        QCOMPARE(users.rows[0].invoice_count, qint64(kInvoices));
        QCOMPARE(users.rows[0].total_items, qint64(kInvoices));
        QCOMPARE(users.rows[0].total_sales, sum);
    }

    // A read nobody waits for any more is interrupted inside the engine, not run to its end (the
    // count below would take minutes).
    void background_read_is_stopped() {
        test_support::TestEnvironment env;
        QObject owner;
        std::optional<store::Outcome<qint64>> outcome;
        // Runs on the worker and uses the connection handed to it, not env.db, which belongs to
        // the test's thread.
        const auto endless = [](const QSqlDatabase& db) {
            return store::query_value(
                       db, QStringLiteral(
                               "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                               "SELECT x + 1 FROM n WHERE x < 500000000) SELECT count(*) FROM n"))
                .toLongLong();
        };
        const auto cancel = store::run_in_background<qint64>(
            &owner, env.db, endless, [&](const store::Outcome<qint64>& done) { outcome = done; });
        // Waits until the worker has attached its connection to the handle, so the cancel below
        // has something to act on. The macro keeps processing events while it waits, which the
        // delivery of the outcome needs as well.
        QTRY_VERIFY_WITH_TIMEOUT(cancel->attached(), 10000);
        QVERIFY(!outcome);
        cancel->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
        // A stopped read still reports back, once, with an error and no value. A caller can
        // therefore tell it from a count of zero.
        QVERIFY(!outcome->value);
        QCOMPARE(outcome->error, QStringLiteral("interrupted"));
        // A finished read comes back with its value.
        outcome.reset();
        // The returned handle is dropped at once, and the outcome must still arrive.
        store::run_in_background<qint64>(
            &owner, env.db,
            [](const QSqlDatabase& db) {
                return store::query_value(db, QStringLiteral("SELECT count(*) FROM users"))
                    .toLongLong();
            },
            [&](const store::Outcome<qint64>& done) { outcome = done; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
        // The new environment holds one user, its admin, and this test adds no other.
        QCOMPARE(outcome->value, std::optional<qint64>(1));
    }

    // A cancel that comes after the worker has taken its connection but before its statement
    // has started (a server drops a request that finds nothing running) still stops that
    // statement.
    void cancel_before_the_statement_is_not_lost() {
        test_support::TestEnvironment env;
        QObject owner;
        std::optional<store::Outcome<qint64>> outcome;
        // The two flags pass between the worker and the test's thread, so they are atomic. The
        // worker holds references to them, which means they must outlive its run.
        std::atomic<bool> started = false;
        std::atomic<bool> go_on = false;
        const auto endless = [&](const QSqlDatabase& db) {
            // Tells the test that the worker has its connection, then holds it there by spinning.
            // The statement below cannot start until go_on is set, which keeps open the gap the
            // cancel must fall into.
            started = true;
            while (!go_on) std::this_thread::yield();
            return store::query_value(
                       db, QStringLiteral(
                               "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                               "SELECT x + 1 FROM n WHERE x < 500000000) SELECT count(*) FROM n"))
                .toLongLong();
        };
        const auto cancel = store::run_in_background<qint64>(
            &owner, env.db, endless, [&](const store::Outcome<qint64>& done) { outcome = done; });
        QTRY_VERIFY_WITH_TIMEOUT(started && cancel->attached(), 10000);
        cancel->cancel();
        // A server has taken the request while the connection had nothing running.
        if (env.engine() == store::Engine::Postgres) {
            // Waits until at least one request has gone out while nothing was running. Setting
            // go_on earlier could let that first request meet the running statement, and the case
            // would not be tried.
            QTRY_VERIFY_WITH_TIMEOUT(cancel->server_requests() > 0, 5000);
        }
        go_on = true;
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
        // The statement would take minutes, so an outcome within five seconds without a value
        // means the earlier cancel did reach it.
        QVERIFY(!outcome->value);
        QCOMPARE(outcome->error, store::kInterrupted);
    }

    // The time is appended as Gregorian date and clock time with leading zeros: 5 March 08:04:09
    // becomes 20250305_080409. The 999999 microseconds are cut off, not rounded up to second 10,
    // and the blanks and brackets of the title are kept.
    void file_name() {
        QCOMPARE(reports::report_file_name(QStringLiteral("گزارش_فروش کاربران (بازه زمانی)"),
                                           LocalDateTime::at(QDate(2025, 3, 5), 8, 4, 9, 999999)),
                 QStringLiteral("گزارش_فروش کاربران (بازه زمانی)_20250305_080409"));
    }
};

// Supplies main() with an application object, which the background reads need for delivering their
// outcomes. The include after it brings in the meta-object code, required because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(TestReportRules)
#include "tst_report_rules.moc"
