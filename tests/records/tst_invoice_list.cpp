// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed invoice list: the rows of a search are those of the database's LIKE in the list's
// order however they reach the screen, invoice numbers show before any worker runs, the full list
// holds only a few pages whatever its length, and a failed or replaced read is handled.
#include "records/invoice_list_model.h"
#include "records/invoice_list_reads.h"
#include "records/invoices_page.h"
#include "records_fixture.h"
#include "store/number_text.h"
#include "store/sql.h"
#include "ui/row_window_model.h"
#include "ui/theme.h"
#include "ui/windowed_table.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace records_test;
using test_support::TestEnvironment;
using Kind = test_support::ScriptedDialogs::Kind;

namespace {

// What the list showed for a search before it was streamed: the three LIKEs, newest first.
const QString kReferenceSearch = QStringLiteral(
    "SELECT i.id FROM invoices i JOIN users u ON u.id = i.created_by WHERE i.invoice_number "
    "LIKE ? OR i.customer_name LIKE ? OR i.customer_phone LIKE ? "
    "ORDER BY i.created_date DESC, i.id DESC");
const QString kReferenceList = QStringLiteral(
    "SELECT i.id FROM invoices i JOIN users u ON u.id = i.created_by "
    "ORDER BY i.created_date DESC, i.id DESC");

QList<qint64> reference_ids_on(const QSqlDatabase& db, const std::optional<QString>& search) {
    QSqlQuery query = search ? test_support::fixture_query(
                                   db, kReferenceSearch,
                                   {"%" + *search + "%", "%" + *search + "%", "%" + *search + "%"})
                             : test_support::fixture_query(db, kReferenceList);
    QList<qint64> ids;
    while (query.next()) ids << query.value(0).toLongLong();
    return ids;
}

// The reference is the file's LIKE. On a server the invoices and users are copied into a file
// in memory and searched there, so the server's search must find what the file's finds.
QList<qint64> reference_ids(TestEnvironment& env, const std::optional<QString>& search) {
    if (env.engine() == store::Engine::Sqlite) return reference_ids_on(env.db, search);
    const QString name = QStringLiteral("reference");
    QList<qint64> ids;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        file.setDatabaseName(QStringLiteral(":memory:"));
        if (!file.open()) qFatal("cannot open a file in memory");
        test_support::fixture_query(file, "CREATE TABLE users (id INTEGER PRIMARY KEY)");
        test_support::fixture_query(
            file,
            "CREATE TABLE invoices (id INTEGER PRIMARY KEY, invoice_number TEXT, "
            "customer_name TEXT, customer_phone TEXT, created_by INTEGER, created_date TEXT)");
        QSqlQuery users = env.sql("SELECT id FROM users");
        while (users.next())
            test_support::fixture_query(file, "INSERT INTO users (id) VALUES (?)",
                                        {users.value(0)});
        QSqlQuery invoices = env.sql(
            "SELECT id, invoice_number, customer_name, customer_phone, "
            "created_by, created_date FROM invoices");
        while (invoices.next()) {
            QVariantList row;
            for (int c = 0; c < 6; ++c) row << invoices.value(c);
            test_support::fixture_query(file, "INSERT INTO invoices VALUES (?, ?, ?, ?, ?, ?)",
                                        row);
        }
        ids = reference_ids_on(file, search);
    }
    QSqlDatabase::removeDatabase(name);
    return ids;
}

QList<qint64> shown_ids(const records::InvoiceListModel& model) {
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row) ids << model.row_texts(row)[0].toLongLong();
    return ids;
}

QString stamp(int day, int seconds) {
    return QStringLiteral("2025-%1-%2 10:00:%3")
        .arg(day / 28 + 1, 2, 10, QChar('0'))
        .arg(day % 28 + 1, 2, 10, QChar('0'))
        .arg(seconds, 2, 10, QChar('0'));
}

