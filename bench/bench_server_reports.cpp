// SPDX-License-Identifier: GPL-3.0-or-later
// The reports and the invoice list's first page on a PostgreSQL server holding a generated
// growth file (1M invoices by default, CAFE_BENCH_SERVER_INVOICES), each against its bare SQL
// sent straight through libpq on the same server, by turns in the same run. The server is a
// throw-away one started by tests/support/postgres-server and stopped at the end.
#include "growth.h"
#include "paired.h"
#include "records/invoice_list_model.h"
#include "records/invoice_list_reads.h"
#include "reports/period_report.h"
#include "reports/report_periods.h"
#include "reports/user_sales_report.h"
#include "store/dialect.h"
#include "store/engine_handles.h"
#include "store/sql.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kServerScript = QStringLiteral(CAFE_SOURCE_DIR "/tests/support/postgres-server");

// The plain scan of the range's lines, summed on the server: what any report must at least
// read there.
const QByteArray kPlainScan = QByteArrayLiteral(
    "SELECT sum(ii.total_price) FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id "
    "WHERE i.created_date BETWEEN $1 AND $2");
// The list's first page as bare SQL: the same join, order and page.
const QByteArray kFirstPage = QByteArrayLiteral(
    "SELECT i.id, i.invoice_number, i.customer_name, i.customer_phone, i.total_amount, "
    "u.username, i.created_date FROM invoices i JOIN users u ON u.id = i.created_by "
    "ORDER BY i.created_date DESC, i.id DESC LIMIT $1");

struct ClearResult {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

Result run(PGconn* connection, const QByteArray& sql, const std::vector<QByteArray>& values = {},
           int format = 0) {
    std::vector<const char*> texts;
    for (const QByteArray& value : values) texts.push_back(value.constData());
    Result result(PQexecParams(connection, sql.constData(), static_cast<int>(texts.size()), nullptr,
                               texts.data(), nullptr, nullptr, format));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN)
        qFatal("%s: %s", sql.constData(), PQerrorMessage(connection));
    return result;
}

// The throw-away server and the generated file copied into a database on it.
class BenchServer {
  public:
    BenchServer() {
        m_info = m_dir.filePath(QStringLiteral("server.info"));
        if (QProcess::execute(QStringLiteral("bash"),
                              {kServerScript, QStringLiteral("start"), m_info}) != 0)
            qFatal("the server could not be started");
        QFile info(m_info);
        if (!info.open(QIODevice::ReadOnly)) qFatal("PostgreSQL is not installed");
        const QStringList lines = QString::fromUtf8(info.readAll()).split(QLatin1Char('\n'));
        m_socket = lines.value(0);
        m_user = lines.value(1);
        admin(QStringLiteral("CREATE DATABASE bench TEMPLATE cafe_template"));
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench"));
        db.setHostName(m_socket);
        db.setUserName(m_user);
        db.setDatabaseName(QStringLiteral("bench"));
        if (!db.open()) qFatal("cannot connect to the bench server");
    }
    ~BenchServer() {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
        QProcess::execute(QStringLiteral("bash"), {kServerScript, QStringLiteral("stop"), m_info});
    }

    PGconn* connection() const { return store::server_handle(db); }

