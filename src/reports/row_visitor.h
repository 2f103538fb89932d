// SPDX-License-Identifier: GPL-3.0-or-later
// Handing every row of a long read to C++ from inside the engine's own loop, for sums too many
// rows long to step through one by one.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <exception>
#include <functional>

namespace reports {

// The values of one visited row, by their place in the call of visit_rows(...).
class VisitedRow {
  public:
    explicit VisitedRow(void* const* values) : m_values(values) {}
    bool is_null(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;

  private:
    void* const* m_values;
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

// Runs `sql` (whose select list aggregates with visit_rows) with `values` bound, handing each
// row to `visitor`. Throws store::SqlError, or the visitor's own failure.
void visit_rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                const RowVisitor& visitor);

}  // namespace reports
