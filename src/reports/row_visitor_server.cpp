// SPDX-License-Identifier: GPL-3.0-or-later
// The server's walk of rows: a cursor over the statement, fetched in binary batches through
// libpq on the driver's own connection, the next batch asked for before the last one is summed
// (so the server produces it meanwhile), the rows of each date put in id order and handed to
// the visitor.
#include "reports/row_visitor.h"

#include "store/engine_handles.h"
#include "store/sql.h"

#include <libpq-fe.h>
#include <QVariant>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace reports {
namespace {

// A server's binary values: the walks read bigint, integer and double precision columns, in the
// network's byte order, and the date as text.
constexpr Oid kBigint = 20;
constexpr Oid kInteger = 23;
constexpr Oid kDouble = 701;
constexpr Oid kReadableTypes[] = {kBigint, kInteger, kDouble};
constexpr Oid kText = 25;

template <typename T>
T read_big_endian(const char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return qFromBigEndian(value);
}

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

// Rows fetched at a time: few enough to keep a batch small, many enough that the round trips
// cost nothing beside the rows.
const QByteArray kDeclare = QByteArrayLiteral("DECLARE report_rows NO SCROLL CURSOR FOR ");
const QByteArray kFetchBatch = QByteArrayLiteral("FETCH 20000 FROM report_rows");
const QByteArray kClose = QByteArrayLiteral("CLOSE report_rows");

constexpr int kTextFormat = 0;

// Takes what is left of the statement's results, so the connection can be used again.
void drain(PGconn* connection) {
    while (PGresult* rest = PQgetResult(connection)) PQclear(rest);
}

// The walk's first three values: the date it is ordered by, then the two ids that order the
// rows of one date.
enum OrderColumn { kDate, kInvoiceId, kLineId, kOrderColumns };

void check_column_types(const PGresult* batch) {
    const bool order_readable =
        PQnfields(batch) > kOrderColumns && PQftype(batch, kDate) == kText &&
        PQftype(batch, kInvoiceId) == kBigint && PQftype(batch, kLineId) == kBigint;
    if (!order_readable) {
        throw store::SqlError(
            QStringLiteral("the walk does not begin with a date and two bigint ids"));
    }
    for (int column = kOrderColumns; column < PQnfields(batch); ++column) {
        const Oid type = PQftype(batch, column);
        if (std::find(std::begin(kReadableTypes), std::end(kReadableTypes), type) ==
            std::end(kReadableTypes)) {
            throw store::SqlError(QStringLiteral("column %1 of the walk has type %2, not a number")
                                      .arg(QString::fromUtf8(PQfname(batch, column)))
                                      .arg(type));
        }
    }
}

// Gathers the rows of one date (the server gives the dates in order) and hands them to the
// visitor by invoice id, then line id, once the next date comes. A date's rows may begin in one
// batch and end in a later one: the batches are held until their rows are handed over.
class SameDateRows {
  public:
    explicit SameDateRows(const RowVisitor& visitor) : m_visitor(visitor) {}

    void add(const std::shared_ptr<PGresult>& batch, int row) {
        const char* date = PQgetvalue(batch.get(), row, kDate);
        const int length = PQgetlength(batch.get(), row, kDate);
        if (!m_rows.empty() && (length != m_date.size() ||
                                std::memcmp(date, m_date.constData(), size_t(length)) != 0)) {
            hand_over();
        }
        if (m_rows.empty()) m_date = QByteArray(date, length);
        if (m_held.empty() || m_held.back() != batch) m_held.push_back(batch);
        m_rows.push_back({batch.get(), row,
                          read_big_endian<qint64>(PQgetvalue(batch.get(), row, kInvoiceId)),
                          read_big_endian<qint64>(PQgetvalue(batch.get(), row, kLineId))});
    }