    // Copies the five tables of the SQLite file at `path` with COPY, then builds the indexes
    // and gathers the planner's statistics.
    void load(const QString& path) {
        QSqlDatabase file =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
        file.setDatabaseName(path);
        file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!file.open()) qFatal("cannot open the generated file");
        const store::Dialect& server = store::Dialect::of(db);
        for (const QString& table :
             {QStringLiteral("users"), QStringLiteral("products"), QStringLiteral("invoices"),
              QStringLiteral("invoice_items"), QStringLiteral("cafe_settings")}) {
            store::run_unprepared(db, server.create_table(table));
            copy_table(file, table, store::Dialect::of(file).table_columns(file, table));
        }
        for (const QString& index : server.index_names())
            store::run_unprepared(db, server.create_index(index));
        store::run_unprepared(db, QStringLiteral("VACUUM ANALYZE"));
        file.close();
        file = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("source"));
    }

    QSqlDatabase db;

  private:
    void admin(const QString& statement) {
        const QString name = QStringLiteral("bench_admin");
        {
            QSqlDatabase maintenance = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            maintenance.setHostName(m_socket);
            maintenance.setUserName(m_user);
            maintenance.setDatabaseName(QStringLiteral("postgres"));
            if (!maintenance.open()) qFatal("cannot connect to the bench server");
            store::run_unprepared(maintenance, statement);
            maintenance.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    static void append_copy_text(QByteArray& line, const QVariant& value) {
        if (value.isNull()) {
            line += "\\N";
        } else if (value.typeId() == QMetaType::Double) {
            line += QByteArray::number(value.toDouble(), 'g', 17);
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            line += QByteArray::number(value.toLongLong());
        } else {
            for (const char c : value.toString().toUtf8()) {
                switch (c) {
                    case '\\':
                        line += "\\\\";
                        break;
                    case '\t':
                        line += "\\t";
                        break;
                    case '\n':
                        line += "\\n";
                        break;
                    case '\r':
                        line += "\\r";
                        break;
                    default:
                        line += c;
                }
            }
        }
    }

    void copy_table(const QSqlDatabase& file, const QString& table, const QStringList& columns) {
        PGconn* server = connection();
        const QString list = columns.join(QStringLiteral(", "));
        run(server, QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, list).toUtf8());
        QSqlQuery rows(file);
        rows.setForwardOnly(true);
        if (!rows.exec(QStringLiteral("SELECT %1 FROM %2").arg(list, table)))
            qFatal("cannot read the file");
        QByteArray chunk;
        while (rows.next()) {
            for (int c = 0; c < columns.size(); ++c) {
                if (c > 0) chunk += '\t';
                append_copy_text(chunk, rows.value(c));
            }
            chunk += '\n';
            if (chunk.size() > (1 << 20)) {
                PQputCopyData(server, chunk.constData(), static_cast<int>(chunk.size()));
                chunk.clear();
            }
        }
        if (!chunk.isEmpty())
            PQputCopyData(server, chunk.constData(), static_cast<int>(chunk.size()));
        if (PQputCopyEnd(server, nullptr) != 1) qFatal("COPY failed: %s", PQerrorMessage(server));
        const Result done(PQgetResult(server));
        if (PQresultStatus(done.get()) != PGRES_COMMAND_OK)
            qFatal("COPY %s failed: %s", qPrintable(table), PQerrorMessage(server));
        while (PGresult* rest = PQgetResult(server)) PQclear(rest);
    }

    QTemporaryDir m_dir;
    QString m_info;
    QString m_socket;
    QString m_user;
};

BenchServer* g_server = nullptr;

int invoices_on_server() {
    const int set = qEnvironmentVariableIntValue("CAFE_BENCH_SERVER_INVOICES");
    return set > 0 ? set : 1'000'000;
}

reports::StoredRange ten_years() {
    return reports::stored_range(
        *store::parse_jalali_range(QStringLiteral("1394/08/01"), QStringLiteral("1404/08/01")));
}

std::vector<QByteArray> bounds(const reports::StoredRange& range) {
    return {range.start.toUtf8(), range.end.toUtf8()};
}

QByteArray numbered(const QString& sql) {
    QString text = sql;
    text.replace(text.indexOf(QLatin1Char('?')), 1, QStringLiteral("$1"));
    text.replace(text.indexOf(QLatin1Char('?')), 1, QStringLiteral("$2"));
    return text.toUtf8();
}

// The walk's own statement as bare SQL: a cursor over it, every row fetched in binary batches of
// the program's size one after the other, nothing done for any row.
void bare_walk(PGconn* connection, const QString& sql, const reports::StoredRange& range) {
    run(connection, "BEGIN");
    run(connection, "DECLARE bare NO SCROLL CURSOR FOR " + numbered(sql), bounds(range));
    for (;;) {
        const Result batch = run(connection, "FETCH 20000 FROM bare", {}, 1);
        if (PQntuples(batch.get()) == 0) break;
        benchmark::DoNotOptimize(PQgetvalue(batch.get(), 0, 0));
    }
    run(connection, "COMMIT");
}

// The same cursor run through on the server alone, nothing sent: the server's part of the walk.
void server_part(PGconn* connection, const QString& sql, const reports::StoredRange& range) {
    run(connection, "BEGIN");
    run(connection, "DECLARE bare NO SCROLL CURSOR FOR " + numbered(sql), bounds(range));
    run(connection, "MOVE ALL FROM bare");
    run(connection, "COMMIT");
}

