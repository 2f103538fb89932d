// SPDX-License-Identifier: GPL-3.0-or-later
// Four tills, each a process of its own, selling five-line invoices on one server database
// while a fifth process runs the ten-year period report again and again: once with the tills'
// clocks in lockstep (the same second on every till at every save), once with random gaps. Every
// sale is stored whole under its own number, none is refused, and the report never fails.
#include "store/database.h"
#include "store/date_text.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "support/postgres_server.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Loads one PostgreSQL database from several processes and checks afterwards what was stored. The
// setup fills the database with products and old invoices and starts the report process, which
// keeps running across both rounds of sales. Each round starts the tills together, waits for them,
// compares the tally each one prints with what was asked of it, and then queries the tables
// through the test's own connection. The last test writes a stop file that ends the report process
// and reads its tally in turn.
constexpr int kTills = 4;
// Each round adds 4 * 1000 = 4000 invoices. At one second per save, a lockstep round starting at
// 08:00:00 ends at 08:16:40, well within its day.
constexpr int kSalesPerTill = 1000;
// At 50 minutes apart these span 5,000,000 minutes, about 3472 days, so the last falls on
// 2025-07-04, before the tills' days in October 2025.
constexpr int kHistoryInvoices = 100000;
// Far above what a run takes (a few seconds); only a hung process meets it.
constexpr int kBoundMs = 300000;

// Ten years of three-line invoices before the tills open, for the report to read.
const QString kHistory = QStringLiteral(R"(
    INSERT INTO invoices (invoice_number, customer_name, customer_phone, total_amount, created_by,
                          created_date)
    SELECT 'OLD-' || g, 'مشتری', '', 3000, ?,
           to_char(timestamp '2016-01-01' + g * interval '50 minutes', 'YYYY-MM-DD HH24:MI:SS')
    FROM generate_series(1, ?) g)");
// The cross join gives every invoice in the table three lines of 1000, matching the total of 3000.
// It has no filter, so it must run after the products exist and before any till has sold.
const QString kHistoryLines = QStringLiteral(R"(
    INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total_price)
    SELECT i.id, p.id, 1, 1000, 1000
    FROM invoices i CROSS JOIN (SELECT id FROM products ORDER BY id LIMIT 3) p)");

// The counts start at -1 so that output without a tally can't pass for zero failures.
struct Tally {
    int stored = -1;
    int refused = -1;
    int failed = -1;
    QString slowest_ms;
    QString first_failure;
};

// Call this once the process has finished, since it reads only the output that has arrived. For
// "stored=999 refused=0 failed=1 slowest_ms=12.5" followed by a line of text, it returns 999, 0,
// 1, "12.5" and that text as the first failure.
Tally tally_of(QProcess& till) {
    const QString output = QString::fromUtf8(till.readAllStandardOutput());
    const QRegularExpressionMatch match =
        QRegularExpression(
            QStringLiteral("stored=(\\d+) refused=(\\d+) failed=(\\d+) slowest_ms=([0-9.]+)"))
            .match(output);
    if (!match.hasMatch()) return {};
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
            match.captured(4), output.section(QLatin1Char('\n'), 1).trimmed()};
}

// The numbers a till's clock gives in lockstep: one second per save from the start.
QSet<QString> lockstep_numbers(int till, const QDateTime& start) {
    QSet<QString> numbers;
    for (int i = 0; i < kSalesPerTill; ++i) {
        // The first save is one second after the start, not at it. Even turns take the INV- prefix
        // and odd ones QINV-, and the till driver has to alternate the same way for the sets to
        // match.
        const QDateTime moment = start.addSecs(i + 1);
        numbers.insert(store::make_invoice_number(
            i % 2 ? QStringLiteral("QINV-") : QStringLiteral("INV-"),
            store::LocalDateTime::at(moment.date(), moment.time().hour(), moment.time().minute(),
                                     moment.time().second()),
            till));
    }
    return numbers;
}

}  // namespace

