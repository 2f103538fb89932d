// SPDX-License-Identifier: GPL-3.0-or-later
// Sales on a PostgreSQL server: store_invoice with its checks against the same statements sent
// straight through libpq and against the bare inserts without the checks; and the sales per
// second of four till processes, alone and beside a process reading ten years of lines. The
// benchmark starts a throw-away server of its own (tests/support/postgres-server).
#include "sales/invoice_store.h"
#include "store/database.h"
#include "store/date_text.h"
#include "store/dialect.h"
#include "store/invoice_payments.h"
#include "store/sql.h"
#include "support/fixed_clock.h"
#include "support/postgres_server.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

test_support::PostgresServer g_server;
std::unique_ptr<test_support::ServerDatabase> g_database;
QSqlDatabase g_db;
store::CurrentUser g_admin;
QList<sales::InvoiceLine> g_lines;
int g_clock_day = 0;

// The statements of store_invoice as libpq takes them: the header first, then the check of the
// cashier and the products, the lines and the payment row.
const char* const kBegin = "BEGIN";
const char* const kCommit = "COMMIT";
const char* const kHeader =
    "INSERT INTO invoices (invoice_number, customer_name, customer_phone, total_amount, "
    "created_by) VALUES ($1, $2, $3, $4, $5) RETURNING id";
const char* const kSaleRows =
    "SELECT p.id FROM users u CROSS JOIN products p WHERE u.id = $1 AND p.id IN "
    "(SELECT CAST(value AS bigint) FROM json_array_elements_text(CAST($2 AS json)))";
const char* const kLine =
    "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total_price) "
    "VALUES ($1, $2, $3, $4, $5)";
const char* const kPayment =
    "INSERT INTO invoice_payments (invoice_id, till, method, amount, received) "
    "VALUES ($1, $2, $3, $4, $5)";
// The check as the sale made it before: ahead of the header, locking the six rows it reads
// against deletion until the commit; to show what those row locks cost.
const char* const kSaleRowsLocked =
    "SELECT p.id FROM users u CROSS JOIN products p WHERE u.id = $1 AND p.id IN "
    "(SELECT CAST(value AS bigint) FROM json_array_elements_text(CAST($2 AS json))) "
    "FOR KEY SHARE";

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each benchmark sells on a day of its own, so the numbers never meet.
test_support::FixedClock next_day_clock() {
    return test_support::FixedClock(
        store::LocalDateTime::at(QDate(2025, 1, 1).addDays(++g_clock_day), 0, 0, 0));
}

class RawConnection {
  public:
    RawConnection() {
        const QByteArray options =
            QStringLiteral("host=%1 user=%2 dbname=%3")
                .arg(g_server.socket_folder, g_server.user, g_database->name())
                .toUtf8();
        m_connection = PQconnectdb(options.constData());
    }
    ~RawConnection() { PQfinish(m_connection); }
    bool ok() const { return PQstatus(m_connection) == CONNECTION_OK; }
    // Runs a statement with text values; the first cell of its result, or nothing on failure.
    // A value left out is bound as NULL. A statement with values is sent whole each time, or
    // with `prepared` prepared once on the connection (PQprepare) and then run by name.
    std::optional<QByteArray> run(const char* sql,
                                  const std::vector<std::optional<QByteArray>>& values = {},
                                  bool prepared = false) {
        std::vector<const char*> texts;
        for (const auto& value : values) texts.push_back(value ? value->constData() : nullptr);
        PGresult* result = nullptr;
        if (prepared && !values.empty()) {
            auto name = m_prepared.find(sql);
            if (name == m_prepared.end()) {
                name = m_prepared.emplace(sql, "floor_" + std::to_string(m_prepared.size())).first;
                PQclear(
                    PQprepare(m_connection, name->second.c_str(), sql, int(texts.size()), nullptr));
            }
            result = PQexecPrepared(m_connection, name->second.c_str(), int(texts.size()),
                                    texts.data(), nullptr, nullptr, 0);
        } else {
            result = PQexecParams(m_connection, sql, int(texts.size()), nullptr, texts.data(),
                                  nullptr, nullptr, 0);
        }
        const ExecStatusType status = PQresultStatus(result);
        std::optional<QByteArray> cell;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            cell = PQntuples(result) > 0 ? QByteArray(PQgetvalue(result, 0, 0)) : QByteArray();
        }
        PQclear(result);
        return cell;
    }

  private:
    PGconn* m_connection = nullptr;
    std::map<const char*, std::string> m_prepared;
};

