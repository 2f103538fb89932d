// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard: the seven local-day buckets and their labels, the top products window, the
// charts drawn from them, failures kept to one chart, charts released with the main screen, and
// the report entries of the main screen.
#include "app/dashboard.h"
#include "app/main_menu_page.h"
#include "app_fixture.h"
#include "reports/dashboard_figures.h"
#include "reports/reports_page.h"
#include "reports/sales_records.h"
#include "store/sql.h"
#include "support/test_environment.h"
#include "ui/theme.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <QValueAxis>

using test_support::add_sale;

// The whole program is started here on a file; the start on a server is the start-up's test.
#define SKIP_WHOLE_PROGRAM_ON_A_SERVER()                                  \
    do {                                                                  \
        if (test_support::test_engine() == store::Engine::Postgres)       \
            QSKIP("the whole program is started on a file in this case"); \
    } while (false)
using test_support::SaleLine;

namespace {

// The cast goes to the common base of upright and lying bar series, so one helper serves both
// charts. A chart with no series gives null, and callers use the result without a check.
QAbstractBarSeries* bars_of(QChartView* view) {
    return qobject_cast<QAbstractBarSeries*>(view->chart()->series().value(0));
}

// Reads only the first bar set, in category order, so entry i belongs to entry i of categories().
// The view must hold a chart with a bar series that has at least one set.
QList<double> bar_values(QChartView* view) {
    QList<double> values;
    const QBarSet* set = bars_of(view)->barSets().value(0);
    for (int i = 0; i < set->count(); ++i) values << set->at(i);
    return values;
}

// Skips value axes and takes the first category axis whatever its orientation, so it reads day
// labels and product names alike. Without a category axis the list is empty.
QStringList categories(QChartView* view) {
    for (QAbstractAxis* axis : view->chart()->axes()) {
        if (auto* category = qobject_cast<QBarCategoryAxis*>(axis)) return category->categories();
    }
    return {};
}

// Looks only at direct children of the chart, which are placed in chart coordinates. QGraphicsItem
// is no QObject, hence dynamic_cast. The chart's own title is not among the results:
// empty_database finds none although a title is set.
QList<QGraphicsSimpleTextItem*> value_labels(QChartView* view) {
    QList<QGraphicsSimpleTextItem*> labels;
    for (QGraphicsItem* item : view->chart()->childItems()) {
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) labels << text;
    }
    return labels;
}

// Whether both frames of the dashboard in `area` hold their chart or label.
bool charts_arrived(const QWidget* area) {
    // The frames exist before their content, so finding a frame is not enough: it must have a
    // widget inside. A chart view, an empty-data label or an error label all count, which lets
    // failing and empty charts end the wait too.
    for (const char* frame : {"daily_sales_frame", "top_products_frame"}) {
        const auto* found = area->findChild<QWidget*>(frame);
        if (!found || found->findChildren<QWidget*>().isEmpty()) return false;
    }
    return true;
}

// Whether every background read has ended, waiting up to ten seconds for it.
bool workers_ended() { return QThreadPool::globalInstance()->waitForDone(10000); }

// A dashboard built into a widget of the main screen's size; wait() lets its charts arrive.
struct Dashboard {
    // Pass false to look at the screen before the worker's results are delivered. The environment
    // must outlive this object; tests declare it first, so it is destroyed last.
    explicit Dashboard(test_support::TestEnvironment& env, bool wait_for_charts = true) {
        area.resize(1300, 560);
        app::create_dashboard(&area, env.context());
        area.show();
        if (wait_for_charts) wait();
    }
    // QTRY_VERIFY returns from the enclosing function when it fails, so this must stay void.
    void wait() {
        QTRY_VERIFY_WITH_TIMEOUT(charts_arrived(&area), 10000);
        // One more pass delivers the layout and resize events posted when the charts came in;
        // tests that measure positions need them handled.
        QCoreApplication::processEvents();
    }
    // Null when no chart was made, as after a failed query; top() is also null when there is
    // nothing to rank.
    QChartView* daily() const { return area.findChild<QChartView*>("daily_sales_chart"); }
    QChartView* top() const { return area.findChild<QChartView*>("top_products_chart"); }
    // Held by value, so the end of a Dashboard's scope destroys the box, frames and charts with
    // it; leaving_stops_the_reading relies on this.
    QWidget area;
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestDashboard : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once before the first test, so every widget is built with the program's styles in
    // place.
    void initTestCase() { ui::setup_styles(); }