// Qt Test runs these slots in the order they are declared, so the reader's test must stay below
// the sales test. cleanupTestCase runs even when the setup fails, and so must cope with members
// that were never filled.
class TestTillsLoad : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        REQUIRE_POSTGRES_SERVER();
        m_server = *test_support::postgres_server();
        m_database = std::make_unique<test_support::ServerDatabase>(m_server);
        m_db = m_database->connect(QStringLiteral("load"));
        store::Dialect::of(m_db).prepare_connection(m_db);
        store::init_database(m_db, [] { return std::optional<QString>(QStringLiteral("pw")); });
        const QVariant admin =
            store::query_value(m_db, QStringLiteral("SELECT id FROM users WHERE username = ?"),
                               {QStringLiteral("admin")});
        // Prices run from 1000.5 to 5000.5. Halves are exact in binary, so line totals can later
        // be summed and compared for equality.
        for (int i = 1; i <= 5; ++i) {
            store::run_query(
                m_db,
                QStringLiteral("INSERT INTO products (name, price, created_by) VALUES (?, ?, ?)"),
                {QStringLiteral("کالا %1").arg(i), 1000.0 * i + 0.5, admin});
        }
        store::run_query(m_db, kHistory, {admin, kHistoryInvoices});
        store::run_query(m_db, kHistoryLines);
        // Refreshes the planner's statistics after the bulk insert, so the report is planned for
        // the real table sizes. PostgreSQL's PREPARE doesn't accept ANALYZE, hence the unprepared
        // call.
        store::run_unprepared(m_db, QStringLiteral("ANALYZE"));
        QVERIFY(m_folder.isValid());
        m_reader.start(QStringLiteral(CAFE_TILL_DRIVER),
                       {QStringLiteral("report"), m_server.socket_folder, m_server.user,
                        m_database->name(), m_folder.filePath(QStringLiteral("stop"))});
        QVERIFY(m_reader.waitForStarted(kBoundMs));
    }

    void cleanupTestCase() {
        // The reader is still running here if a test failed before the stop file was written. It
        // is ended first so that it holds no session on the database when m_database goes.
        if (m_reader.state() != QProcess::NotRunning) {
            m_reader.kill();
            m_reader.waitForFinished(kBoundMs);
        }
        m_db.close();
        // Qt wants no QSqlDatabase copy left when a connection is removed, so the member is
        // emptied first. The name must be the one given to connect().
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("load"));
        m_database.reset();
    }

    void four_tills_store_every_sale_whole_data() {
        QTest::addColumn<QString>("gaps");
        QTest::addColumn<QDateTime>("start");
        // The rounds use different days, so their invoice numbers can't meet in the final check
        // for duplicates.
        QTest::newRow("lockstep") << "lockstep" << QDateTime(QDate(2025, 10, 23), QTime(8, 0));
        QTest::newRow("random gaps") << "random" << QDateTime(QDate(2025, 10, 24), QTime(8, 0));
    }
    void four_tills_store_every_sale_whole() {
        QFETCH(QString, gaps);
        QFETCH(QDateTime, start);
        const qint64 invoices_before = count("SELECT count(*) FROM invoices");
        // Read before any till starts: the checks below treat every id above this one as a sale of
        // this round.
        const qint64 last_id_before = count("SELECT max(id) FROM invoices");
        // Owns the processes, so when a failed check returns early, the QProcess destructors kill
        // the tills still running.
        std::vector<std::unique_ptr<QProcess>> tills;
        for (int till = 1; till <= kTills; ++till) {
            auto& process = tills.emplace_back(std::make_unique<QProcess>());
            // All tills are started before any is waited for; waiting inside this loop would make
            // them sell one after another.
            process->start(
                QStringLiteral(CAFE_TILL_DRIVER),
                {QStringLiteral("sell"), m_server.socket_folder, m_server.user, m_database->name(),
                 QString::number(till), QString::number(kSalesPerTill), start.toString(Qt::ISODate),
                 gaps, QString::number(till * 7919)});
        }
        for (int till = 1; till <= kTills; ++till) {
            QProcess& process = *tills[till - 1];
            QVERIFY(process.waitForFinished(kBoundMs));
            QCOMPARE(process.exitCode(), 0);
            const Tally tally = tally_of(process);
            QVERIFY2(tally.failed == 0 && tally.refused == 0, qPrintable(tally.first_failure));
            QCOMPARE(tally.stored, kSalesPerTill);
            qInfo("till %d: %d sales, the slowest %s ms", till, tally.stored,
                  qPrintable(tally.slowest_ms));
        }
        // The report has to be running still, or the tills would have sold without its load beside
        // them.
        QVERIFY(m_reader.state() == QProcess::Running);

        // Nothing lost: each till's sales under its own code.
        QCOMPARE(count("SELECT count(*) FROM invoices") - invoices_before,
                 qint64(kTills * kSalesPerTill));
        for (int till = 1; till <= kTills; ++till) {
            // LIKE matches from the first character, so "INV-1-%" doesn't cover "QINV-1-" and both
            // patterns are needed. The dash after the till number keeps 1 from matching 10.
            QSqlQuery numbers = store::run_query(
                m_db,
                QStringLiteral("SELECT invoice_number FROM invoices WHERE id > ? AND "
                               "(invoice_number LIKE ? OR invoice_number LIKE ?)"),
                {last_id_before, QStringLiteral("INV-%1-%").arg(till),
                 QStringLiteral("QINV-%1-%").arg(till)});
            QSet<QString> found;
            while (numbers.next()) found.insert(numbers.value(0).toString());
            QCOMPARE(found.size(), kSalesPerTill);
            // Only the lockstep clock is known second by second; with random gaps the count of
            // distinct numbers has to do.
            if (gaps == QLatin1String("lockstep")) QCOMPARE(found, lockstep_numbers(till, start));
        }
        // Nothing partial: five lines under every new invoice, summing to its total.
        QCOMPARE(count("SELECT count(*) FROM invoices i WHERE i.id > ? AND "
                       "(SELECT count(*) FROM invoice_items ii WHERE ii.invoice_id = i.id) <> 5",
                       {last_id_before}),
                 qint64(0));
        // For an invoice without lines the sum is NULL and the comparison doesn't select it; the
        // five-line check above catches that case.
        QCOMPARE(count("SELECT count(*) FROM invoices i WHERE i.id > ? AND i.total_amount <> "
                       "(SELECT sum(total_price) FROM invoice_items ii WHERE ii.invoice_id = i.id)",
                       {last_id_before}),
                 qint64(0));
        QCOMPARE(count("SELECT count(*) FROM invoice_items WHERE invoice_id NOT IN "
                       "(SELECT id FROM invoices)"),
                 qint64(0));
        // No number twice.
        QCOMPARE(count("SELECT count(DISTINCT invoice_number) FROM invoices"),
                 count("SELECT count(*) FROM invoices"));
    }

    // Runs last: the reader stops and tells how its reads went.
    void report_reader_never_failed() {
        // The reader was given this same path at its start. The file stays empty, as its existence
        // is the signal.
        QFile stop(m_folder.filePath(QStringLiteral("stop")));
        QVERIFY(stop.open(QIODevice::WriteOnly));
        stop.close();
        QVERIFY(m_reader.waitForFinished(kBoundMs));
        QCOMPARE(m_reader.exitCode(), 0);
        const QString output = QString::fromUtf8(m_reader.readAllStandardOutput());
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("runs=(\\d+) failed=(\\d+)")).match(output);
        QVERIFY2(match.hasMatch(), qPrintable(output));
        QVERIFY2(match.captured(2) == QLatin1String("0"), qPrintable(output));
        // Zero failures would also hold for a reader that never completed a read, so at least one
        // run is required.
        QVERIFY2(match.captured(1).toInt() > 0, qPrintable(output));
        qInfo("the ten-year report ran %s times", qPrintable(match.captured(1)));
    }

  private:
    // A NULL result comes back as 0 through toLongLong().
    qint64 count(const char* statement, const QVariantList& values = {}) {
        return store::query_value(m_db, QString::fromUtf8(statement), values).toLongLong();
    }

    test_support::PostgresServer m_server;
    std::unique_ptr<test_support::ServerDatabase> m_database;
    QSqlDatabase m_db;
    // Removes the folder and the stop file when destroyed. Members go in reverse order, so
    // m_reader is gone before its folder.
    QTemporaryDir m_folder;
    QProcess m_reader;
};

QTEST_GUILESS_MAIN(TestTillsLoad)
#include "tst_tills_load.moc"