// One sale of each kind in turn, so that they meet the same server, the same table sizes and
// the same load on the machine: store_invoice with its checks; its statements straight through
// libpq (one round trip each); the same prepared once on the libpq connection and run by name;
// those with the check made as before, locked and ahead of the header; the bare inserts without
// the check, through libpq.
// Counted: the median of each in microseconds and the two ratios.
void BM_sale_against_its_statements(benchmark::State& state) {
    constexpr int kRounds = 1500;
    RawConnection raw;
    if (!raw.ok()) {
        state.SkipWithError("no libpq connection");
        return;
    }
    test_support::FixedClock clock = next_day_clock();
    const double total = *sales::lines_total(g_lines);
    const QByteArray admin = QByteArray::number(g_admin.id);
    QStringList ids;
    for (const sales::InvoiceLine& line : g_lines) ids << QString::number(line.product_id);
    const QByteArray id_list = ('[' + ids.join(',') + ']').toUtf8();
    const QByteArray total_text = QByteArray::number(total, 'g', 17);
    const QByteArray cash = store::method_code(store::PaymentMethod::Cash).toUtf8();
    enum class Check { After, LockedBefore, None };
    const auto sell_raw = [&](Check check, bool prepared = false) {
        const QByteArray number =
            store::make_invoice_number(QStringLiteral("INV-"), clock.now(), 1).toUtf8();
        bool ok = raw.run(kBegin).has_value();
        if (check == Check::LockedBefore)
            ok = ok && raw.run(kSaleRowsLocked, {admin, id_list}).has_value();
        const std::optional<QByteArray> id = raw.run(
            kHeader, {number, QStringLiteral("مشتری").toUtf8(), "", total_text, admin}, prepared);
        ok = ok && id.has_value();
        if (check == Check::After)
            ok = ok && raw.run(kSaleRows, {admin, id_list}, prepared).has_value();
        for (const sales::InvoiceLine& line : g_lines) {
            ok = ok && raw.run(kLine,
                               {*id, QByteArray::number(line.product_id),
                                QByteArray::number(line.quantity),
                                QByteArray::number(line.unit_price, 'g', 17),
                                QByteArray::number(line.total_price, 'g', 17)},
                               prepared)
                           .has_value();
        }
        ok = ok &&
             raw.run(kPayment, {*id, "1", cash, total_text, std::nullopt}, prepared).has_value();
        return ok && raw.run(kCommit).has_value();
    };
    for (auto _ : state) {
        std::vector<double> rule_us, raw_us, prepared_us, locked_us, bare_us;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer timer;
            clock.advance_seconds(1);
            timer.start();
            sales::store_invoice(g_db, g_admin, clock, 1, QStringLiteral("INV-"),
                                 QStringLiteral("مشتری"), QString(""), g_lines, total);
            rule_us.push_back(timer.nsecsElapsed() / 1e3);
            clock.advance_seconds(1);
            timer.restart();
            if (!sell_raw(Check::After)) state.SkipWithError("a raw statement failed");
            raw_us.push_back(timer.nsecsElapsed() / 1e3);
            clock.advance_seconds(1);
            timer.restart();
            if (!sell_raw(Check::After, true)) state.SkipWithError("a raw statement failed");
            prepared_us.push_back(timer.nsecsElapsed() / 1e3);
            clock.advance_seconds(1);
            timer.restart();
            if (!sell_raw(Check::LockedBefore)) state.SkipWithError("a raw statement failed");
            locked_us.push_back(timer.nsecsElapsed() / 1e3);
            clock.advance_seconds(1);
            timer.restart();
            if (!sell_raw(Check::None)) state.SkipWithError("a raw statement failed");
            bare_us.push_back(timer.nsecsElapsed() / 1e3);
        }
        const double rule = median(rule_us);
        state.counters["rule_us"] = rule;
        state.counters["raw_us"] = median(raw_us);
        state.counters["raw_prepared_us"] = median(prepared_us);
        state.counters["locked_before_us"] = median(locked_us);
        state.counters["bare_us"] = median(bare_us);
        state.counters["to_raw"] = rule / median(raw_us);
        state.counters["to_bare"] = rule / median(bare_us);
        state.counters["to_raw_prepared"] = rule / median(prepared_us);
    }
}
BENCHMARK(BM_sale_against_its_statements)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// Four till processes of 1,000 sales each; with range(0) a fifth reads ten years of lines
// meanwhile. Counted: sales per second of the four together.
void BM_four_tills(benchmark::State& state) {
    constexpr int kTills = 4;
    constexpr int kSales = 1000;
    QTemporaryDir folder;
    const QString stop = folder.filePath(QStringLiteral("stop"));
    const QStringList connection{g_server.socket_folder, g_server.user, g_database->name()};
    for (auto _ : state) {
        QProcess reader;
        if (state.range(0)) {
            reader.start(QStringLiteral(CAFE_TILL_DRIVER),
                         QStringList{QStringLiteral("report")} + connection + QStringList{stop});
            reader.waitForStarted();
        }
        const int day = ++g_clock_day;
        QElapsedTimer wall;
        wall.start();
        std::vector<std::unique_ptr<QProcess>> tills;
        for (int till = 1; till <= kTills; ++till) {
            auto& process = tills.emplace_back(std::make_unique<QProcess>());
            process->start(QStringLiteral(CAFE_TILL_DRIVER),
                           QStringList{QStringLiteral("sell")} + connection +
                               QStringList{QString::number(till), QString::number(kSales),
                                           QDateTime(QDate(2025, 1, 1).addDays(day), QTime(8, 0))
                                               .toString(Qt::ISODate),
                                           QStringLiteral("lockstep"), QString::number(till)});
        }
        QString failures;
        for (auto& process : tills) {
            process->waitForFinished(-1);
            const QString output = QString::fromUtf8(process->readAllStandardOutput());
            if (!output.startsWith(QStringLiteral("stored=%1 refused=0 failed=0").arg(kSales)))
                failures += output;
        }
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
        state.counters["sales_per_s"] = kTills * kSales / (wall.nsecsElapsed() / 1e9);
        if (state.range(0)) {
            QFile(stop).open(QIODevice::WriteOnly);
            reader.waitForFinished(-1);
            QFile::remove(stop);
            // "runs=N failed=N": the ten-year reads that ended while the tills sold.
            state.counters["reads"] = QString::fromUtf8(reader.readAllStandardOutput())
                                          .section(QLatin1Char(' '), 0, 0)
                                          .section(QLatin1Char('='), 1)
                                          .toInt();
        }
        if (!failures.isEmpty()) state.SkipWithError(qPrintable(failures));
    }
}
BENCHMARK(BM_four_tills)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

