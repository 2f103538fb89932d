// SPDX-License-Identifier: GPL-3.0-or-later
// The visit_rows aggregate, registered on a SQLite connection for the length of one read.
#include "reports/row_visitor.h"

#include "store/sql.h"

#include <sqlite3.h>
#include <QSqlDriver>
#include <QVariant>

namespace reports {
namespace {

constexpr const char* kFunctionName = "visit_rows";

sqlite3_value* value_at(void* const* values, int column) {
    return static_cast<sqlite3_value*>(values[column]);
}

void visit_step(sqlite3_context* context, int, sqlite3_value** values) {
    auto* visit = static_cast<RowVisit*>(sqlite3_user_data(context));
    if (!visit->visit(reinterpret_cast<void* const*>(values))) {
        sqlite3_result_error(context, "the rows could not be summed", -1);
    }
}

void visit_final(sqlite3_context* context) { sqlite3_result_null(context); }

sqlite3* sqlite_handle(const QSqlDatabase& db) {
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

}  // namespace

bool VisitedRow::is_null(int column) const {
    return sqlite3_value_type(value_at(m_values, column)) == SQLITE_NULL;
}

qint64 VisitedRow::integer(int column) const {
    return sqlite3_value_int64(value_at(m_values, column));
}

double VisitedRow::real(int column) const {
    return sqlite3_value_double(value_at(m_values, column));
}

RowVisit::RowVisit(const QSqlDatabase& db, RowVisitor visitor) : m_visitor(std::move(visitor)) {
    sqlite3* connection = sqlite_handle(db);
    if (!connection) throw store::SqlError(QStringLiteral("not an open SQLite connection"));
    const int result = sqlite3_create_function_v2(connection, kFunctionName, -1, SQLITE_UTF8, this,
                                                  nullptr, visit_step, visit_final, nullptr);
    if (result != SQLITE_OK) throw store::SqlError(QString::fromUtf8(sqlite3_errmsg(connection)));
    m_connection = connection;
}

RowVisit::~RowVisit() {
    sqlite3_create_function_v2(static_cast<sqlite3*>(m_connection), kFunctionName, -1, SQLITE_UTF8,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool RowVisit::visit(void* const* values) noexcept {
    if (m_failure) return false;
    try {
        m_visitor(VisitedRow(values));
        return true;
    } catch (...) {
        m_failure = std::current_exception();
        return false;
    }
}

void RowVisit::rethrow() const {
    if (m_failure) std::rethrow_exception(m_failure);
}

void visit_rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                const RowVisitor& visitor) {
    RowVisit visit(db, visitor);
    try {
        // The statement is finished before the function is taken away again.
        QSqlQuery query = store::run_query(db, sql, values);
        while (query.next()) {
        }
    } catch (const store::SqlError&) {
        visit.rethrow();
        throw;
    }
    visit.rethrow();
}

}  // namespace reports