    void hand_over() {
        const auto by_ids = [](const Row& a, const Row& b) {
            return a.invoice != b.invoice ? a.invoice < b.invoice : a.line < b.line;
        };
        if (!std::is_sorted(m_rows.begin(), m_rows.end(), by_ids)) {
            std::sort(m_rows.begin(), m_rows.end(), by_ids);
        }
        for (const Row& row : m_rows) {
            m_visitor(VisitedRow::of_server_row(row.batch, row.row, kOrderColumns));
        }
        m_rows.clear();
        m_held.clear();
    }

  private:
    struct Row {
        const PGresult* batch;
        int row;
        qint64 invoice;
        qint64 line;
    };

    const RowVisitor& m_visitor;
    QByteArray m_date;
    std::vector<Row> m_rows;
    std::vector<std::shared_ptr<PGresult>> m_held;  // the batches m_rows point into
};

}  // namespace

namespace detail {

bool server_is_null(const void* result, int row, int column) {
    return PQgetisnull(static_cast<const PGresult*>(result), row, column) != 0;
}

qint64 server_integer(const void* result, int row, int column) {
    const auto* values = static_cast<const PGresult*>(result);
    if (PQgetisnull(values, row, column)) return 0;
    const char* bytes = PQgetvalue(values, row, column);
    switch (PQftype(values, column)) {
        case kBigint:
            return read_big_endian<qint64>(bytes);
        case kInteger:
            return read_big_endian<qint32>(bytes);
        case kDouble:
            return static_cast<qint64>(std::bit_cast<double>(read_big_endian<quint64>(bytes)));
        default:
            return 0;
    }
}

double server_real(const void* result, int row, int column) {
    const auto* values = static_cast<const PGresult*>(result);
    if (PQgetisnull(values, row, column)) return 0;
    if (PQftype(values, column) == kDouble) {
        return std::bit_cast<double>(read_big_endian<quint64>(PQgetvalue(values, row, column)));
    }
    return static_cast<double>(server_integer(result, row, column));
}

}  // namespace detail

void visit_server_rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                       const RowVisitor& visitor) {
    PGconn* connection = store::server_handle(db);
    if (!connection) throw store::SqlError(QStringLiteral("not an open PostgreSQL connection"));
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<size_t>(values.size()));
    for (const QVariant& value : values) {
        texts.push_back(value.isNull() ? QByteArray() : value.toString().toUtf8());
    }
    std::vector<const char*> pointers;
    for (const QByteArray& text : texts) pointers.push_back(text.isNull() ? nullptr : text.data());
    const QByteArray declare = kDeclare + numbered_placeholders(sql);
    const Result declared(PQexecParams(connection, declare.constData(),
                                       static_cast<int>(pointers.size()), nullptr, pointers.data(),
                                       nullptr, nullptr, kTextFormat));
    if (PQresultStatus(declared.get()) != PGRES_COMMAND_OK) fail(connection, declared.get());

    const auto ask_for_batch = [connection] {
        if (!PQsendQueryParams(connection, kFetchBatch.constData(), 0, nullptr, nullptr, nullptr,
                               nullptr, kBinaryFormat))
            fail(connection, nullptr);
    };
    const auto take_batch = [connection] {
        std::shared_ptr<PGresult> batch(PQgetResult(connection), ClearResult());
        drain(connection);
        if (PQresultStatus(batch.get()) != PGRES_TUPLES_OK) fail(connection, batch.get());
        return batch;
    };
    SameDateRows same_date(visitor);
    ask_for_batch();
    try {
        bool checked = false;
        for (;;) {
            const std::shared_ptr<PGresult> batch = take_batch();
            const int rows = PQntuples(batch.get());
            if (rows == 0) break;
            ask_for_batch();
            if (!checked) {
                check_column_types(batch.get());
                checked = true;
            }
            for (int row = 0; row < rows; ++row) same_date.add(batch, row);
        }
        same_date.hand_over();
    } catch (...) {
        drain(connection);
        throw;
    }
    const Result closed(PQexec(connection, kClose.constData()));
    if (PQresultStatus(closed.get()) != PGRES_COMMAND_OK) fail(connection, closed.get());
}

}  // namespace reports