// Invoices whose numbers, names and phones overlap in the ways a search can meet them: the same
// number as standard and quick, the time part of a number inside a phone, a name that holds a
// number and is newer than it, Latin names in mixed case, the LIKE wildcards and a backslash as
// stored text, several in one second, and one whose creator row is gone.
struct Mixed {
    Mixed() {
        env.log_in_admin();
        const qint64 admin = env.admin_id();
        const qint64 cashier = env.add_user("cashier", "pw");
        add_invoice(env, "INV-14040801-153045", "علی", "09121234567", 1, admin, stamp(1, 0));
        add_invoice(env, "QINV-14040801-153045", "مشتری عمومی", QVariant(), 1, cashier,
                    stamp(1, 0));
        add_invoice(env, "INV-14040901-101010", "خرید INV-14040801-153045", "", 1, admin,
                    stamp(30, 0));
        add_invoice(env, "INV-14040902-101011", "Sara", "0912153045", 1, cashier, stamp(31, 0));
        add_invoice(env, "inv-14040903-090909", "sARA M.", "02188776655", 1, admin, stamp(32, 0));
        add_invoice(env, "INV-14040904-080808", "50% off", "", 1, admin, stamp(33, 0));
        add_invoice(env, "INV-14040905-070707", "a_b", "", 1, admin, stamp(34, 0));
        add_invoice(env, "INV-14040906-060606", "back\\slash", "", 1, admin, stamp(35, 0));
        add_invoice(env, "INV-GONE-153045", "علی", "", 1, 999, stamp(36, 0));
        for (int i = 0; i < 40; ++i) {
            add_invoice(env, QStringLiteral("INV-140410%1-1200%2").arg(i % 28 + 10).arg(i % 60),
                        i % 3 ? "علی" : "مریم", i % 2 ? QVariant() : QVariant("0935555"), 1,
                        i % 2 ? admin : cashier, stamp(40 + i % 7, i % 3));
        }
    }
    records::InvoiceRecords records() { return records::InvoiceRecords(env.db, env.session); }

    TestEnvironment env;
};

// Numbers of several tills on one server, with a file's number of the same second among them.
struct Tills {
    Tills() {
        env.log_in_admin();
        const qint64 admin = env.admin_id();
        add_invoice(env, "INV-14040801-153045", "a", "", 1, admin, stamp(1, 0));
        add_invoice(env, "INV-3-14040801-153045", "b", "", 1, admin, stamp(1, 1));
        add_invoice(env, "QINV-3-14040801-153045", "c", "", 1, admin, stamp(1, 2));
        add_invoice(env, "INV-12-14040801-153045", "d", "", 1, admin, stamp(1, 3));
        add_invoice(env, "INV-7-14040801-160000", "e", "", 1, admin, stamp(1, 4));
        add_invoice(env, "INV-3-14040802-090000", "f", "", 1, admin, stamp(2, 0));
    }
    records::InvoiceRecords records() { return records::InvoiceRecords(env.db, env.session); }

    TestEnvironment env;
};

QStringList numbers_shown(const records::InvoiceListModel& model) {
    QStringList numbers;
    for (int row = 0; row < model.rowCount(); ++row) numbers << model.row_texts(row)[1];
    return numbers;
}

}  // namespace