// Starts the throw-away server and makes the database every benchmark sells into.
bool open_server(const QString& info_file) {
    if (QProcess::execute(QStringLiteral("bash"), {QStringLiteral(CAFE_POSTGRES_SCRIPT),
                                                   QStringLiteral("start"), info_file}) != 0)
        return false;
    qputenv("CAFE_TEST_POSTGRES_INFO", info_file.toUtf8());
    const std::optional<test_support::PostgresServer> server = test_support::postgres_server();
    if (!server) return false;
    g_server = *server;
    g_database = std::make_unique<test_support::ServerDatabase>(g_server);
    g_db = g_database->connect(QStringLiteral("bench"));
    store::Dialect::of(g_db).prepare_connection(g_db);
    store::init_database(g_db, [] { return std::optional<QString>(QStringLiteral("pw")); });
    g_admin = {store::query_value(g_db, QStringLiteral("SELECT id FROM users")).toLongLong(),
               QStringLiteral("admin"), 1};
    for (int i = 1; i <= 5; ++i) {
        const double price = 12500.5 * i;
        const qint64 id = store::insert_returning_id(
            g_db, QStringLiteral("INSERT INTO products (name, price, created_by) VALUES (?, ?, ?)"),
            {QStringLiteral("کالا %1").arg(i), price, g_admin.id});
        g_lines.append({id, QStringLiteral("کالا %1").arg(i), i, price, price * i});
    }
    // Ten years of three-line invoices for the reader.
    store::run_query(g_db, QStringLiteral(R"(
        INSERT INTO invoices (invoice_number, customer_name, customer_phone, total_amount,
                              created_by, created_date)
        SELECT 'OLD-' || g, 'مشتری', '', 3000, ?,
               to_char(timestamp '2016-01-01' + g * interval '5 minutes', 'YYYY-MM-DD HH24:MI:SS')
        FROM generate_series(1, 1000000) g)"),
                     {g_admin.id});
    store::run_query(g_db, QStringLiteral(R"(
        INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total_price)
        SELECT i.id, p.id, 1, 1000, 1000
        FROM invoices i CROSS JOIN (SELECT id FROM products ORDER BY id LIMIT 3) p)"));
    store::run_unprepared(g_db, QStringLiteral("VACUUM ANALYZE"));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    const QString info_file = folder.filePath(QStringLiteral("server.info"));
    if (!open_server(info_file)) {
        std::fprintf(stderr, "could not start the benchmark's PostgreSQL server\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.close();
    g_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    g_database.reset();
    QProcess::execute(QStringLiteral("bash"),
                      {QStringLiteral(CAFE_POSTGRES_SCRIPT), QStringLiteral("stop"), info_file});
    return 0;
}
