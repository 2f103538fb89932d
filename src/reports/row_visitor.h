// SPDX-License-Identifier: GPL-3.0-or-later
// Handing every row of a long read to C++ from inside the engine's own loop, for sums too many
// rows long to step through one by one.
#pragma once

#include <sqlite3.h>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <exception>
#include <functional>

namespace reports {

namespace detail {
// A value of a row of a server's binary result, for VisitedRow (row_visitor_server.cpp).
bool server_is_null(const void* result, int row, int column);
qint64 server_integer(const void* result, int row, int column);
double server_real(const void* result, int row, int column);
}  // namespace detail

// The values of one visited row, by their place in the statement's list of values: a row the
// SQLite engine hands to visit_rows(...), or a row of a server's binary result.
class VisitedRow {
  public:
    static VisitedRow of_file_row(void* const* values) { return VisitedRow(values, nullptr, 0, 0); }
    // The row's values from `first_column` on.
    static VisitedRow of_server_row(const void* result, int row, int first_column) {
        return VisitedRow(nullptr, result, row, first_column);
    }

    // Inline: a report asks for every value of millions of rows.
    bool is_null(int column) const {
        if (m_result) return detail::server_is_null(m_result, m_row, m_first_column + column);
        return sqlite3_value_type(value_at(column)) == SQLITE_NULL;
    }
    qint64 integer(int column) const {
        if (m_result) return detail::server_integer(m_result, m_row, m_first_column + column);
        return sqlite3_value_int64(value_at(column));
    }
    double real(int column) const {
        if (m_result) return detail::server_real(m_result, m_row, m_first_column + column);
        return sqlite3_value_double(value_at(column));
    }

  private:
    VisitedRow(void* const* values, const void* result, int row, int first_column)
        : m_values(values), m_result(result), m_row(row), m_first_column(first_column) {}

    sqlite3_value* value_at(int column) const {
        return static_cast<sqlite3_value*>(m_values[column]);
    }

    void* const* m_values;  // SQLite's sqlite3_value pointers
    const void* m_result;   // libpq's PGresult
    int m_row;
    int m_first_column;
};

using RowVisitor = std::function<void(const VisitedRow&)>;

// While it lives, statements on `db` may call the aggregate visit_rows(a, b, ...), which hands
// the values of each row it aggregates to `visitor`. SQLite connections only. Grouping three
// million lines by a handful of keys costs SQLite a sort of all of them; a hash table fed from
// the engine's loop keeps the cost close to the bare walk of the lines.
class RowVisit {
  public:
    RowVisit(const QSqlDatabase& db, RowVisitor visitor);  // throws store::SqlError
    ~RowVisit();
    RowVisit(const RowVisit&) = delete;
    RowVisit& operator=(const RowVisit&) = delete;

    // Called by the engine for each row; false when the visitor failed (its failure is kept
    // and the statement ends).
    bool visit(void* const* values) noexcept;
    // Throws the visitor's failure, if it had one.
    void rethrow() const;

  private:
    void* m_connection = nullptr;
    RowVisitor m_visitor;
    std::exception_ptr m_failure;
};

// One walk of rows written for each engine. On a file the statement's select list aggregates
// with visit_rows(...) and the engine's own loop hands each row over, in the order of the date
// index (ties by invoice id) and then of each invoice's lines by id. On a server it is a plain
// SELECT read in batches from a cursor, whose first three values are that order (the invoice's
// created_date, its id, the line's id) and which is ordered by the date alone: the walk puts
// the rows of one date in id order itself (the server's sort of every line would cost more than
// the rest of the walk) and hands the visitor the values after those three. Both give the same
// rows in the same order, so sums taken by the visitor agree to the last digit.
struct RowWalk {
    QString file_sql;
    QString server_sql;
};

// Runs the walk for the engine of `db` with `values` bound, handing each row to `visitor`. On a
// server it must run inside a transaction (its cursor lives there). Throws store::SqlError, or
// the visitor's own failure.
void visit_rows(const QSqlDatabase& db, const RowWalk& walk, const QVariantList& values,
                const RowVisitor& visitor);

// The server's half of visit_rows (row_visitor_server.cpp).
void visit_server_rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                       const RowVisitor& visitor);

}  // namespace reports
