// SPDX-License-Identifier: GPL-3.0-or-later
// The report screen driven as a user drives it: each filter variant, the runs and their one
// summary line, refused date ranges, and the workbook of the table read back cell by cell.
#include "reports/held_lock.h"
#include "reports/report_table_model.h"
#include "reports/reports_page.h"
#include "reports/sales_records.h"
#include "support/test_environment.h"
#include "support/widget_driving.h"
#include "ui/bidi_text.h"
#include "ui/theme.h"
#include "workbook/sheet_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <algorithm>

using test_support::add_sale;
using test_support::HeldLock;
using Kind = test_support::ScriptedDialogs::Kind;
using reports::ReportKind;

namespace {

// The refusal tests compare this text as a whole, so any change to the message on the screen has
// to be made here too.
const QString kFormatError =
    QStringLiteral("فرمت تاریخ شمسی صحیح نیست. لطفاً از فرمت YYYY/MM/DD استفاده کنید.");
// This day is 1404/08/01 in the Persian calendar, which is why the tests type that date to find
// these sales and 1404/07/30 to miss them.
const QString kToday = QStringLiteral("2025-10-23 08:00:00");

// Holds one report screen together with the environment it runs in. A test adds its sales, calls
// open(), and then works through the widgets; the helpers below dereference `page`, so they need
// open() first. Sales added before open() are there for the run that the named periods start at
// opening.
struct PageFixture {
    explicit PageFixture(reports::ReportKind kind) : kind(kind) {}

    // Sales of today: admin 150000 + 50000 on two invoices, sara 80000.
    void add_sales() {
        const qint64 admin = env.admin_id();
        const qint64 sara = env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        // Cake is added before tea, and some tests rely on it: they name the products by the
        // literal ids 1 for cake and 2 for tea when they add further sales.
        const qint64 cake = env.add_product(QStringLiteral("کیک شکلاتی"), 150000, admin);
        const qint64 tea = env.add_product(QStringLiteral("چای"), 25000, admin);
        add_sale(env.db, admin, kToday, {{cake, 1, 150000}});
        // The three values are product, quantity and line total, not unit price: two teas for
        // 50000 in all appear in the report as "2" and "50,000.0 تومان".
        add_sale(env.db, admin, kToday, {{tea, 2, 50000}});
        // The total differs from the product's price of 150000 on purpose of the sums: the reports
        // are expected to add up what the line stores, so sara's row shows 80,000.
        add_sale(env.db, sara, kToday, {{cake, 1, 80000}});
    }

    // Shows the screen and, unless told not to, waits for the run it starts at opening.
    reports::ReportsPage* open(bool wait_for_run = true) {
        page = new reports::ReportsPage(env.context(), kind);
        // The main window takes ownership of its central widget, so the fixture has no destructor
        // for the page. A test may still delete the page itself, since a widget leaves its parent
        // when destroyed.
        env.main_window().setCentralWidget(page);
        env.main_window().show();
        // Passing false hands the page back while its run is still reading, for tests that look at
        // the busy state or hold the database locked.
        if (wait_for_run) wait();
        return page;
    }

    // Reports are read in the background: waits until the screen shows the outcome.
    void wait() const {
        // The macro keeps the event loop turning while it polls, so the outcome of the background
        // run can reach the page. On a timeout it marks the test as failed and returns from wait()
        // only; the calling test goes on to its next line.
        QTRY_VERIFY_WITH_TIMEOUT(!page->running(), 10000);
        QCoreApplication::processEvents();
    }

    // Gives null when the screen has no such button, which the variant tests use to check that a
    // filter is absent.
    QPushButton* button(const QString& text) const { return ui::find_button(page, text); }
    // Presses and then waits for the run to end. A test that wants to see the screen during the
    // run must call button(text)->click() instead.
    void click(const QString& text) const {
        test_support::button(page, text)->click();
        wait();
    }
    // Null on the screens that have no date entries, so type_range() may be called for the two
    // range kinds only.
    QLineEdit* entry(const char* name) const { return page->findChild<QLineEdit*>(name); }
    // Fills the entries without starting a run; the filter button or the Enter key has to follow.
    void type_range(const QString& start, const QString& end) const {
        entry("start_date_entry")->setText(start);
        entry("end_date_entry")->setText(end);
    }

    // The summary lines on show (at most one is allowed).
    QStringList summaries() const {
        QStringList texts;
        // Looks at all labels of that name instead of the first one, so a line left over from an
        // earlier run would show up as a second entry. Hidden labels are skipped, which also means
        // that the window must be on show.
        for (QLabel* label : page->findChildren<QLabel*>("summary_label")) {
            if (label->isVisible()) texts << label->text();
        }
        return texts;
    }
    // These are the cells as made, without the direction marks that the view adds to figures. The
    // result is a reference into the page's table, so a test that compares across two runs has to
    // take a copy first.
    const QList<QStringList>& rows() const { return page->table().rows(); }
    QStringList column(int index) const {
        QStringList cells;
        // value() yields an empty string for a row that is too short, where operator[] would stop
        // the program, so a wrong layout ends in an ordinary failed comparison.
        for (const QStringList& row : rows()) cells << row.value(index);
        return cells;
    }

    reports::ReportKind kind;
    test_support::TestEnvironment env;
    // Null until open(). It is not reset when a test deletes the page, so nothing may go through
    // it after that.
    reports::ReportsPage* page = nullptr;
};

// Makes every read of a user's name take minutes: a run that meets a user keeps reading until
// stopped, while a run over a range without sales ends at once.
void make_user_names_slow(test_support::TestEnvironment& env) {
    // The sale must lie inside the range of the run that is to be slow and outside the range of
    // the run that is to be quick, because the delay comes from reading the user's name.
    test_support::make_name_reads_slow(env.db, QStringLiteral("users"), QStringLiteral("username"));
}

// Whether every report worker has ended, waiting up to ten seconds for it.
bool workers_ended() { return QThreadPool::globalInstance()->waitForDone(10000); }

// An invoice of one tea by admin, stored at `created_date`.
void add_tea_sale(test_support::TestEnvironment& env, const QString& created_date) {
    // Adds a new product at each call, so a second call in the same test would give two products
    // of the same name.
    const qint64 tea = env.add_product(QStringLiteral("چای"), 1000, env.admin_id());
    add_sale(env.db, env.admin_id(), created_date, {{tea, 1, 1000}});
}

}  // namespace

