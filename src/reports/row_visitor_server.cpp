// SPDX-License-Identifier: GPL-3.0-or-later
// The server's walk of rows: a cursor over the statement, fetched in binary batches through
// libpq on the driver's own connection, each row handed to the visitor.
#include "reports/row_visitor.h"

#include "store/engine_handles.h"
#include "store/sql.h"

#include <libpq-fe.h>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <vector>

namespace reports {
namespace {

// Rows fetched at a time: few enough to keep a batch small, many enough that the round trips
// cost nothing beside the rows.
const QByteArray kFetchBatch = QByteArrayLiteral("FETCH 20000 FROM report_rows");
const QByteArray kDeclare = QByteArrayLiteral("DECLARE report_rows NO SCROLL CURSOR FOR ");
const QByteArray kClose = QByteArrayLiteral("CLOSE report_rows");

// Column types the visitor reads: bigint, integer, double precision.
constexpr Oid kReadableTypes[] = {20, 23, 701};

constexpr int kTextFormat = 0;
constexpr int kBinaryFormat = 1;

struct ClearResult {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

[[noreturn]] void fail(PGconn* connection, const PGresult* result) {
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* message = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    throw store::SqlError(
        QString::fromUtf8(message ? message : PQerrorMessage(connection)).trimmed(),
        QString::fromLatin1(code ? code : ""), PQstatus(connection) == CONNECTION_OK);
}

// The statement's "?" placeholders numbered as the server writes them ("$1", "$2", ...); the
// walks' statements hold no question mark in a literal.
QByteArray numbered_placeholders(const QString& sql) {
    QString numbered;
    int next = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?')) {
            numbered += QLatin1Char('$') + QString::number(++next);
        } else {
            numbered += c;
        }
    }
    return numbered.toUtf8();
}

Result run(PGconn* connection, const QByteArray& statement, const std::vector<QByteArray>& values,
           int result_format, ExecStatusType expected) {
    std::vector<const char*> texts;
    texts.reserve(values.size());
    for (const QByteArray& value : values) texts.push_back(value.isNull() ? nullptr : value.data());
    Result result(PQexecParams(connection, statement.constData(), static_cast<int>(texts.size()),
                               nullptr, texts.data(), nullptr, nullptr, result_format));
    if (!result || PQresultStatus(result.get()) != expected) fail(connection, result.get());
    return result;
}

void check_column_types(const PGresult* batch) {
    for (int column = 0; column < PQnfields(batch); ++column) {
        const Oid type = PQftype(batch, column);
        if (std::find(std::begin(kReadableTypes), std::end(kReadableTypes), type) ==
            std::end(kReadableTypes)) {
            throw store::SqlError(QStringLiteral("column %1 of the walk has type %2, not a number")
                                      .arg(QString::fromUtf8(PQfname(batch, column)))
                                      .arg(type));
        }
    }
}

}  // namespace

void visit_server_rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                       const RowVisitor& visitor) {
    PGconn* connection = store::server_handle(db);
    if (!connection) throw store::SqlError(QStringLiteral("not an open PostgreSQL connection"));
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<size_t>(values.size()));
    for (const QVariant& value : values) {
        texts.push_back(value.isNull() ? QByteArray() : value.toString().toUtf8());
    }
    run(connection, kDeclare + numbered_placeholders(sql), texts, kTextFormat, PGRES_COMMAND_OK);
    bool checked = false;
    for (;;) {
        const Result batch = run(connection, kFetchBatch, {}, kBinaryFormat, PGRES_TUPLES_OK);
        if (!checked) {
            check_column_types(batch.get());
            checked = true;
        }
        const int rows = PQntuples(batch.get());
        if (rows == 0) break;
        for (int row = 0; row < rows; ++row) visitor(VisitedRow::of_server_row(batch.get(), row));
    }
    run(connection, kClose, {}, kTextFormat, PGRES_COMMAND_OK);
}

}  // namespace reports