    void empty_database() {
        test_support::TestEnvironment env;
        Dashboard dashboard(env);
        QVERIFY(dashboard.area.findChild<QGroupBox*>("dashboard_box"));
        QCOMPARE(dashboard.area.findChild<QGroupBox*>("dashboard_box")->title(),
                 QStringLiteral("آمار و نمودارها"));
        QChartView* daily = dashboard.daily();
        QVERIFY(daily);
        // With no sales the daily chart is still drawn, with seven zero bars, while the top
        // products chart gives way to a label.
        QCOMPARE(bar_values(daily), QList<double>(7, 0.0));
        // A zero bar carries no label.
        QVERIFY(value_labels(daily).isEmpty());
        QCOMPARE(daily->chart()->title(), QStringLiteral("7-Day Sales"));
        // Whole-number ticks, none written twice: 0 and 1.
        const auto* amounts =
            qobject_cast<QValueAxis*>(daily->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(amounts);
        QCOMPARE(amounts->min(), 0.0);
        QCOMPARE(amounts->max(), 1.0);
        QCOMPARE(amounts->tickInterval(), 1.0);
        QCOMPARE(amounts->titleText(), QStringLiteral("Amount (T)"));
        QVERIFY(!dashboard.top());
        auto* empty = dashboard.area.findChild<QLabel*>("top_products_empty_label");
        QVERIFY(empty);
        QCOMPARE(empty->text(),
                 QStringLiteral("داده‌ای برای نمایش وجود ندارد"));
    }

    // 2025-10-23 is 1404/08/01 and month 7 has 30 days.
    void day_labels() {
        test_support::TestEnvironment env;
        // Must come before the dashboard is built, because the seven days are counted back from
        // the clock at that time.
        env.clock.set(store::LocalDateTime::at(QDate(2025, 10, 23), 10, 0, 0));
        Dashboard dashboard(env);
        // The window crosses a month end: 10-22 is 07/30 and 10-17 is 07/25. If month 7 were taken
        // to have 31 days, 07/31 would appear and the list would start at 07/26.
        QCOMPARE(categories(dashboard.daily()),
                 (QStringList{"07/25", "07/26", "07/27", "07/28", "07/29", "07/30", "08/01"}));
    }

    // At local 2025-10-23 10:00 (UTC+3:30) the window runs from 2025-10-17 10:00 local, stored
    // 06:30 UTC, to now, stored 06:30 UTC; each invoice lands in the bar of its local date.
    void buckets_by_local_date_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("bucket");  // -1: counted nowhere
        QTest::newRow("09:00 today") << "2025-10-23 05:30:00" << 6;
        // 21:30 plus 3:30 is 01:00 on the 23rd. Grouping by the date in the stored text would put
        // it in bar 5.
        QTest::newRow("01:00 today, stored the day before") << "2025-10-22 21:30:00" << 6;
        QTest::newRow("local midnight today") << "2025-10-22 20:30:00" << 6;
        QTest::newRow("one second before local midnight") << "2025-10-22 20:29:59" << 5;
        // The upper bound is inclusive; the next row, one second later, drops out.
        QTest::newRow("at now") << "2025-10-23 06:30:00" << 6;
        QTest::newRow("after now") << "2025-10-23 06:30:01" << -1;
        QTest::newRow("15:00 six days ago") << "2025-10-17 11:30:00" << 0;
        QTest::newRow("12:00 six days ago, after the start time") << "2025-10-17 08:30:00" << 0;
        // Its local date is that of bar 0, yet it is not counted: the window opens at 10:00 on the
        // first day, not at midnight, so that day is partial.
        QTest::newRow("09:00 six days ago, before the start time") << "2025-10-17 05:30:00" << -1;
        QTest::newRow("at the start bound") << "2025-10-17 06:30:00" << 0;
    }
    void buckets_by_local_date() {
        QFETCH(QString, stored);
        QFETCH(int, bucket);
        test_support::TestEnvironment env;
        const qint64 tea = env.add_product(QStringLiteral("چای"), 1000, env.admin_id());
        add_sale(env.db, env.admin_id(), stored, {{tea, 1, 1000}});
        const store::LocalDateTime now = store::LocalDateTime::at(QDate(2025, 10, 23), 10, 0, 0);
        // Calls the reader directly with a fixed now, with no chart or worker involved.
        const QList<reports::DayBucket> buckets = reports::read_daily_sales(env.db, now);
        QCOMPARE(buckets.size(), 7);
        // Buckets run oldest first, today last.
        QCOMPARE(buckets.first().day, QDate(2025, 10, 17));
        QCOMPARE(buckets.last().day, QDate(2025, 10, 23));
        // Checks all seven, so a sale counted twice or in a neighbouring bar fails too. A bucket
        // of -1 matches no i and expects zeros throughout.
        for (int i = 0; i < 7; ++i) QCOMPARE(buckets[i].amount, i == bucket ? 1000.0 : 0.0);
    }