// Qt Test calls the private slots as test cases, and a slot ending in _data supplies the rows for
// the slot of the same name without it. The cases build their own PageFixture, so sales and
// dialogs of one do not reach another.
class TestReportsPage : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { ui::setup_styles(); }
    // Each case leaves no run reading behind, so the next one counts its own workers.
    void cleanup() {
        // Runs after the test function has returned. Widgets waiting for deletion go first,
        // because closing a page is what stops its run; waiting for the workers before that could
        // use up the ten seconds on a slow read.
        test_support::flush_deleted_widgets();
        QVERIFY(workers_ended());
    }

    // Every type at both window widths: its title, its filter variant, its table layout and,
    // for the named periods, the run at opening; the picture is saved and checked.
    void screen_variants_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("width");
        // Seven types at two widths make fourteen rows, named like "daily_1366" and
        // "user_sales_custom_1024".
        for (const char* type : {"daily", "weekly", "monthly", "yearly", "custom", "user_sales",
                                 "user_sales_custom"}) {
            for (int width : {1366, 1024}) {
                QTest::addRow("%s_%d", type, width) << QString::fromLatin1(type) << width;
            }
        }
    }
    void screen_variants() {
        QFETCH(QString, type);
        QFETCH(int, width);
        const std::optional<reports::ReportKind> kind = reports::report_kind_named(type);
        QVERIFY(kind);
        PageFixture f(*kind);
        f.add_sales();
        f.env.main_window().resize(width, 768);
        f.open();
        // The two flags overlap: "custom" is a range, "user_sales" is per user, and
        // "user_sales_custom" is both. With neither set, the type is one of the four named
        // periods.
        const bool range = type.endsWith(u"custom");
        const bool per_user = type.startsWith(u"user");
        // The range and per-user screens show nothing at opening, so they need one run here before
        // the checks below can expect rows and a summary. The named periods have already run
        // inside open().
        if (range) {
            f.type_range(QStringLiteral("1404/08/01"), QStringLiteral("1404/08/01"));
            f.click(QStringLiteral("اعمال فیلتر"));
        } else if (per_user) {
            f.click(QStringLiteral("امروز"));
        }
        QCoreApplication::processEvents();

        auto* title = f.page->findChild<QLabel*>("title_label");
        QCOMPARE(title->text(), QStringLiteral("گزارش ") + reports::get_report_type_name(*kind));
        // A label narrower than its size hint would cut its text, which is most likely at the
        // width of 1024.
        QVERIFY(title->width() >= title->sizeHint().width());
        QCOMPARE(f.page->findChild<QGroupBox*>("filters_box")->title(), QStringLiteral("فیلترها"));
        // The three filter variants are told apart by what they hold: date entries for a range, a
        // single show button for a named period, and period buttons including "بازه زمانی" for the
        // sales per user.
        QCOMPARE(f.entry("start_date_entry") != nullptr, range);
        QCOMPARE(f.button(QStringLiteral("نمایش گزارش")) != nullptr, !range && !per_user);
        QCOMPARE(f.button(QStringLiteral("بازه زمانی")) != nullptr, per_user && !range);
        QCOMPARE(f.summaries().size(), 1);
        // The per-user reports have one row per user, here admin and sara. The others have one per
        // user and product: admin with cake, admin with tea, and sara with cake.
        QCOMPARE(f.rows().size(), per_user ? 2 : 3);

        auto* table = f.page->findChild<QTableView*>("report_tree");
        const QHeaderView* header = table->horizontalHeader();
        QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("کاربر"));
        // The first column at the left end, the last at the right, the scroll bar at the left.
        QVERIFY(header->sectionViewportPosition(0) < header->sectionViewportPosition(4));
        QVERIFY(table->verticalScrollBar()->isVisible());
        QVERIFY(table->verticalScrollBar()->x() < table->viewport()->x());
        // The whole table must lie within the page; a filter row that pushed it out would fail
        // here.
        QVERIFY(f.page->rect().contains(QRect(table->mapTo(f.page, QPoint(0, 0)), table->size())));

        const QImage shot(test_support::save_screenshot(
            &f.env.main_window(), QStringLiteral("report_%1_%2").arg(type).arg(width)));
        // A layout whose minimum width exceeds the requested one would widen the window, and the
        // picture with it, so this also shows that the screen fits into 1024.
        QCOMPARE(shot.width(), width);
        // The summary line lies inside the window, below the export button.
        auto* summary = f.page->findChild<QLabel*>("summary_label");
        // Mapped to the main window and not to the page, because the picture is of the main window
        // and the box is used below as pixel coordinates in it.
        const QRect summary_box(summary->mapTo(&f.env.main_window(), QPoint(0, 0)),
                                summary->size());
        QVERIFY(shot.rect().contains(summary_box));
        QVERIFY(summary->mapTo(f.page, QPoint(0, 0)).y() >
                f.button(QStringLiteral("📊 خروجی Excel"))->mapTo(f.page, QPoint(0, 0)).y());
        // Its text is drawn: dark pixels inside the label.
        int dark = 0;
        // The box was checked to lie inside the picture above, so pixel() stays in range. Gray
        // runs from 0 to 255; below 100 counts as text, and more than 50 such pixels rule out an
        // empty or clipped label.
        for (int y = summary_box.top(); y < summary_box.bottom(); ++y) {
            for (int x = summary_box.left(); x < summary_box.right(); ++x) {
                if (qGray(shot.pixel(x, y)) < 100) ++dark;
            }
        }
        QVERIFY(dark > 50);
    }

    void named_period_runs_at_opening_and_again() {
        PageFixture f(ReportKind::Daily);
        f.add_sales();
        f.open();
        // The user comes before the revenue in the order of rows: sara's 80,000 stands after
        // admin's 50,000, while admin's own rows run from the larger to the smaller.
        const QList<QStringList> expected = {
            {"admin", "کیک شکلاتی", "1", "150,000.0 تومان", "1"},
            {"admin", "چای", "2", "50,000.0 تومان", "1"},
            {"sara", "کیک شکلاتی", "1", "80,000.0 تومان", "1"},
        };
        QCOMPARE(f.rows(), expected);
        QCOMPARE(f.summaries(), QStringList{"جمع درآمد کل در این بازه: 280,000.0 تومان"});
        auto* summary = f.page->findChild<QLabel*>("summary_label");
        QVERIFY(summary->font().bold());
        // A sale after the first run shows with the next press; still one summary line.
        add_sale(f.env.db, f.env.admin_id(), QStringLiteral("2025-10-23 11:00:00"),
                 {{2, 1, 25000}});
        // Pressed twice so that a summary added by each run, instead of replaced, would be caught.
        f.click(QStringLiteral("نمایش گزارش"));
        f.click(QStringLiteral("نمایش گزارش"));
        // The earlier 280,000 and the new 25,000 make 305,000.
        QCOMPARE(f.summaries(), QStringList{"جمع درآمد کل در این بازه: 305,000.0 تومان"});
        // The new sale of product 2 joins the existing tea row instead of making another: quantity
        // 2 + 1, revenue 50,000 + 25,000, and a second invoice.
        QCOMPARE(f.rows()[1], (QStringList{"admin", "چای", "3", "75,000.0 تومان", "2"}));
    }

    void custom_waits_for_its_button() {
        PageFixture f(ReportKind::Custom);
        f.add_sales();
        f.open();
        // Both entries start out with the current day of the test environment, so pressing the
        // button untouched reports today's three sales.
        QCOMPARE(f.entry("start_date_entry")->text(), QStringLiteral("1404/08/01"));
        QCOMPARE(f.entry("end_date_entry")->text(), QStringLiteral("1404/08/01"));
        QVERIFY(f.rows().isEmpty());
        QVERIFY(f.summaries().isEmpty());
        f.click(QStringLiteral("اعمال فیلتر"));
        QCOMPARE(f.rows().size(), 3);
        QCOMPARE(f.summaries().size(), 1);
    }

    void dates_read_from_the_left_while_typed_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        for (const char* entry : {"start_date_entry", "end_date_entry"}) {
            QTest::addRow("%s, Persian digits and dashes", entry)
                << entry << QStringLiteral("۱۴۰۵-۹-۱");
            QTest::addRow("%s, Persian digits and slashes", entry)
                << entry << QStringLiteral("۱۴۰۵/۰۹/۰۱");
            QTest::addRow("%s, Latin digits and dashes", entry) << entry << "1405-9-1";
            // Half typed: the separator just typed stands after the year, not before it.
            QTest::addRow("%s, year and dash typed", entry) << entry << QStringLiteral("۱۴۰۵-");
            QTest::addRow("%s, year, month and dash typed", entry)
                << entry << QStringLiteral("۱۴۰۵-۹-");
        }
    }
    void dates_read_from_the_left_while_typed() {
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        PageFixture f(ReportKind::Custom);
        f.open();
        QLineEdit* date = f.entry(qPrintable(entry));
        test_support::type_into(date, typed);
        // The entry keeps the text exactly as typed, Persian digits and dashes included;
        // conversion is left to the run.
        QCOMPARE(date->text(), typed);
        // Each character stands right of the one typed before it: the cursor moves rightwards.
        QList<int> places;
        // Runs up to and including size(), the place after the last character, so eight characters
        // such as "1405-9-1" give nine places to compare.
        for (int position = 0; position <= typed.size(); ++position) {
            date->setCursorPosition(position);
            places << date->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        }
        for (int i = 1; i < places.size(); ++i) {
            // The lambda is called on the spot to list all the places in the message, so that a
            // failure shows where the cursor turned back.
            QVERIFY2(places[i] > places[i - 1],
                     qPrintable(QStringLiteral("cursor places %1").arg([&] {
                         QStringList texts;
                         for (int x : places) texts << QString::number(x);
                         return texts.join(QLatin1Char(' '));
                     }())));
        }
    }

    void custom_ranges_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("rows");  // -1: refused
        QTest::newRow("one date") << "1404/08/01"
                                  << "1404/08/01" << 3;
        // Blanks around the parts, Persian digits and one-digit months and days are all accepted,
        // and the two entries may differ in style.
        QTest::newRow("dashes, Persian digits and blanks") << " ۱۴۰۴ - ۸ - ۱ "
                                                           << "1404-8-1" << 3;
        // A reversed range is well formed, so it is not refused: it runs and finds nothing.
        QTest::newRow("start after end") << "1404/08/02"
                                         << "1404/08/01" << 0;
        // Tests the edge of the range: 1404/07/30 is the last day of its month and the day before
        // the sales.
        QTest::newRow("the day before") << "1404/07/30"
                                        << "1404/07/30" << 0;
        QTest::newRow("month 13") << "1404/13/01"
                                  << "1404/08/01" << -1;
        QTest::newRow("two parts") << "1404/08/01"
                                   << "1404/08" << -1;
    }
    void custom_ranges() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, rows);
        PageFixture f(ReportKind::Custom);
        f.add_sales();
        f.open();
        f.click(QStringLiteral("اعمال فیلتر"));  // an earlier result, which a refusal clears
        QCOMPARE(f.rows().size(), 3);
        // Starts the list of dialogs afresh, so that the counts below belong to the typed range
        // alone.
        f.env.dialogs.clear();
        f.type_range(start, end);
        QTest::keyClick(f.entry("end_date_entry"), Qt::Key_Return);  // Enter runs it too
        f.wait();
        // A refusal must give exactly one error and clear the earlier three rows and their
        // summary. The per-user range screen differs here: it keeps its earlier result.
        if (rows < 0) {
            QCOMPARE(f.env.dialogs.shown().size(), 1);
            QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
            QCOMPARE(f.env.dialogs.last().title, QStringLiteral("خطا"));
            QCOMPARE(f.env.dialogs.last().text, kFormatError);
            QVERIFY(f.rows().isEmpty());
            QVERIFY(f.summaries().isEmpty());
        } else {
            QVERIFY(f.env.dialogs.shown().isEmpty());
            QCOMPARE(f.rows().size(), rows);
            // An empty total is written as a plain "0", whereas a sum of sales carries one
            // decimal, as in "280,000.0".
            QCOMPARE(f.summaries(),
                     QStringList{rows == 0 ? "جمع درآمد کل در این بازه: 0 تومان"
                                           : "جمع درآمد کل در این بازه: 280,000.0 تومان"});
        }
    }

    void user_sales_periods() {
        PageFixture f(ReportKind::UserSales);
        f.open();
        QVERIFY(f.rows().isEmpty());
        QVERIFY(f.summaries().isEmpty());
        // Six buttons from right to left.
        QStringList order;
        QList<QPushButton*> buttons =
            f.page->findChild<QGroupBox*>("filters_box")->findChildren<QPushButton*>();
        // findChildren() returns the buttons in the order of the object tree, which says nothing
        // about the screen. Sorting by falling x in page coordinates gives the order in which a
        // reader from the right meets them.
        std::sort(buttons.begin(), buttons.end(), [&](QPushButton* a, QPushButton* b) {
            return a->mapTo(f.page, QPoint(0, 0)).x() > b->mapTo(f.page, QPoint(0, 0)).x();
        });
        for (QPushButton* button : buttons) order << button->text();
        QCOMPARE(order,
                 (QStringList{"امروز", "هفتگی", "ماهانه", "سالانه", "۳۰ روز اخیر", "بازه زمانی"}));

        // No sale exists yet. The two presses must still leave a single line, the one that says
        // so.
        f.click(QStringLiteral("امروز"));
        f.click(QStringLiteral("امروز"));
        QCOMPARE(f.summaries(), QStringList{"در بازه امروز هیچ فروشی ثبت نشده است"});
        auto* summary = f.page->findChild<QLabel*>("summary_label");
        QVERIFY(summary->font().bold());
        QCOMPARE(summary->palette().color(QPalette::WindowText), QColor(ui::colors::kDarkSlate));
        f.add_sales();
        // One sale of last month counts in 30 days only.
        add_sale(f.env.db, f.env.admin_id(), QStringLiteral("2025-09-25 08:00:00"), {{1, 1, 1000}});
        // The extra sale of 2025-09-25 is 1404/07/03, in the month before, so it is left out here.
        // What remains is three invoices with 1 + 2 + 1 = 4 items.
        f.click(QStringLiteral("ماهانه"));
        QCOMPARE(f.summaries(),
                 QStringList{"گزارش ماه جاری | جمع درآمد کل: 280,000.0 تومان | "
                             "تعداد فاکتورها: 3 | تعداد آیتم‌ها: 4"});
        // The last column is the revenue divided by the invoices: admin's 200,000 over 2 gives
        // 100,000.
        QCOMPARE(f.rows(), (QList<QStringList>{
                               {"admin", "2 فاکتور", "3 قلم", "200,000.0 تومان", "100,000 تومان"},
                               {"sara", "1 فاکتور", "1 قلم", "80,000.0 تومان", "80,000 تومان"}}));
        // The sale of 2025-09-25 lies 28 days back and now counts, which raises admin from two
        // invoices to three.
        f.click(QStringLiteral("۳۰ روز اخیر"));
        QCOMPARE(f.column(1), (QStringList{"3 فاکتور", "1 فاکتور"}));
        QVERIFY(f.summaries().value(0).startsWith(QStringLiteral("گزارش ۳۰ روز اخیر | ")));
        f.page->generate_user_sales_report();  // no period: 30 days
        f.wait();
        QCOMPARE(f.column(1), (QStringList{"3 فاکتور", "1 فاکتور"}));
    }

    void user_sales_typed_range() {
        PageFixture f(ReportKind::UserSalesCustom);
        f.add_sales();
        f.open();
        QVERIFY(f.summaries().isEmpty());
        f.type_range(QStringLiteral("1404-8-1"), QStringLiteral("۱۴۰۴/۰۸/۳۰"));
        f.click(QStringLiteral("اعمال فیلتر"));
        const QStringList earlier = f.summaries();
        // The summary repeats the dates as typed, with slashes in place of dashes: "1404-8-1"
        // becomes "1404/8/1", without added zeros, and the Persian digits of the end date stay
        // Persian.
        QCOMPARE(
            earlier,
            QStringList{
                "گزارش از 1404/8/1 تا ۱۴۰۴/۰۸/۳۰ | جمع درآمد کل: 280,000.0 "
                "تومان | تعداد فاکتورها: 3 | تعداد آیتم‌ها: 4"});
        // A copy, since rows() refers to the live table and would otherwise be compared with
        // itself.
        const QList<QStringList> rows = f.rows();
        // Both refusals leave the earlier rows and summary in place on this screen. The dialogs
        // are cleared in every turn so that one error is expected each time.
        for (const QString& refused : {QStringLiteral("1404/13/01"), QStringLiteral("1404/08")}) {
            f.env.dialogs.clear();
            f.type_range(refused, QStringLiteral("1404/08/30"));
            f.click(QStringLiteral("اعمال فیلتر"));
            QCOMPARE(f.env.dialogs.texts(Kind::Error), QStringList{kFormatError});
            QCOMPARE(f.summaries(), earlier);
            QCOMPARE(f.rows(), rows);
        }
        // A valid range without sales does replace the earlier result: the table empties and the
        // summary names the range.
        f.type_range(QStringLiteral("1404/07/01"), QStringLiteral("1404/07/30"));
        f.click(QStringLiteral("اعمال فیلتر"));
        QVERIFY(f.rows().isEmpty());
        QCOMPARE(f.summaries(),
                 QStringList{"در بازه از 1404/07/01 تا 1404/07/30 هیچ فروشی ثبت نشده است"});
    }

    void export_reads_back() {
        PageFixture f(ReportKind::Daily);
        f.add_sales();
        // Renamed before the screen opens, because the run at opening reads the names.
        f.env.sql(QStringLiteral("UPDATE products SET name = '0042' WHERE name = 'چای'"));
        f.open();
        const QString path = f.env.temp_path(QStringLiteral("report.xlsx"));
        // The answer is queued before the press, since the save dialog is asked for during the
        // click.
        f.env.dialogs.queue_path(path);
        f.click(QStringLiteral("📊 خروجی Excel"));
        const auto& shown = f.env.dialogs.shown();
        // The request for a path comes first and the success message second.
        QCOMPARE(shown.size(), 2);
        const ui::SaveFileRequest& request = shown[0].save_request;
        QCOMPARE(shown[0].kind, Kind::SaveFile);
        QCOMPARE(request.title, QStringLiteral("ذخیره فایل Excel"));
        // The name is made of the report's name and the time of the test environment, 2025-10-23
        // 15:30:45. It has no extension; that is given separately as the default suffix.
        QCOMPARE(request.suggested_name, QStringLiteral("گزارش_روزانه_20251023_153045"));
        QCOMPARE(request.default_suffix, QStringLiteral("xlsx"));
        QCOMPARE(request.filters.size(), 2);
        QCOMPARE(request.filters[0].name, QStringLiteral("Excel files"));
        QCOMPARE(request.filters[0].patterns, QStringLiteral("*.xlsx"));
        QCOMPARE(request.filters[1].patterns, QStringLiteral("*.*"));
        QCOMPARE(shown[1].kind, Kind::Information);
        QCOMPARE(shown[1].title, QStringLiteral("موفقیت"));
        // The path is wrapped as left-to-right text because it stands in a Persian message, where
        // its parts could otherwise change places.
        QCOMPARE(shown[1].text,
                 QStringLiteral("فایل Excel با موفقیت ذخیره شد:\n") + ui::left_to_right(path));

        const workbook::SheetReader sheet(path);
        QCOMPARE(sheet.sheet_title(), QStringLiteral("گزارش"));
        // One row of headings and the three rows of the report.
        QCOMPARE(sheet.row_count(), 4);
        const QStringList headings = {"کاربر", "محصول", "تعداد فروش", "جمع فروش", "تعداد فاکتور"};
        const workbook::Row first = sheet.row(0);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(first[i].kind, workbook::Cell::Kind::Text);
            QCOMPARE(first[i].text, headings[i]);
        }
        // Sheet row 0 holds the headings, so sheet row r belongs to table row r - 1. Quantity and
        // invoice count are written as numbers, while the revenue stays text because its cell
        // includes the currency word.
        for (int r = 1; r < 4; ++r) {
            const workbook::Row row = sheet.row(r);
            const QStringList& shown_row = f.rows()[r - 1];
            QCOMPARE(row[0].kind, workbook::Cell::Kind::Text);
            QCOMPARE(row[0].text, shown_row[0]);
            QCOMPARE(row[2].kind, workbook::Cell::Kind::Number);
            QCOMPARE(row[2].number, shown_row[2].toDouble());
            QCOMPARE(row[3].kind, workbook::Cell::Kind::Text);
            QCOMPARE(row[3].text, shown_row[3]);
            QCOMPARE(row[4].kind, workbook::Cell::Kind::Number);
            // None of the three rows combines two invoices, so this column is 1 throughout.
            QCOMPARE(row[4].number, 1.0);
        }
        // A product named only by digits becomes a number, its leading zeros dropped.
        const workbook::Row digits = sheet.row(2);
        QCOMPARE(digits[1].kind, workbook::Cell::Kind::Number);
        QCOMPARE(digits[1].number, 42.0);
        QCOMPARE(sheet.row(1)[3].text, QStringLiteral("150,000.0 تومان"));
    }

    void export_before_any_run_and_cancelled() {
        PageFixture f(ReportKind::UserSalesCustom);
        f.open();
        // An empty answer stands for a cancelled save dialog. The save request is then the one
        // dialog shown: neither success nor error follows.
        f.env.dialogs.queue_path(std::nullopt);
        f.click(QStringLiteral("📊 خروجی Excel"));
        QCOMPARE(f.env.dialogs.shown().size(), 1);
        QCOMPARE(f.env.dialogs.last().save_request.suggested_name,
                 QStringLiteral("گزارش_فروش کاربران (بازه زمانی)_20251023_153045"));
        const QString path = f.env.temp_path(QStringLiteral("headings.xlsx"));
        f.env.dialogs.queue_path(path);
        f.click(QStringLiteral("📊 خروجی Excel"));
        const workbook::SheetReader sheet(path);
        // Without a run there are no rows, yet the export still writes the headings of this report
        // kind.
        QCOMPARE(sheet.row_count(), 1);
        // The per-user layout ends in the average per invoice, where the other reports have the
        // number of invoices.
        QCOMPARE(sheet.row(0)[4].text, QStringLiteral("میانگین هر فاکتور"));
    }

    void export_failure() {
        PageFixture f(ReportKind::Daily);
        f.open();
        // The folders do not exist and the export is not expected to create them.
        const QString path = f.env.temp_path(QStringLiteral("missing/folder/report.xlsx"));
        f.env.dialogs.queue_path(path);
        f.click(QStringLiteral("📊 خروجی Excel"));
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(f.env.dialogs.last().title, QStringLiteral("خطا"));
        // Only the start of the message is compared; the whole text goes into the failure output,
        // since its rest depends on the cause.
        QVERIFY2(f.env.dialogs.last().text.startsWith(QStringLiteral("خطا در ایجاد فایل Excel: ")),
                 qPrintable(f.env.dialogs.last().text));
        QVERIFY(!QFile::exists(path));
    }

    // Runs read in the background: a newer run replaces one still reading, a refused range
    // drops it, and a screen closed meanwhile just lets it end.
    void background_runs() {
        PageFixture f(ReportKind::UserSales);
        f.add_sales();
        // This sale falls in the current year but not on the current day. It tells the two runs
        // apart: admin has two invoices today and three in the year.
        add_sale(f.env.db, f.env.admin_id(), QStringLiteral("2025-10-05 08:00:00"), {{1, 1, 1000}});
        f.open();
        // Pressed without waiting. The outcome needs the event loop to arrive, so the page still
        // counts as running on the next line.
        f.button(QStringLiteral("امروز"))->click();
        QVERIFY(f.page->running());
        QCOMPARE(f.page->cursor().shape(), Qt::BusyCursor);
        f.click(QStringLiteral("سالانه"));
        QCOMPARE(f.summaries().size(), 1);
        QVERIFY(f.summaries()[0].startsWith(QStringLiteral("گزارش سال جاری | ")));
        QCOMPARE(f.column(1), (QStringList{"3 فاکتور", "1 فاکتور"}));
        QCOMPARE(f.page->cursor().shape(), Qt::ArrowCursor);
        // The replaced run may still have a worker at this point. Waiting for it and then handling
        // events gives a late outcome its chance to arrive, and the year's summary must survive
        // that.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(f.summaries().size(), 1);
        QVERIFY(f.summaries()[0].startsWith(QStringLiteral("گزارش سال جاری | ")));

        PageFixture custom(ReportKind::Custom);
        custom.add_sales();
        custom.open();
        custom.button(QStringLiteral("اعمال فیلتر"))->click();
        // The valid run started above has not been awaited, so the refusal meets it while it is
        // under way.
        custom.type_range(QStringLiteral("1404/13/01"), QStringLiteral("1404/08/01"));
        custom.click(QStringLiteral("اعمال فیلتر"));
        // Again a late outcome is given its chance: the dropped run must not fill the table that
        // the refusal left empty.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!custom.page->running());
        QVERIFY(custom.rows().isEmpty());
        QVERIFY(custom.summaries().isEmpty());

        custom.type_range(QStringLiteral("1404/08/01"), QStringLiteral("1404/08/01"));
        custom.button(QStringLiteral("اعمال فیلتر"))->click();
        // The page goes away with its run under way. The event handling below would bring out a
        // result delivered to the deleted page.
        delete custom.page;
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // The single error is the one from the refused range above; the closed page's run adds
        // none.
        QCOMPARE(custom.env.dialogs.texts(Kind::Error), QStringList{kFormatError});
    }

    // While a run reads, the table is not yet its outcome: the export is refused until it ends.
    void export_waits_for_the_run() {
        PageFixture f(ReportKind::Daily);
        f.add_sales();
        // Taken before the screen opens, so that the run started at opening cannot finish until
        // the lock is released.
        HeldLock lock(f.env);
        QVERIFY(lock.held());
        // Waiting here would last until the timeout, because the lock is still held.
        f.open(false);
        QVERIFY(f.page->running());
        QPushButton* export_button = f.button(QStringLiteral("📊 خروجی Excel"));
        QVERIFY(!export_button->isEnabled());
        const QString path = f.env.temp_path(QStringLiteral("early.xlsx"));
        // The path is not used up by the two refused attempts below. It is still in the queue when
        // the export succeeds further down, which is why nothing is queued again there.
        f.env.dialogs.queue_path(path);
        // Tried both through the disabled button and by a direct call, because the method must
        // refuse by itself and not rely on the button.
        QTest::mouseClick(export_button, Qt::LeftButton);
        f.page->export_to_excel();
        QVERIFY(f.env.dialogs.shown().isEmpty());
        QVERIFY(!QFile::exists(path));
        test_support::save_screenshot(&f.env.main_window(), QStringLiteral("report_while_reading"));

        // Has to come before wait(), or the run would have nothing to end it.
        lock.release();
        f.wait();
        QVERIFY(export_button->isEnabled());
        QCOMPARE(f.rows().size(), 3);
        f.click(QStringLiteral("📊 خروجی Excel"));
        QCOMPARE(f.env.dialogs.last().kind, Kind::Information);
        QCOMPARE(workbook::SheetReader(path).row_count(), 4);

        // The next run takes the export back until it too has ended.
        const HeldLock again(f.env);
        // Declared after the fixture, so it is destroyed first, while the environment it was given
        // still exists.
        QVERIFY(again.held());
        f.button(QStringLiteral("نمایش گزارش"))->click();
        QVERIFY(!export_button->isEnabled());
    }

    // A run dropped by a refused range, or ended by a failure, gives the export back.
    void export_returns_after_a_cancelled_or_failed_run() {
        PageFixture f(ReportKind::Custom);
        f.add_sales();
        f.open();
        QPushButton* export_button = f.button(QStringLiteral("📊 خروجی Excel"));
        {
            // The block ends the lock before the table is dropped below, which needs the database
            // to itself.
            HeldLock lock(f.env);
            QVERIFY(lock.held());
            f.button(QStringLiteral("اعمال فیلتر"))->click();
            QVERIFY(f.page->running());
            QVERIFY(!export_button->isEnabled());
            f.type_range(QStringLiteral("1404/13/01"), QStringLiteral("1404/08/01"));
            f.button(QStringLiteral("اعمال فیلتر"))->click();
            QCOMPARE(f.env.dialogs.texts(Kind::Error), QStringList{kFormatError});
            // Checked without waiting and with the lock still held: the refusal drops the run at
            // once instead of letting it finish.
            QVERIFY(!f.page->running());
            QVERIFY(export_button->isEnabled());
        }
        // With the table gone the next run fails in the background, which is the second way for a
        // run to end without a result.
        store::run_unprepared(f.env.db, QStringLiteral("DROP TABLE invoice_items"));
        f.type_range(QStringLiteral("1404/08/01"), QStringLiteral("1404/08/01"));
        // Pressed without waiting, so that the export button can be seen disabled before the
        // failure arrives.
        f.button(QStringLiteral("اعمال فیلتر"))->click();
        QVERIFY(!export_button->isEnabled());
        f.wait();
        QVERIFY2(f.env.dialogs.last().text.startsWith(QStringLiteral("خطا در تهیه گزارش: ")),
                 qPrintable(f.env.dialogs.last().text));
        QVERIFY(export_button->isEnabled());
    }

    // A run that takes long shows "در حال تهیه گزارش..." and "لغو" over its table from 300 ms
    // on. "لغو" stops the reading at once and leaves the table empty, without a message; a run
    // that ends by itself takes them away and shows its rows.
    void long_run_shows_progress_and_cancels() {
        PageFixture f(ReportKind::Yearly);
        // The date lies in the Persian year 1404 but not on the current day, so the yearly run
        // meets a user's name and gets stuck on the slow read.
        add_tea_sale(f.env, QStringLiteral("2025-05-01 08:00:00"));
        make_user_names_slow(f.env);
        QElapsedTimer clock;
        // Started before the screen opens, so the time measured cannot be shorter than the delay
        // of the overlay itself.
        clock.start();
        f.open(false);
        auto* overlay = f.page->findChild<QWidget*>("report_busy_overlay");
        auto* label = f.page->findChild<QLabel*>("report_busy_label");
        QPushButton* cancel = f.button(QStringLiteral("لغو"));
        QVERIFY(overlay && label && cancel);
        QVERIFY(f.page->running());
        // The overlay exists from the start but stays hidden, so a quick run does not flicker.
        QVERIFY(!overlay->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible(), 5000);
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(label->text(), QStringLiteral("در حال تهیه گزارش..."));
        QVERIFY(cancel->isVisible());
        auto* viewport = f.page->findChild<QTableView*>("report_tree")->viewport();
        // The overlay covers precisely the area of the rows and leaves the column headings free.
        QCOMPARE(overlay->geometry(), viewport->rect());
        const QImage shot(
            test_support::save_screenshot(&f.env.main_window(), QStringLiteral("report_long_run")));
        const QPoint centre = label->mapTo(&f.env.main_window(), label->rect().center());
        QVERIFY(shot.rect().contains(centre));

        // Space presses the focused button, so this also shows that the run can be cancelled from
        // the keyboard.
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Space);
        QVERIFY(!f.page->running());
        QVERIFY(!overlay->isVisible());
        // The slow read would go on for minutes, so a worker that ends within ten seconds has
        // really been stopped and not just ignored.
        QVERIFY(workers_ended());
        // Delivers whatever the stopped worker may still have posted, before the checks that
        // table, summary and dialogs stay empty.
        QCoreApplication::processEvents();
        QVERIFY(f.rows().isEmpty());
        QVERIFY(f.summaries().isEmpty());
        QVERIFY(f.env.dialogs.shown().isEmpty());
        QVERIFY(f.button(QStringLiteral("📊 خروجی Excel"))->isEnabled());

        // Escape in the screen stops a run too, before the word is shown as after.
        f.page->generate_report(reports::Period::Yearly);
        QVERIFY(f.page->running());
        // The key goes to a button, not to the page, so it must be handled wherever the focus is
        // within the screen.
        QTest::keyClick(f.button(QStringLiteral("نمایش گزارش")), Qt::Key_Escape);
        QVERIFY(!f.page->running());
        QVERIFY(workers_ended());
        QVERIFY(f.env.dialogs.shown().isEmpty());
    }
    void slow_run_that_ends_hides_its_progress() {
        PageFixture f(ReportKind::Daily);
        f.add_sales();
        // A lock is used here and not the slow names, because this run has to be able to finish
        // with its rows once the lock is released.
        HeldLock lock(f.env);
        QVERIFY(lock.held());
        f.open(false);
        auto* overlay = f.page->findChild<QWidget*>("report_busy_overlay");
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible(), 5000);
        lock.release();
        f.wait();
        QVERIFY(!overlay->isVisible());
        QCOMPARE(f.rows().size(), 3);
        QCOMPARE(f.summaries().size(), 1);
    }

    // A run replaced by a newer one stops reading inside the engine instead of reading on.
    void replaced_run_stops_its_query() {
        PageFixture f(ReportKind::UserSales);
        add_tea_sale(f.env, QStringLiteral("2025-05-01 08:00:00"));
        make_user_names_slow(f.env);
        // This screen starts no run at opening, so waiting returns although the names are already
        // slow.
        f.open();
        // The year contains the tea sale and gets stuck; the run for today that replaces it finds
        // no sale and ends at once.
        f.button(QStringLiteral("سالانه"))->click();
        QVERIFY(f.page->running());
        f.click(QStringLiteral("امروز"));
        QCOMPARE(f.summaries(), QStringList{"در بازه امروز هیچ فروشی ثبت نشده است"});
        // Passes only if the replaced query was stopped, since reading on would take far longer
        // than the ten seconds allowed.
        QVERIFY(workers_ended());
        QCOMPARE(f.summaries(), QStringList{"در بازه امروز هیچ فروشی ثبت نشده است"});
    }

    // A screen closed while its run reads stops that run.
    void closed_screen_stops_its_query() {
        PageFixture f(ReportKind::Yearly);
        add_tea_sale(f.env, QStringLiteral("2025-05-01 08:00:00"));
        make_user_names_slow(f.env);
        f.open(false);
        QVERIFY(f.page->running());
        // Deleting the page must stop the slow read; otherwise its worker would outlast the wait
        // on the next line.
        delete f.page;
        QVERIFY(workers_ended());
        QVERIFY(f.env.dialogs.shown().isEmpty());
    }

    // A screen without the date entries has no typed range: its range run does nothing.
    void range_run_without_entries_data() {
        QTest::addColumn<ReportKind>("kind");
        // These are the five kinds without date entries; Custom and UserSalesCustom have them and
        // are left out.
        QTest::newRow("daily") << ReportKind::Daily;
        QTest::newRow("weekly") << ReportKind::Weekly;
        QTest::newRow("monthly") << ReportKind::Monthly;
        QTest::newRow("yearly") << ReportKind::Yearly;
        QTest::newRow("user_sales") << ReportKind::UserSales;
    }
    void range_run_without_entries() {
        QFETCH(ReportKind, kind);
        PageFixture f(kind);
        f.add_sales();
        f.open();
        QVERIFY(!f.entry("start_date_entry"));
        // Rows and summary are copied before the call. For the named periods they hold the result
        // of the opening run, for UserSales they are empty, and in both cases they must stay as
        // they are.
        const QList<QStringList> rows = f.rows();
        const QStringList summaries = f.summaries();
        f.page->generate_range_report();
        QVERIFY(!f.page->running());
        QVERIFY(f.env.dialogs.shown().isEmpty());
        QCOMPARE(f.rows(), rows);
        QCOMPARE(f.summaries(), summaries);
    }

    // A refund (a negative line) keeps its minus at the left of the figure on the screen, in
    // the table and in the summary line, while the workbook gets the cells as made.
    void negative_figures_are_isolated_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("shown");
        // Only the figure with its minus is wrapped, not the word after it, so the expected cells
        // join the wrapped figure and a plain " تومان" or " قلم".
        const QString minus = ui::left_to_right(QStringLiteral("-1"));
        const QString sales = ui::left_to_right(QStringLiteral("-1,500.0"));
        QTest::newRow("period") << ReportKind::Daily
                                << QStringList{"sara", "چای", "-1", "-1,500.0 تومان", "1"}
                                << QStringList{"sara", "چای", minus, sales + " تومان", "1"};
        QTest::newRow("per-user") << ReportKind::UserSales
                                  << QStringList{"sara", "1 فاکتور", "-1 قلم", "-1,500.0 تومان",
                                                 "-1,500 تومان"}
                                  << QStringList{
                                         "sara", "1 فاکتور", minus + " قلم", sales + " تومان",
                                         ui::left_to_right(QStringLiteral("-1,500")) + " تومان"};
    }
    void negative_figures_are_isolated() {
        QFETCH(ReportKind, kind);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, shown);
        PageFixture f(kind);
        const qint64 sara = f.env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        const qint64 tea = f.env.add_product(QStringLiteral("چای"), 1500, f.env.admin_id());
        // The refund is the sole sale, a quantity of -1 with a total of -1500, so the figures of
        // quantity and revenue come out negative in both reports.
        add_sale(f.env.db, sara, kToday, {{tea, -1, -1500}});
        f.open();
        if (kind == ReportKind::UserSales) f.click(QStringLiteral("امروز"));
        QCOMPARE(f.rows(), QList<QStringList>{cells});
        const QAbstractItemModel* model = f.page->findChild<QTableView*>("report_tree")->model();
        QStringList displayed;
        // Read through the model as the view does. This gives the wrapped texts, whereas rows()
        // above gave the plain cells.
        for (int column = 0; column < model->columnCount(); ++column) {
            displayed << model->index(0, column).data().toString();
        }
        QCOMPARE(displayed, shown);
        test_support::save_screenshot(
            &f.env.main_window(), QStringLiteral("report_refund_%1").arg(QTest::currentDataTag()));
        if (kind == ReportKind::Daily) {
            QCOMPARE(f.summaries(),
                     QStringList{"جمع درآمد کل در این بازه: " +
                                 ui::left_to_right(QStringLiteral("-1,500.0")) + " تومان"});
        } else {
            // With a revenue of -1,500 the per-user summary is the line for no sales, although the
            // table has sara's row.
            QCOMPARE(f.summaries(), QStringList{"در بازه امروز هیچ فروشی ثبت نشده است"});
        }
        const QString path = f.env.temp_path(QStringLiteral("refund.xlsx"));
        f.env.dialogs.queue_path(path);
        f.click(QStringLiteral("📊 خروجی Excel"));
        const workbook::SheetReader sheet(path);
        // Column 3 is the revenue in both layouts. The comparison with the plain cell shows that
        // the direction marks do not reach the workbook.
        QCOMPARE(sheet.row(1)[3].text, cells[3]);
    }

    // The per-user summary isolates its figures too: a refund among sales leaves a negative
    // item count beside a positive revenue.
    void per_user_summary_isolates_its_figures() {
        PageFixture f(ReportKind::UserSales);
        const qint64 tea = f.env.add_product(QStringLiteral("چای"), 1500, f.env.admin_id());
        // One line with a quantity of -3 and a total of 3000 is enough to get a negative item
        // count beside a positive revenue, the case where the summary does show its figures.
        add_sale(f.env.db, f.env.admin_id(), kToday, {{tea, -3, 3000}});
        f.open();
        f.click(QStringLiteral("امروز"));
        QCOMPARE(f.summaries(),
                 QStringList{"گزارش امروز | جمع درآمد کل: 3,000.0 تومان | تعداد فاکتورها: 1 | "
                             "تعداد آیتم‌ها: " +
                             ui::left_to_right(QStringLiteral("-3"))});
    }

    void database_failure_is_reported() {
        PageFixture f(ReportKind::UserSales);
        f.open();
        // Dropped after the screen has opened, so that the failure happens in the run and not
        // while the page is built.
        store::run_unprepared(f.env.db, QStringLiteral("DROP TABLE invoice_items"));
        f.click(QStringLiteral("امروز"));
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QVERIFY2(f.env.dialogs.last().text.startsWith(QStringLiteral("خطا در تهیه گزارش: ")),
                 qPrintable(f.env.dialogs.last().text));
        QVERIFY(f.summaries().isEmpty());
    }

    // A report of thousands of rows makes the cell texts of the rows on show, each row once,
    // and those of every row when the workbook asks for them, the same texts either way.
    void table_makes_the_texts_of_rows_on_show() {
        constexpr int kRows = 5000;
        // Counts per row how often its texts were made. It is declared before the model, whose row
        // maker refers to it.
        QList<int> made(kRows, 0);
        // The second argument names the columns whose figures are isolated for display: column 1
        // here, while column 0 shows "r0" unchanged.
        reports::ReportTableModel model({QStringLiteral("a"), QStringLiteral("b")}, {1});
        model.set_rows(kRows, [&made](int row) {
            ++made[row];
            return QStringList{QStringLiteral("r%1").arg(row), QStringLiteral("%1 تومان").arg(row)};
        });
        QTableView view;
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Grabbing paints the view, and painting is what asks the model for the rows on show.
        view.grab();
        const auto made_rows = [&made] {
            return static_cast<int>(
                std::count_if(made.begin(), made.end(), [](int n) { return n > 0; }));
        };
        const int shown = made_rows();
        // A view 300 pixels high has room for a few dozen rows at most, so a count near 5000 would
        // mean that the texts are made in advance.
        QVERIFY2(shown > 0 && shown < 100, qPrintable(QString::number(shown)));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("r0"));
        QCOMPARE(model.data(model.index(0, 1)).toString(),
                 ui::isolate_number(QStringLiteral("0")) + QStringLiteral(" تومان"));
        view.scrollToBottom();
        view.grab();
        // Scrolling to the end makes the last row, once. Together with the first screenful that is
        // about twice `shown`; the extra 10 allows for rows partly in view.
        QVERIFY(made[kRows - 1] == 1);
        QVERIFY(made_rows() < 2 * shown + 10);

        // Asking for all rows makes the missing ones and reuses those already made, so every
        // counter ends at exactly 1.
        const QList<QStringList>& rows = model.rows();
        QCOMPARE(rows.size(), kRows);
        QVERIFY(std::all_of(made.begin(), made.end(), [](int n) { return n == 1; }));
        // The cell comes without the isolation marks that data() adds to the same column.
        QCOMPARE(rows[1234], (QStringList{"r1234", "1234 تومان"}));
        // Painting again must take the stored texts and not call the row maker a second time.
        view.grab();
        QCOMPARE(made[0], 1);

        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.rows().isEmpty());
    }
};

// Supplies main() with an application object. The class with Q_OBJECT stands in a source file, so
// its generated .moc has to be included after it.
QTEST_MAIN(TestReportsPage)
#include "tst_reports_page.moc"
