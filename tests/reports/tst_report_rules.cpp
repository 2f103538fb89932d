// SPDX-License-Identifier: GPL-3.0-or-later
// The report rules on a real database: period bounds, the period report's groups, order and
// total, the per-user report's counted invoices and cell texts, and the workbook cells.
#include "reports/dashboard_figures.h"
#include "reports/period_report.h"
#include "reports/report_periods.h"
#include "reports/report_workbook.h"
#include "reports/sales_records.h"
#include "reports/user_sales_report.h"
#include "store/background_query.h"
#include "store/sql.h"
#include "support/test_environment.h"

#include <QTest>

using store::LocalDateTime;
using test_support::add_sale;

namespace {

LocalDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return LocalDateTime::at(QDate(year, month, day), hour, minute, second);
}

// The fixed clock's day, 2025-10-23 (UTC+3:30): local midnight is stored 2025-10-22 20:30:00.
const QString kToday = QStringLiteral("2025-10-23 08:00:00");

QList<QStringList> period_table(const reports::PeriodReport& report) {
    QList<QStringList> rows;
    for (const reports::PeriodRow& row : report.rows) rows << reports::period_cells(row);
    return rows;
}

QList<QStringList> user_table(const reports::UserSalesReport& report) {
    QList<QStringList> rows;
    for (const reports::UserSalesRow& row : report.rows) rows << reports::user_sales_cells(row);
    return rows;
}

}  // namespace

