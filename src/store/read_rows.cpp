// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a statement's rows whole: through the driver, or on a server through libpq.
#include "store/read_rows.h"

#include "store/dialect.h"
#include "store/engine_handles.h"
#include "store/server_connection.h"
#include "store/server_statements.h"
#include "store/sql.h"

#include <libpq-fe.h>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace store {
namespace {

// The server's types that the driver reads as numbers or truth values; any other comes back as
// text, as the driver gives it.
constexpr Oid kBool = 16;
constexpr Oid kBigint = 20;
constexpr Oid kSmallint = 21;
constexpr Oid kInteger = 23;
constexpr Oid kReal = 700;
constexpr Oid kDouble = 701;

// Frees the libpq result on every way out of its scope, including a visitor that throws halfway
// through the rows.
struct ClearResult {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// Gives a null its column's type, so a null bigint is a null qlonglong and not an untyped variant.
// The cases must stay in step with value_of, or a column would change type between its null and
// its filled rows.
QMetaType type_of(Oid type) {
    switch (type) {
        case kBool:
            return QMetaType::fromType<bool>();
        case kBigint:
            return QMetaType::fromType<qlonglong>();
        case kSmallint:
        case kInteger:
            return QMetaType::fromType<int>();
        case kReal:
        case kDouble:
            return QMetaType::fromType<double>();
        default:
            return QMetaType::fromType<QString>();
    }
}

template <typename Number>
Number number_of(const char* text, int length) {
    // Starts at zero because from_chars leaves it untouched when the text does not parse or is out
    // of range. Parsing ignores the locale, so "1.5" reads the same where the decimal sign is a
    // comma.
    Number number{};
    std::from_chars(text, text + length, number);
    return number;
}

double double_of(const char* text, int length) {
    const std::string_view value(text, size_t(length));
    if (value == "Infinity") return std::numeric_limits<double>::infinity();
    if (value == "-Infinity") return -std::numeric_limits<double>::infinity();
    if (value == "NaN") return std::numeric_limits<double>::quiet_NaN();
    return number_of<double>(text, length);
}

// A value of the server's text form as the driver reads it (a bigint as a signed one, see
// same_on_both_engines).
QVariant value_of(const PGresult* result, int row, int column) {
    const Oid type = PQftype(result, column);
    // Asked before the text is read, since libpq gives an empty string for a null, which would
    // otherwise come back as 0, false or an empty text.
    if (PQgetisnull(result, row, column)) return QVariant(type_of(type));
    const char* text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (type) {
        case kBool:
            return QVariant(text[0] == 't');
        case kBigint:
            return QVariant(number_of<qlonglong>(text, length));
        case kSmallint:
        case kInteger:
            return QVariant(number_of<int>(text, length));
        case kReal:
        case kDouble:
            return QVariant(double_of(text, length));
        default:
            return QVariant(QString::fromUtf8(text, length));
    }
}

// A bound value in the server's text form; a null one is a null pointer.
QByteArray text_of(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        case QMetaType::Double:
            // Seventeen significant digits are enough for the server to read back the very same
            // double: 0.1 is sent as 0.10000000000000001.
            return QByteArray::number(value.toDouble(), 'g',
                                      std::numeric_limits<double>::max_digits10);
        default:
            return value.toString().toUtf8();
    }
}

// Builds the error from the result's own fields where it has them. A null result, or one without a
// primary message, falls back to the connection's message, and a missing SQLSTATE becomes an empty
// code.
SqlError server_failure(PGconn* connection, const PGresult* result) {
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* message = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const bool open = PQstatus(connection) == CONNECTION_OK;
    const QString text =
        QString::fromUtf8(message ? message : PQerrorMessage(connection)).trimmed();
    // With the connection gone, just the first line of the message is kept, as libpq's text for a
    // lost connection can run over several.
    if (!open)
        return SqlError(connection_lost_text(text.section(QLatin1Char('\n'), 0, 0)),
                        QString::fromLatin1(code ? code : ""), false);
    return SqlError(text, QString::fromLatin1(code ? code : ""), true);
}

// A row of the server's result.
class ServerRow final : public ReadRow {
  public:
    ServerRow(const PGresult* result, int row) : m_result(result), m_row(row) {}
    QVariant value(int column) const override { return value_of(m_result, m_row, column); }

  private:
    // Borrowed: visit_server_rows clears the result after the last visit, so a visitor must not
    // keep the row beyond its call. The values it read are copies and may be kept.
    const PGresult* m_result;
    int m_row;
};

// The current row of a driver's query.
class DriverRow final : public ReadRow {
  public:
    explicit DriverRow(const QSqlQuery& query) : m_query(query) {}
    QVariant value(int column) const override { return m_query.value(column); }

  private:
    // A reference to the live query, so one DriverRow serves the whole loop and shows whichever
    // row next() last moved to.
    const QSqlQuery& m_query;
};

// The whole result is in memory before the first visit, so a statement that fails on the server
// throws without having visited a row.
void visit_server_rows(const QSqlDatabase& db, PGconn* connection, const QString& sql,
                       const QVariantList& values,
                       const std::function<void(const ReadRow& row)>& visit) {
    // Owns the bytes that the pointers refer to, so it has to outlive the libpq call. An empty
    // text is sent as a pointer to an empty string, which keeps it distinct from a null.
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    texts.reserve(size_t(values.size()));
    for (const QVariant& value : values) {
        const bool null = bound_as_null(value);
        texts.push_back(null ? QByteArray() : text_of(value));
        pointers.push_back(null ? nullptr : texts.back().constData());
    }
    // Prepared once for the session, as every statement is there; sent whole when the session
    // holds its most.
    const QByteArray name = server_statement(db, sql).toUtf8();
    // No lengths or formats are passed because every parameter is zero-terminated text, and the
    // final 0 asks for text results, the form value_of parses.
    const Result result(
        name.isEmpty()
            ? PQexecParams(connection, numbered_placeholders(sql).toUtf8().constData(),
                           int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0)
            : PQexecPrepared(connection, name.constData(), int(pointers.size()), pointers.data(),
                             nullptr, nullptr, 0));
    // A query that matches no rows has this status too and simply visits nothing; a statement that
    // returns no row set does not, and ends up here as a failure.
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw server_failure(connection, result.get());
    const int rows = PQntuples(result.get());
    for (int row = 0; row < rows; ++row) visit(ServerRow(result.get(), row));
}

// Visits each row as it is fetched, so unlike the server path it can throw after some rows have
// been visited; a caller collecting them must then discard what it has.
void visit_driver_rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                       const std::function<void(const ReadRow& row)>& visit) {
    QSqlQuery query = run_query(db, sql, values);
    const DriverRow row(query);
    while (query.next()) visit(row);
    // The failure that ended the rows early, an interrupt among them.
    if (query.lastError().isValid()) throw failure_of(query.driver(), query.lastError());
}

}  // namespace

void visit_rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                const std::function<void(const ReadRow& row)>& visit) {
    if (Dialect::of(db).engine() == Engine::Postgres) {
        // Comes before the handle is taken, so that the handle belongs to the connection in use
        // after any reconnection.
        reconnect_if_lost(db);
        PGconn* connection = server_handle(db);
        // An active status means a command is still running on this connection, where libpq cannot
        // start another. A transaction that is open but idle does not count as active and takes
        // the direct path.
        if (connection && PQtransactionStatus(connection) != PQTRANS_ACTIVE)
            return visit_server_rows(db, connection, sql, values, visit);
    }
    // Serves the other engine, and also a server connection whose handle is null or busy.
    visit_driver_rows(db, sql, values, visit);
}

}  // namespace store