    void value_labels_above_bars() {
        test_support::TestEnvironment env;
        const qint64 tea = env.add_product(QStringLiteral("چای"), 1000, env.admin_id());
        // 08:00 UTC is 11:30 local on 10-21, four days after 10-17, hence index 4. The two lines
        // add up to 150000.5.
        add_sale(env.db, env.admin_id(), QStringLiteral("2025-10-21 08:00:00"),
                 {{tea, 1, 100000}, {tea, 1, 50000.5}});
        Dashboard dashboard(env);
        QChartView* daily = dashboard.daily();
        QCOMPARE(bar_values(daily), (QList<double>{0, 0, 0, 0, 150000.5, 0, 0}));
        const QList<QGraphicsSimpleTextItem*> labels = value_labels(daily);
        QCOMPARE(labels.size(), 1);
        // The bar keeps the half and the label shows whole units with a thousands separator;
        // rounding the half up would give 150,001.
        QCOMPARE(labels[0]->text(), QStringLiteral("150,000"));
        // Centred on the fifth bar, its bottom edge at the bar's top.
        const QPointF top = daily->chart()->mapToPosition(QPointF(4, 150000.5), bars_of(daily));
        // mapToPosition answers in chart coordinates. The label is a direct child of the chart, so
        // mapping its box to the parent puts both in the same system.
        const QRectF box = labels[0]->mapRectToParent(labels[0]->boundingRect());
        QVERIFY2(qAbs(box.center().x() - top.x()) < 1.0, qPrintable(QString::number(top.x())));
        QVERIFY(qAbs(box.bottom() - top.y()) < 1.0);
        // This bar is the tallest, so the axis must reach beyond 150000.5 to leave room for the
        // label inside the plot.
        QVERIFY(daily->chart()->plotArea().contains(box.center()));
    }

    void top_products() {
        test_support::TestEnvironment env;
        const qint64 admin = env.admin_id();
        QList<qint64> products;
        for (int i = 1; i <= 6; ++i) {
            products << env.add_product(QStringLiteral("محصول %1").arg(i), 1000, admin);
        }
        // Same name as the first product but a different id and price, to show that quantities are
        // added up by name.
        const qint64 twin = env.add_product(QStringLiteral("محصول 1"), 2000, admin);
        // Local midnight 30 days before 2025-10-23 is stored as 2025-09-22 20:30:00.
        const QString window_start = QStringLiteral("2025-09-22 20:30:00");
        // Quantities 10 to 15 for products 1 to 6, all stored at the very first second of the
        // window, which must count.
        for (int i = 0; i < 6; ++i) {
            add_sale(env.db, admin, window_start, {{products[i], 10 + i, 1000}});
        }
        add_sale(env.db, admin, QStringLiteral("2025-10-23 10:00:00"), {{twin, 7, 1000}});
        // One second before the window. If it counted, "محصول 1" would show 117 instead of 17.
        add_sale(env.db, admin, QStringLiteral("2025-09-22 20:29:59"), {{products[0], 100, 1000}});
        Dashboard dashboard(env);
        QChartView* top = dashboard.top();
        QVERIFY(top);
        // Largest first, the lowest bar; "محصول 1" of two products as one; the sixth left out.
        QCOMPARE(categories(top),
                 (QStringList{"محصول 1", "محصول 6", "محصول 5", "محصول 4", "محصول 3"}));
        // Bars measure pieces sold, not money.
        QCOMPARE(bar_values(top), (QList<double>{17, 15, 14, 13, 12}));
        QStringList texts;
        for (QGraphicsSimpleTextItem* label : value_labels(top)) texts << label->text();
        QCOMPARE(texts, (QStringList{"17", "15", "14", "13", "12"}));
        QCOMPARE(top->chart()->title(), QStringLiteral("Top Products (Last 30 Days)"));
        const auto bars = bars_of(top);
        // QColor keeps 16 bits per channel, so an alpha of 0.7 written as an 8-bit number would
        // not compare equal.
        QCOMPARE(bars->barSets()[0]->color(),
                 QColor::fromRgbF(0x2e / 255.0, 0xcc / 255.0, 0x71 / 255.0, 0.7f));
        QVERIFY(!dashboard.area.findChild<QLabel*>("top_products_empty_label"));
    }