class TestInvoiceList : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { ui::setup_styles(); }
    void cleanup() { test_support::flush_deleted_widgets(); }

    // A server may be set to print a double with fewer digits than read back the same; the
    // search, which reads on a connection of its own, still shows the amount to its last digit.
    void a_searched_amount_shows_every_digit() {
        const bool had_options = qEnvironmentVariableIsSet("PGOPTIONS");
        const QByteArray options_before = qgetenv("PGOPTIONS");
        qputenv("PGOPTIONS", "-c extra_float_digits=0");
        const auto restore = qScopeGuard([&] {
            if (had_options)
                qputenv("PGOPTIONS", options_before);
            else
                qunsetenv("PGOPTIONS");
        });
        TestEnvironment env;
        env.log_in_admin();
        const double amount = 12500.123456789012;
        add_invoice(env, "INV-14040801-153045", "Sara", "", amount, env.admin_id(), stamp(1, 0));
        records::InvoiceListModel model(records::InvoiceRecords(env.db, env.session));
        model.show_search("sara");
        QTRY_VERIFY(model.complete());
        QCOMPARE(model.rowCount(), 1);
        QVERIFY2(model.row_texts(0)[4].contains(store::group_decimal(amount)),
                 qPrintable(model.row_texts(0)[4]));
    }

    void search_rows_are_those_of_like_in_order_data() {
        QTest::addColumn<QString>("search");
        QTest::newRow("whole number") << "INV-14040801-153045";
        QTest::newRow("number, small letters") << "inv-14040801-153045";
        QTest::newRow("number, mixed case") << "iNv-1404090";
        QTest::newRow("quick number") << "QINV-14040801-153045";
        QTest::newRow("six-digit tail") << "153045";
        QTest::newRow("other six digits") << "140408";
        QTest::newRow("beginning of numbers") << "INV-1404";
        QTest::newRow("name") << "علی";
        QTest::newRow("phone") << "0912";
        QTest::newRow("Latin name, any case") << "SaRa";
        QTest::newRow("percent") << "%";
        QTest::newRow("percent in text") << "50%";
        QTest::newRow("underscore") << "_";
        QTest::newRow("underscore in text") << "a_b";
        QTest::newRow("backslash") << "\\";
        QTest::newRow("no match") << "zzz";
    }
    void search_rows_are_those_of_like_in_order() {
        QFETCH(QString, search);
        Mixed f;
        const QList<qint64> expected = reference_ids(f.env, search);
        // Pages of three rows with a few held: the rows are read back across many pages.
        records::InvoiceListModel model(f.records(), nullptr, 3);
        model.show_search(search);
        QTRY_VERIFY(model.complete());
        QCOMPARE(shown_ids(model), expected);
        // Read again from the last row up, after the held pages were dropped and read again.
        QList<qint64> backwards;
        for (int row = model.rowCount() - 1; row >= 0; --row) {
            backwards.prepend(model.row_texts(row)[0].toLongLong());
        }
        QCOMPARE(backwards, expected);
        QVERIFY(model.held_rows() <= records::InvoiceListModel::kCachedPages * 3);
    }

    void number_searches_answer_before_any_worker_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("at_once");
        const QStringList both{"QINV-14040801-153045", "INV-14040801-153045"};
        QTest::newRow("whole number") << "INV-14040801-153045" << both;
        QTest::newRow("small letters") << "inv-14040801-153045" << both;
        QTest::newRow("tail") << "153045" << both;
        QTest::newRow("name") << "علی" << QStringList{};
        // Every standard invoice begins so: too many to be one invoice's number.
        QTest::newRow("common beginning") << "INV-" << QStringList{};
        QTest::newRow("wildcard") << "INV-14040801-15304_" << QStringList{};
    }
    void number_searches_answer_before_any_worker() {
        QFETCH(QString, search);
        QFETCH(QStringList, at_once);
        Mixed f;
        // More numbers than one invoice's with the common beginning.
        f.env.sql("BEGIN");
        for (int i = 0; i < records::InvoiceListModel::kMostNumberMatches; ++i) {
            add_invoice(f.env, QStringLiteral("INV-X%1").arg(i), "x", "", 1, f.env.admin_id(),
                        stamp(100, 0));
        }
        f.env.sql("COMMIT");
        records::InvoiceListModel model(f.records());
        auto pool = std::make_unique<HeldPool>();
        model.show_search(search);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) shown << model.row_texts(row)[1];
        QCOMPARE(shown, at_once);
        QVERIFY(!model.complete());
        // The worker then adds every other match in its place, above the numbers where newer.
        pool->release();
        QTRY_VERIFY(model.complete());
        QCOMPARE(shown_ids(model), reference_ids(f.env, search));
    }

    void number_tail_is_looked_up_on_its_index() {
        TestEnvironment env;
        QStringList steps;
        if (env.engine() == store::Engine::Sqlite) {
            QSqlQuery plan = env.sql(
                "EXPLAIN QUERY PLAN SELECT id FROM invoices WHERE substr(invoice_number, -6) = ?",
                {"153045"});
            while (plan.next()) steps << plan.value(3).toString();
        } else {
            // The planner would scan a table this small; the index must still be there to use.
            env.sql("SET enable_seqscan = off");
            QSqlQuery plan = env.sql(
                "EXPLAIN SELECT id FROM invoices WHERE right(invoice_number, 6) = '153045'");
            while (plan.next()) steps << plan.value(0).toString();
        }
        QVERIFY2(
            steps.join(' ').contains(env.engine_says("USING INDEX idx_invoices_number_tail",
                                                     "Index Scan on idx_invoices_number_tail")),
            qPrintable(steps.join(" | ")));
    }

    void number_prefixes_cover_the_case_of_ascii_letters_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("prefixes");
        QTest::newRow("number") << "inv-1404" << QStringList{"inv-1404", "INV-1404", "QINV-1404"};
        QTest::newRow("quick number") << "QINV-1" << QStringList{"QINV-1", "qinv-1"};
        QTest::newRow("digits") << "153045" << QStringList{"153045"};
        QTest::newRow("Persian") << "علی" << QStringList{"علی"};
        QTest::newRow("percent") << "INV-%" << QStringList{};
        QTest::newRow("underscore") << "INV_1" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void number_prefixes_cover_the_case_of_ascii_letters() {
        QFETCH(QString, search);
        QFETCH(QStringList, prefixes);
        QCOMPARE(records::number_prefixes(search), prefixes);
    }

    // A number typed with its till code finds it; typed without one, it finds the number of
    // every till, from the indexes at once and again in the list's order from the worker.
    void till_coded_numbers_are_found_with_or_without_the_till_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("numbers");
        const QStringList every_till{"INV-12-14040801-153045", "QINV-3-14040801-153045",
                                     "INV-3-14040801-153045", "INV-14040801-153045"};
        QTest::newRow("with the till")
            << "INV-3-14040801-153045"
            << QStringList{"QINV-3-14040801-153045", "INV-3-14040801-153045"};
        QTest::newRow("two-digit till") << "inv-12-14040801" << QStringList{every_till[0]};
        QTest::newRow("without the till") << "INV-14040801-153045" << every_till;
        QTest::newRow("without, small letters") << "inv-14040801-153045" << every_till;
        QTest::newRow("quick, without the till")
            << "QINV-14040801-153045" << QStringList{"QINV-3-14040801-153045"};
        QTest::newRow("day, without the till")
            << "INV-14040801"
            << QStringList{"INV-7-14040801-160000", "INV-12-14040801-153045",
                           "QINV-3-14040801-153045", "INV-3-14040801-153045",
                           "INV-14040801-153045"};
        QTest::newRow("six-digit tail") << "153045" << every_till;
        QTest::newRow("till part only")
            << "INV-3"
            << QStringList{"INV-3-14040802-090000", "QINV-3-14040801-153045",
                           "INV-3-14040801-153045"};
        QTest::newRow("other second") << "INV-14040801-153046" << QStringList{};
    }
    void till_coded_numbers_are_found_with_or_without_the_till() {
        QFETCH(QString, search);
        QFETCH(QStringList, numbers);
        Tills f;
        QStringList from_indexes;
        for (const auto& invoice : records::read_number_matches(f.env.db, search, 10))
            from_indexes << invoice.invoice_number;
        records::InvoiceListModel model(f.records(), nullptr, 2);
        auto pool = std::make_unique<HeldPool>();
        model.show_search(search);
        // The indexes find every one of them, shown before the worker runs.
        QCOMPARE(from_indexes, numbers);
        QCOMPARE(numbers_shown(model), from_indexes);
        pool->release();
        QTRY_VERIFY(model.complete());
        QCOMPARE(numbers_shown(model), numbers);
        QStringList paged;
        for (const auto& invoice : f.records().read_batch(search, std::nullopt, 100))
            paged << invoice.invoice_number;
        QCOMPARE(paged, numbers);
    }

    void till_coded_prefixes_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("standard") << "inv-14040801-1530" << 198 << "INV-1-14040801-1530"
                                  << "QINV-99-14040801-1530";
        QTest::newRow("quick") << "QINV-140408" << 99 << "QINV-1-140408"
                               << "QINV-99-140408";
        QTest::newRow("with a till") << "INV-3-14040801" << 0 << ""
                                     << "";
        QTest::newRow("two digits") << "INV-14" << 0 << ""
                                    << "";
        QTest::newRow("letters after") << "INV-14040801-15x" << 0 << ""
                                       << "";
        QTest::newRow("wildcard") << "INV-1404080_" << 0 << ""
                                  << "";
        QTest::newRow("no prefix") << "14040801-153045" << 0 << ""
                                   << "";
    }
    void till_coded_prefixes() {
        QFETCH(QString, search);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const QStringList prefixes = records::till_coded_prefixes(search);
        QCOMPARE(prefixes.size(), count);
        if (count == 0) return;
        QCOMPARE(prefixes.first(), first);
        QCOMPARE(prefixes.last(), last);
    }

    void full_list_holds_a_few_pages_of_every_invoice() {
        TestEnvironment env;
        env.log_in_admin();
        env.sql("BEGIN");
        for (int i = 0; i < 1000; ++i) {
            add_invoice(env, QStringLiteral("INV-%1").arg(i), "x", "", 1, env.admin_id(),
                        stamp(i / 10, i % 3));
        }
        add_invoice(env, "INV-GONE", "x", "", 1, 999, stamp(200, 0));
        env.sql("COMMIT");
        const QList<qint64> expected = reference_ids(env, std::nullopt);
        records::InvoiceListModel model(records::InvoiceRecords(env.db, env.session), nullptr, 8);
        auto pool = std::make_unique<HeldPool>();
        model.show_all();
        // Before the count: the first page only, read on the screen's thread.
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(model.held_rows(), 8);
        pool->release();
        QTRY_VERIFY(model.complete());
        QCOMPARE(model.rowCount(), expected.size());
        // The last row is the oldest invoice, read without the rows above it.
        QCOMPARE(model.row_texts(model.rowCount() - 1)[0].toLongLong(), expected.last());
        QCOMPARE(model.held_rows(), 16);
        // From the end up and back down: every row in its place, never more than a few pages.
        int most_held = 0;
        for (int row = model.rowCount() - 1; row >= 0; --row) {
            QCOMPARE(model.row_texts(row)[0].toLongLong(), expected[row]);
            most_held = std::max(most_held, model.held_rows());
        }
        QCOMPARE(shown_ids(model), expected);
        QCOMPARE(most_held, records::InvoiceListModel::kCachedPages * 8);
    }

    void new_search_drops_the_running_one() {
        Mixed f;
        records::InvoiceListModel model(f.records(), nullptr, 3);
        // A search whose worker has run to its end, what it found still on its way to the screen.
        model.show_search("علی");
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        // Runs replaced before their workers even started.
        auto pool = std::make_unique<HeldPool>();
        model.show_all();
        model.show_search("مریم");
        model.show_search("sara");
        pool->release();
        QTRY_VERIFY(model.complete());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents();
        QCOMPARE(shown_ids(model), reference_ids(f.env, "sara"));
    }

    void failed_stream_is_reported_and_keeps_what_was_shown() {
        Mixed f;
        auto* page = new records::InvoicesPage(f.env.context(), f.env.printers);
        f.env.main_window().setCentralWidget(page);
        QTRY_VERIFY(page->model()->complete());
        auto pool = std::make_unique<HeldPool>();
        page->findChild<QLineEdit*>("search_entry")->setText("153045");
        click(page, "جستجو");
        QCOMPARE(page->model()->rowCount(), 2);
        f.env.sql("ALTER TABLE invoices RENAME TO invoices_moved");
        pool->release();
        QTRY_VERIFY(page->model()->complete());
        QCOMPARE(f.env.dialogs.texts(Kind::Error),
                 QStringList{"خطا در بارگذاری فاکتورها: " +
                             f.env.engine_says("no such table: invoices",
                                               "relation \"invoices\" does not exist")});
        QCOMPARE(page->model()->rowCount(), 2);
    }

    void end_key_shows_the_oldest_invoice() {
        TestEnvironment env;
        env.log_in_admin();
        env.sql("BEGIN");
        for (int i = 0; i < 3000; ++i) {
            add_invoice(env, QStringLiteral("INV-%1").arg(i), "x", "", 1, env.admin_id(),
                        stamp(i / 20, i % 5));
        }
        env.sql("COMMIT");
        const QList<qint64> expected = reference_ids(env, std::nullopt);
        auto* page = new records::InvoicesPage(env.context(), env.printers);
        env.main_window().setCentralWidget(page);
        env.main_window().resize(1366, 768);
        env.main_window().show();
        QTRY_VERIFY(page->model()->complete());
        auto* table = page->findChild<QTableView*>("invoices_tree");
        // The scroll bar covers every invoice from the start.
        const QScrollBar* bar = page->table()->scroll_bar();
        QCOMPARE(bar->maximum() + bar->pageStep(), expected.size());
        env.main_window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&env.main_window()));
        // Tab from the search box to the list, then End, as a keyboard user would.
        QTRY_VERIFY(page->findChild<QLineEdit*>("search_entry")->hasFocus());
        while (!table->hasFocus()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTest::keyClick(table, Qt::Key_End);
        QTRY_COMPARE(page->table()->current_row(), static_cast<int>(expected.size()) - 1);
        const QModelIndex last = page->model()->index(expected.size() - 1, 0);
        QVERIFY(table->viewport()->rect().intersects(
            table->visualRect(page->table()->window().from_source(last))));
        QCOMPARE(last.data().toLongLong(), expected.last());
        // The details of the oldest invoice open from there.
        click(page, "مشاهده جزئیات فاکتور انتخاب شده");
        QTRY_VERIFY(open_dialog<QDialog>(&env.main_window()));
        QDialog* details = open_dialog<QDialog>(&env.main_window());
        QVERIFY(details->windowTitle().endsWith(QStringLiteral("INV-0")));
        details->close();
        // Home goes back to the newest, whose details a double-click opens.
        QTest::keyClick(table, Qt::Key_Home);
        QTRY_COMPARE(page->table()->current_row(), 0);
        const QPoint newest =
            table->visualRect(page->table()->window().from_source(page->model()->index(0, 1)))
                .center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, newest);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, newest);
        QTRY_VERIFY(open_dialog<QDialog>(&env.main_window()));
        QCOMPARE(open_dialog<QDialog>(&env.main_window())->windowTitle(),
                 QStringLiteral("جزئیات فاکتور INV-%1").arg(expected.first() - 1));
        QVERIFY(page->model()->held_rows() <=
                records::InvoiceListModel::kCachedPages * records::InvoiceListModel::kPageRows);
    }
};

QTEST_MAIN(TestInvoiceList)
#include "tst_invoice_list.moc"