void report_against_floors(benchmark::State& state, const QString& server_sql,
                           const std::function<void()>& report) {
    PGconn* connection = g_server->connection();
    const reports::StoredRange range = ten_years();
    bench_support::paired(state, report, [&] { bare_walk(connection, server_sql, range); });
    // The plain scan summed on the server, once, for scale.
    const double scan = bench_support::seconds_of(
        [&] { benchmark::DoNotOptimize(run(connection, kPlainScan, bounds(range))); });
    state.counters["plain_scan_ms"] = scan * 1e3;
    state.counters["server_part_ms"] =
        bench_support::seconds_of([&] { server_part(connection, server_sql, range); }) * 1e3;
}

void BM_server_period_report_ten_years(benchmark::State& state) {
    report_against_floors(state, reports::kPeriodReportServerSql, [] {
        benchmark::DoNotOptimize(reports::read_period_report(g_server->db, ten_years()));
    });
}

void BM_server_user_sales_report_ten_years(benchmark::State& state) {
    report_against_floors(state, reports::kUserSalesReportServerSql, [] {
        benchmark::DoNotOptimize(reports::read_user_sales_report(g_server->db, ten_years()));
    });
}

void BM_server_list_first_page(benchmark::State& state) {
    PGconn* connection = g_server->connection();
    const int rows = records::InvoiceListModel::kPageRows;
    bench_support::paired(
        state,
        [&] {
            benchmark::DoNotOptimize(
                records::read_list_page(g_server->db, std::nullopt, std::nullopt, rows));
        },
        [&] { benchmark::DoNotOptimize(run(connection, kFirstPage, {QByteArray::number(rows)})); });
    // Beside it, through Qt's driver: the same text with the limit written in, unbound (its
    // rows come one at a time); the statement through store::PreparedQuery (prepared once for
    // the session and run by name); and bound afresh each time, as the list read before, which
    // the driver prepares, executes and deallocates, three round trips where the bare SQL takes
    // one.
    QString inline_sql = QString::fromUtf8(kFirstPage);
    inline_sql.replace(QStringLiteral("$1"), QString::number(rows));
    const double one_trip = bench_support::seconds_of([&] {
        for (int i = 0; i < 100; ++i) {
            QSqlQuery query(g_server->db);
            query.setForwardOnly(true);
            query.exec(inline_sql);
            while (query.next()) benchmark::DoNotOptimize(query.value(0));
        }
    });
    state.counters["qt_unbound_ms"] = one_trip / 100 * 1e3;
    // And the same statement prepared once and run again: one round trip a page.
    QString bound_sql = QString::fromUtf8(kFirstPage);
    bound_sql.replace(QStringLiteral("$1"), QStringLiteral("?"));
    store::PreparedQuery prepared(g_server->db, bound_sql);
    const double prepared_once = bench_support::seconds_of([&] {
        for (int i = 0; i < 100; ++i) {
            QSqlQuery& query = prepared.run({rows});
            while (query.next()) benchmark::DoNotOptimize(query.value(0));
        }
    });
    state.counters["qt_prepared_once_ms"] = prepared_once / 100 * 1e3;
    const double bound_each_time = bench_support::seconds_of([&] {
        for (int i = 0; i < 100; ++i) {
            QSqlQuery query(g_server->db);
            query.setForwardOnly(true);
            query.prepare(bound_sql);
            query.addBindValue(rows);
            query.exec();
            while (query.next()) benchmark::DoNotOptimize(query.value(0));
        }
    });
    state.counters["qt_bound_each_time_ms"] = bound_each_time / 100 * 1e3;
}

}  // namespace

BENCHMARK(BM_server_period_report_ten_years)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_server_user_sales_report_ten_years)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_server_list_first_page)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "<+0330>-3:30");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchServer server;
    const int invoices = invoices_on_server();
    const double load =
        bench_support::seconds_of([&] { server.load(bench_support::growth_file(invoices)); });
    benchmark::AddCustomContext("server_invoices", std::to_string(invoices));
    benchmark::AddCustomContext("server_load_s", std::to_string(load));
    g_server = &server;
    // For looking at the server's plans by hand: it stays up until a line is read.
    if (qEnvironmentVariableIsSet("CAFE_BENCH_SERVER_HOLD")) {
        std::printf("server socket: %s\n", qPrintable(server.db.hostName()));
        std::fflush(stdout);
        std::getchar();
    }
    benchmark::RunSpecifiedBenchmarks();
    g_server = nullptr;
    benchmark::Shutdown();
    return 0;
}