    // A failing query ends its own chart only.
    void failure_keeps_the_other_chart_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("daily_fails");
        // The daily figures survive without the products table, since they come from the invoices'
        // total_amount, which the second row removes.
        QTest::newRow("products gone") << "DROP TABLE products" << false;
        QTest::newRow("total_amount gone")
            << "ALTER TABLE invoices DROP COLUMN total_amount" << true;
    }
    void failure_keeps_the_other_chart() {
        QFETCH(QString, damage);
        QFETCH(bool, daily_fails);
        test_support::TestEnvironment env;
        const qint64 tea = env.add_product(QStringLiteral("چای"), 1000, env.admin_id());
        add_sale(env.db, env.admin_id(), QStringLiteral("2025-10-23 10:00:00"), {{tea, 2, 2000}});
        // Done after the sale, which needs the intact tables, and before the dashboard, which
        // starts reading as soon as it is built.
        store::run_unprepared(env.db, damage);
        Dashboard dashboard(env);
        // The error label is named after the chart it stands in for, with "_error_label" added.
        const QString failed = daily_fails ? "daily_sales_chart" : "top_products_chart";
        auto* label = dashboard.area.findChild<QLabel*>(failed + "_error_label");
        QVERIFY(label);
        QVERIFY2(label->text().startsWith(QStringLiteral("خطا در ایجاد نمودار: ")),
                 qPrintable(label->text()));
        // Longer than the bare prefix, so some reason follows it.
        QVERIFY(label->text().size() > QStringLiteral("خطا در ایجاد نمودار: ").size());
        // Together with the next check: exactly one of the two charts is missing, and it is the
        // one whose query was damaged.
        QCOMPARE(dashboard.daily() == nullptr, daily_fails);
        QCOMPARE(dashboard.top() == nullptr, !daily_fails);
    }

    // The main screen does not wait for the figures: the box and its frames stand empty when
    // it is built, and the charts come from the event loop once the worker has read them.
    void charts_come_after_the_screen() {
        test_support::TestEnvironment env;
        const qint64 tea = env.add_product(QStringLiteral("چای"), 1000, env.admin_id());
        add_sale(env.db, env.admin_id(), QStringLiteral("2025-10-23 10:00:00"), {{tea, 2, 2000}});
        Dashboard dashboard(env, false);
        QVERIFY(dashboard.area.findChild<QGroupBox*>("dashboard_box"));
        // Holds however quick the worker is, because its results are delivered through the event
        // loop, which the test has not run yet.
        QVERIFY(!charts_arrived(&dashboard.area));
        dashboard.wait();
        // The last number of a sale line is the line's total, not the price of one piece: two teas
        // at 2000 give 2000, not 4000.
        QCOMPARE(bar_values(dashboard.daily()), (QList<double>{0, 0, 0, 0, 0, 0, 2000}));
        QCOMPARE(categories(dashboard.top()), QStringList{"چای"});
    }

    // Leaving the main screen while the figures are read stops the reading inside the engine
    // (the product names below would take minutes) and shows nothing.
    void leaving_stops_the_reading() {
        test_support::TestEnvironment env;
        const qint64 tea = env.add_product(QStringLiteral("چای"), 1000, env.admin_id());
        add_sale(env.db, env.admin_id(), QStringLiteral("2025-10-23 10:00:00"), {{tea, 2, 2000}});
        test_support::make_name_reads_slow(env.db, QStringLiteral("products"),
                                           QStringLiteral("name"));
        {
            // The inner scope destroys the widget while the worker is still reading.
            Dashboard dashboard(env, false);
            QVERIFY(!charts_arrived(&dashboard.area));
        }
        // The wait is ten seconds against a read of minutes, so success means the query was cut
        // short. It also ends the worker before env, and its database, is destroyed.
        QVERIFY(workers_ended());
        // An interrupted read is no failure to report, so no dialog may appear.
        QVERIFY(env.dialogs.shown().isEmpty());
    }

    // Every visit builds two new charts and the last screen's go with it.
    void charts_released_with_the_main_screen() {
        SKIP_WHOLE_PROGRAM_ON_A_SERVER();
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        // The value is the admin's user id, passed to add_sale as the user; the product sold is
        // the literal 1 below, the first row inserted into products.
        const qint64 tea = store::query_value(app.system.context().db,
                                              "SELECT id FROM users WHERE username = 'admin'")
                               .toLongLong();
        store::run_query(app.system.context().db,
                         "INSERT INTO products (name, price, created_by) VALUES ('چای', 1, 1)");
        add_sale(app.system.context().db, tea, QStringLiteral("2025-10-23 10:00:00"),
                 {{1, 2, 2000}});
        // QPointer turns null when its chart is deleted, so the list shows afterwards which charts
        // still live without keeping them alive.
        QList<QPointer<QChart>> charts;
        for (int visit = 0; visit < 100; ++visit) {
            app.system.show_main_menu();
            // The previous screen's widgets wait for deferred deletion; flushing them first keeps
            // the old chart views out of the count of two.
            test_support::flush_deleted_widgets();
            QTRY_COMPARE_WITH_TIMEOUT(app.system.root()->findChildren<QChartView*>().size(), 2,
                                      10000);
            for (QChartView* view : app.system.root()->findChildren<QChartView*>()) {
                charts << QPointer<QChart>(view->chart());
            }
        }
        QCOMPARE(charts.size(), 200);
        int alive = 0;
        // 100 visits with two charts each give 200 pointers, and only the last visit's pair, 198
        // and 199, may be left.
        for (const QPointer<QChart>& chart : charts) alive += chart ? 1 : 0;
        QCOMPARE(alive, 2);
        QVERIFY(charts[198] && charts[199]);
        // Going to a different screen must release the charts as well, not just a rebuild of the
        // main menu.
        app.system.show_products_page();
        test_support::flush_deleted_widgets();
        QVERIFY(!charts[198] && !charts[199]);
    }

    void report_entries_open_their_screens_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("type");
        QTest::newRow("daily") << "گزارش روزانه"
                               << "daily";
        QTest::newRow("weekly") << "گزارش هفتگی"
                                << "weekly";
        QTest::newRow("monthly") << "گزارش ماهانه"
                                 << "monthly";
        QTest::newRow("yearly") << "گزارش سالانه"
                                << "yearly";
        QTest::newRow("custom") << "گزارش سفارشی"
                                << "custom";
        // The type strings must be names that report_kind_named knows; the test checks this before
        // using the result.
        QTest::newRow("user_sales") << "گزارش فروش به تفکیک کاربر"
                                    << "user_sales";
        QTest::newRow("quick action") << "📊 گزارش امروز"
                                      << "daily";
    }
    void report_entries_open_their_screens() {
        QFETCH(QString, entry);
        QFETCH(QString, type);
        SKIP_WHOLE_PROGRAM_ON_A_SERVER();
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        // An entry may be a button on the screen or an item in the menu bar. The button is tried
        // first, and a null result leads to the menu search.
        if (QPushButton* button = app.button(entry)) {
            button->click();
        } else {
            auto* bar = qobject_cast<QMenuBar*>(app.system.root()->menuWidget());
            QAction* found = nullptr;
            for (QAction* cascade : bar->actions()) {
                // Bar actions without a menu have no items to search. The search goes one level
                // deep, so an entry inside a submenu would not be found.
                if (!cascade->menu()) continue;
                for (QAction* item : cascade->menu()->actions()) {
                    if (item->text() == entry) found = item;
                }
            }
            QVERIFY(found);
            found->trigger();
        }
        // Opening the report replaces the main screen; once its widgets are flushed, the button or
        // action found above must not be touched.
        test_support::flush_deleted_widgets();
        auto* page = qobject_cast<reports::ReportsPage*>(app.screen());
        QVERIFY(page);
        const std::optional<reports::ReportKind> kind = reports::report_kind_named(type);
        QVERIFY(kind);
        QCOMPARE(page->report_kind(), *kind);
        // The way back is checked as well: the button must end on the main menu page.
        app.button(QStringLiteral("بازگشت به منوی اصلی"))->click();
        test_support::flush_deleted_widgets();
        QVERIFY(qobject_cast<app::MainMenuPage*>(app.screen()));
    }

    void user_sales_range_button_opens_the_range_screen() {
        SKIP_WHOLE_PROGRAM_ON_A_SERVER();
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        app.system.show_reports(reports::ReportKind::UserSales);
        test_support::flush_deleted_widgets();
        // The range button turns UserSales into UserSalesCustom on a reports page, so the kind is
        // what tells the two screens apart.
        app.button(QStringLiteral("بازه زمانی"))->click();
        test_support::flush_deleted_widgets();
        auto* page = qobject_cast<reports::ReportsPage*>(app.screen());
        QVERIFY(page);
        QCOMPARE(page->report_kind(), reports::ReportKind::UserSalesCustom);
    }

    void main_screen_screenshot_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1366") << 1366;
        QTest::newRow("1024") << 1024;
    }
    void main_screen_screenshot() {
        QFETCH(int, width);
        SKIP_WHOLE_PROGRAM_ON_A_SERVER();
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QSqlDatabase db = app.system.context().db;
        const char* names[] = {"چای", "قهوه", "کیک شکلاتی", "آب معدنی", "لاته", "اسپرسو"};
        for (const char* name : names) {
            store::run_query(db, "INSERT INTO products (name, price, created_by) VALUES (?, 1, 1)",
                             {QString::fromUtf8(name)});
        }
        // Stored in UTC: 10-22 21:30 is 01:00 local on the 23rd, so that day gets two sales while
        // the 20th and 22nd get none.
        const char* days[] = {"2025-10-17 12:00:00", "2025-10-18 12:00:00", "2025-10-19 12:00:00",
                              "2025-10-21 12:00:00", "2025-10-22 21:30:00", "2025-10-23 09:00:00"};
        for (int i = 0; i < 6; ++i) {
            // Each sale has two different products. For i = 0 that is 3 of product 1 and 2 of
            // product 4; for i = 5, 13 of product 6 and 2 of product 3. The totals come to 5, 7,
            // 9, 11, 13 and 15 pieces, with no ties in the ranking. Ids 1 to 6 are those of the
            // rows just inserted.
            add_sale(db, 1, QString::fromLatin1(days[i]),
                     {{i + 1, 3 + 2 * i, 85000.0 * (i + 2)}, {1 + (i + 3) % 6, 2, 40000}});
        }
        app.system.root()->resize(width, 768);
        app.system.show_main_menu();
        test_support::flush_deleted_widgets();
        app.system.root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.system.root()));
        QTRY_VERIFY_WITH_TIMEOUT(charts_arrived(app.system.root()), 10000);
        QCoreApplication::processEvents();
        const QString path = test_support::save_screenshot(
            app.system.root(), QStringLiteral("main_screen_dashboard_%1").arg(width));
        const QImage shot(path);
        // Also ties image pixels to widget coordinates one to one, which the pixel search below
        // depends on.
        QCOMPARE(shot.width(), width);
        auto* box = app.find<QGroupBox>(QStringLiteral("dashboard_box"));
        QVERIFY(box);
        for (const char* name : {"daily_sales_chart", "top_products_chart"}) {
            auto* view = app.find<QChartView>(QString::fromLatin1(name));
            QVERIFY(view);
            QVERIFY(view->height() > 100);
            const QRect in_box(view->mapTo(box, QPoint(0, 0)), view->size());
            // Catches a chart cut off by its box, above all at the narrower width.
            QVERIFY(box->rect().contains(in_box));
            // A bar colour (blue or green at 0.7 over white) is drawn inside the view.
            const QColor bar = QString::fromLatin1(name).startsWith("daily")
                                   ? QColor(0x70, 0xb6, 0xe6)
                                   : QColor(0x6d, 0xdb, 0x9b);
            // The screenshot is of the root window, so the view's place is taken relative to it.
            const QRect area(view->mapTo(app.system.root(), QPoint(0, 0)), view->size());
            int hits = 0;
            // Steps of two in both directions sample one pixel in four.
            for (int y = area.top(); y < area.bottom(); y += 2) {
                for (int x = area.left(); x < area.right(); x += 2) {
                    const QColor pixel = shot.pixelColor(x, y);
                    // The expected colour is the bar blended with white: for green, red is 0.7 ×
                    // 46 + 0.3 × 255, about 109 or 0x6d. Each channel may differ by up to 11.
                    if (qAbs(pixel.red() - bar.red()) < 12 &&
                        qAbs(pixel.green() - bar.green()) < 12 &&
                        qAbs(pixel.blue() - bar.blue()) < 12) {
                        ++hits;
                    }
                }
            }
            // More than 50 hits at one pixel in four stands for roughly 200 pixels of bar, so a
            // few stray pixels do not pass.
            QVERIFY2(hits > 50, name);
        }
    }
};

// Supplies the main function with the application object that widgets need. The moc include after
// it has to stay, as the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
