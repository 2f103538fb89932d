// SPDX-License-Identifier: GPL-3.0-or-later
// The visit_rows aggregate, registered on a SQLite connection for the length of one read, and
// the choice of the engine's walk.
#include "reports/row_visitor.h"

#include "store/dialect.h"
#include "store/engine_handles.h"
#include "store/sql.h"

#include <sqlite3.h>
#include <QVariant>

namespace reports {
namespace {

// Each row SQLite aggregates passes from visit_step, through the RowVisit registered as the
// function's user data, to the caller's visitor; the aggregate itself yields null. A C++ exception
// must not unwind through SQLite's C frames, so RowVisit keeps it, an SQL error ends the
// statement, and the exception is thrown again outside the engine.
constexpr const char* kFunctionName = "visit_rows";

void visit_step(sqlite3_context* context, int, sqlite3_value** values) {
    auto* visit = static_cast<RowVisit*>(sqlite3_user_data(context));
    if (!visit->visit(reinterpret_cast<void* const*>(values))) {
        sqlite3_result_error(context, "the rows could not be summed", -1);
    }
}

void visit_final(sqlite3_context* context) { sqlite3_result_null(context); }

}  // namespace

RowVisit::RowVisit(const QSqlDatabase& db, RowVisitor visitor) : m_visitor(std::move(visitor)) {
    sqlite3* connection = store::sqlite_handle(db);
    if (!connection) throw store::SqlError(QStringLiteral("not an open SQLite connection"));
    // The -1 accepts any number of arguments. SQLite keeps the raw `this`, so the object must stay
    // in place while registered.
    const int result = sqlite3_create_function_v2(connection, kFunctionName, -1, SQLITE_UTF8, this,
                                                  nullptr, visit_step, visit_final, nullptr);
    if (result != SQLITE_OK) throw store::SqlError(QString::fromUtf8(sqlite3_errmsg(connection)));
    m_connection = connection;
}

RowVisit::~RowVisit() {
    // Null callbacks remove the function; name, argument count and encoding must match the
    // registration.
    sqlite3_create_function_v2(static_cast<sqlite3*>(m_connection), kFunctionName, -1, SQLITE_UTF8,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool RowVisit::visit(void* const* values) noexcept {
    // Once a row has failed, later ones are turned away, so the first exception is the one kept.
    if (m_failure) return false;
    try {
        m_visitor(VisitedRow::of_file_row(values));
        return true;
    } catch (...) {
        m_failure = std::current_exception();
        return false;
    }
}

void RowVisit::rethrow() const {
    if (m_failure) std::rethrow_exception(m_failure);
}

namespace {

void visit_file_rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                     const RowVisitor& visitor) {
    RowVisit visit(db, visitor);
    try {
        // The statement is finished before the function is taken away again.
        QSqlQuery query = store::run_query(db, sql, values);
        // Stepping alone drives the aggregate; the result rows hold nothing to read.
        while (query.next()) {
        }
    } catch (const store::SqlError&) {
        // The SqlError may only echo the visitor's failure, so the original exception goes first.
        visit.rethrow();
        throw;
    }
    // next() returns false on an error instead of throwing, so a visitor failure during stepping
    // surfaces here.
    visit.rethrow();
}

}  // namespace

void visit_rows(const QSqlDatabase& db, const RowWalk& walk, const QVariantList& values,
                const RowVisitor& visitor) {
    if (store::Dialect::of(db).engine() == store::Engine::Postgres) {
        visit_server_rows(db, walk.server_sql, values, visitor);
    } else {
        visit_file_rows(db, walk.file_sql, values, visitor);
    }
}

}  // namespace reports