class TestReportRules : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void period_starts_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        QTest::newRow("daily") << "daily" << QDate(2025, 10, 23) << QDate(2025, 10, 23);
        QTest::newRow("weekly on a Thursday")
            << "weekly" << QDate(2025, 10, 23) << QDate(2025, 10, 20);
        QTest::newRow("weekly on a Monday")
            << "weekly" << QDate(2025, 10, 20) << QDate(2025, 10, 20);
        QTest::newRow("weekly on a Sunday")
            << "weekly" << QDate(2025, 10, 26) << QDate(2025, 10, 20);
        QTest::newRow("monthly") << "monthly" << QDate(2025, 10, 23) << QDate(2025, 10, 1);
        QTest::newRow("monthly on the 1st")
            << "monthly" << QDate(2025, 10, 1) << QDate(2025, 10, 1);
        QTest::newRow("yearly") << "yearly" << QDate(2025, 10, 23) << QDate(2025, 1, 1);
        QTest::newRow("yearly on 1 January") << "yearly" << QDate(2025, 1, 1) << QDate(2025, 1, 1);
        QTest::newRow("30days on 31 March") << "30days" << QDate(2025, 3, 31) << QDate(2025, 3, 1);
        QTest::newRow("unknown is 30days")
            << "fortnight" << QDate(2025, 3, 31) << QDate(2025, 3, 1);
    }
    void period_starts() {
        QFETCH(QString, type);
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        const LocalDateTime now = LocalDateTime::at(today, 15, 30, 45, 120);
        QCOMPARE(reports::period_start(type, now), LocalDateTime::at(start, 0, 0, 0));
        // Both ends are turned into the stored UTC form: 3:30 earlier.
        const reports::StoredRange range = reports::period_range(type, now);
        QCOMPARE(range.start, start.addDays(-1).toString(Qt::ISODate) + " 20:30:00");
        QCOMPARE(range.end, today.toString(Qt::ISODate) + " 12:00:45.000120");
    }

    void report_names() {
        QCOMPARE(reports::get_report_type_name("daily"), QStringLiteral("روزانه"));
        QCOMPARE(reports::get_report_type_name("user_sales_custom"),
                 QStringLiteral("فروش کاربران (بازه زمانی)"));
        QCOMPARE(reports::get_report_type_name("other"), QStringLiteral("نامشخص"));
    }

    void empty_period() {
        test_support::TestEnvironment env;
        const auto report =
            reports::read_period_report(env.db, reports::period_range("daily", env.clock.now()));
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
        const qint64 gone = env.add_product(QStringLiteral("حذف شده"), 1, admin);
        add_sale(env.db, admin, kToday, {{gone, 4, 4}});
        env.sql(QStringLiteral("DELETE FROM products WHERE id = ?"), {gone});
        const qint64 former = env.add_user(QStringLiteral("former"), "pw");
        add_sale(env.db, former, kToday, {{tea, 5, 5}});
        env.sql(QStringLiteral("DELETE FROM users WHERE id = ?"), {former});

        const auto report =
            reports::read_period_report(env.db, reports::period_range("daily", env.clock.now()));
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

    void period_total() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const qint64 cake = env.add_product(QStringLiteral("کیک"), 150000, admin);
        const qint64 tea = env.add_product(QStringLiteral("چای"), 50000, admin);
        add_sale(env.db, admin, kToday, {{cake, 1, 150000}, {tea, 1, 50000}});
        const auto report =
            reports::read_period_report(env.db, reports::period_range("daily", env.clock.now()));
        QCOMPARE(reports::period_summary_text(report.total),
                 QStringLiteral("جمع درآمد کل در این بازه: 200,000.0 تومان"));
    }

    // A sale at 01:00 local on 2025-10-23 is stored 2025-10-22 21:30:00: it belongs to the 23rd.
    void local_midnight_sale_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("counted");
        QTest::newRow("that day (1404/08/01)") << "1404/08/01"
                                               << "1404/08/01" << true;
        QTest::newRow("the UTC date (1404/07/30)") << "1404/07/30"
                                                   << "1404/07/30" << false;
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
        const auto range = store::parse_jalali_range(start, end);
        QVERIFY(range);
        const auto period = reports::read_period_report(env.db, reports::stored_range(*range));
        QCOMPARE(period.rows.size(), counted ? 1 : 0);
        const auto users = reports::read_user_sales_report(env.db, reports::stored_range(*range));
        QCOMPARE(users.rows.size(), counted ? 1 : 0);
        // The daily report of that day, run at 01:30 local, counts it too.
        env.clock.set(at(2025, 10, 23, 1, 30));
        const auto daily = reports::period_range("daily", env.clock.now());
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
        add_sale(env.db, admin, kToday, {}, 999999.0);
        // sara: 250001 over two invoices, one line of a product deleted since (items still count).
        const qint64 gone = env.add_product(QStringLiteral("حذف شده"), 1, admin);
        add_sale(env.db, sara, kToday, {{tea, 1, 125000}});
        add_sale(env.db, sara, kToday, {{gone, 2, 125001}});
        env.sql(QStringLiteral("DELETE FROM products WHERE id = ?"), {gone});
        // reza: 250003; nima: zero.
        add_sale(env.db, reza, kToday, {{tea, 1, 125001}});
        add_sale(env.db, reza, kToday, {{tea, 1, 125002}});
        add_sale(env.db, nima, kToday, {{tea, 1, 0}});
        const auto report = reports::read_user_sales_report(
            env.db, reports::period_range("daily", env.clock.now()));
        const QList<QStringList> expected = {
            {"reza", "2 فاکتور", "2 قلم", "250,003.0 تومان", "125,002 تومان"},
            {"sara", "2 فاکتور", "3 قلم", "250,001.0 تومان", "125,000 تومان"},
            {"admin", "1 فاکتور", "6 قلم", "100,000.0 تومان", "100,000 تومان"},
            {"nima", "1 فاکتور", "1 قلم", "0 تومان", "0 تومان"},
        };
        QCOMPARE(user_table(report), expected);
        QCOMPARE(reports::user_sales_summary_text(report, reports::period_name("daily")),
                 QStringLiteral("گزارش امروز | جمع درآمد کل: 600,004.0 تومان | تعداد فاکتورها: 6 | "
                                "تعداد آیتم‌ها: 12"));
    }

    void user_sales_without_revenue() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        const auto range = reports::period_range("daily", env.clock.now());
        auto report = reports::read_user_sales_report(env.db, range);
        QVERIFY(report.rows.isEmpty());
        QCOMPARE(reports::user_sales_summary_text(report, reports::period_name("daily")),
                 QStringLiteral("در بازه امروز هیچ فروشی ثبت نشده است"));
        // Rows of zero sales alone still give the no-sales line.
        const qint64 tea = env.add_product(QStringLiteral("چای"), 0, admin);
        add_sale(env.db, admin, kToday, {{tea, 2, 0}});
        report = reports::read_user_sales_report(env.db, range);
        QCOMPARE(report.rows.size(), 1);
        QCOMPARE(reports::user_sales_summary_text(report, reports::period_name("monthly")),
                 QStringLiteral("در بازه ماه جاری هیچ فروشی ثبت نشده است"));
    }

    void typed_period_names_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("name");
        QTest::newRow("dashes") << "1404-8-1"
                                << "1404-08-30"
                                << "از 1404/8/1 تا 1404/08/30";
        QTest::newRow("Persian digits") << "۱۴۰۴-۰۸-۰۱"
                                        << "۱۴۰۴/۰۸/۳۰"
                                        << "از ۱۴۰۴/۰۸/۰۱ تا ۱۴۰۴/۰۸/۳۰";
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
        QTest::newRow("digits") << "12" << QVariant(qint64(12));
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
        QTest::newRow("too large")
            << "99999999999999999999" << QVariant(QStringLiteral("99999999999999999999"));
    }
    void workbook_cells() {
        QFETCH(QString, text);
        QFETCH(QVariant, cell);
        const QVariant result = reports::workbook_cell(text);
        QCOMPARE(result.typeId(), cell.typeId());
        QCOMPARE(result, cell);
    }

    // With ten years of sales every statement must walk the date index, never the whole tables.
    void statements_run_on_indexes_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("values");
        QTest::newRow("period report") << reports::kPeriodReportSql << 2;
        QTest::newRow("per-user report") << reports::kUserSalesReportSql << 2;
        QTest::newRow("daily chart") << reports::kDailySalesSql << 8;
        QTest::newRow("top products") << reports::kTopProductsSql << 1;
    }
    void statements_run_on_indexes() {
        QFETCH(QString, sql);
        QFETCH(int, values);
        test_support::TestEnvironment env;
        QVariantList bounds;
        for (int i = 0; i < values; ++i) bounds << QStringLiteral("2025-10-22 20:30:00");
        QSqlQuery plan = env.sql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, bounds);
        QStringList steps;
        while (plan.next()) steps << plan.value(3).toString();
        const QString text = steps.join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QStringLiteral("INDEX idx_invoices_created_date (created_date>")),
                 qPrintable(text));
        for (const QString& step : steps) {
            // Scans of the materialised intermediate results (c, t) are fine; of tables not.
            QVERIFY2(
                !step.startsWith(QStringLiteral("SCAN ")) || step == u"SCAN c" || step == u"SCAN t",
                qPrintable(text));
        }
        if (sql.contains(QStringLiteral("invoice_items"))) {
            QVERIFY2(text.contains(QStringLiteral("idx_invoice_items_invoice_id")),
                     qPrintable(text));
        }
    }

    // A read nobody waits for any more is interrupted inside the engine, not run to its end (the
    // count below would take minutes).
    void background_read_is_stopped() {
        test_support::TestEnvironment env;
        QObject owner;
        std::optional<store::Outcome<qint64>> outcome;
        const auto endless = [](const QSqlDatabase& db) {
            return store::query_value(
                       db, QStringLiteral(
                               "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                               "SELECT x + 1 FROM n WHERE x < 500000000) SELECT count(*) FROM n"))
                .toLongLong();
        };
        const auto cancel = store::run_in_background<qint64>(
            &owner, env.db, endless, [&](const store::Outcome<qint64>& done) { outcome = done; });
        QTest::qWait(200);
        QVERIFY(!outcome);
        cancel->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
        QVERIFY(!outcome->value);
        QCOMPARE(outcome->error, QStringLiteral("interrupted"));
        // A finished read comes back with its value.
        outcome.reset();
        store::run_in_background<qint64>(
            &owner, env.db,
            [](const QSqlDatabase& db) {
                return store::query_value(db, QStringLiteral("SELECT count(*) FROM users"))
                    .toLongLong();
            },
            [&](const store::Outcome<qint64>& done) { outcome = done; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
        QCOMPARE(outcome->value, std::optional<qint64>(1));
    }

    void file_name() {
        QCOMPARE(reports::report_file_name(QStringLiteral("گزارش_فروش کاربران (بازه زمانی)"),
                                           LocalDateTime::at(QDate(2025, 3, 5), 8, 4, 9, 999999)),
                 QStringLiteral("گزارش_فروش کاربران (بازه زمانی)_20250305_080409"));
    }
};

QTEST_MAIN(TestReportRules)
#include "tst_report_rules.moc"
