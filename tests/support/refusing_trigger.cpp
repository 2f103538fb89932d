// SPDX-License-Identifier: GPL-3.0-or-later
// The refusing triggers: RAISE in a trigger on the file, a PL/pgSQL trigger function on a server.
#include "support/refusing_trigger.h"

#include "store/dialect.h"
#include "store/sql.h"

namespace test_support {
namespace {

// Makes and removes triggers that refuse writes, choosing the SQL by the engine behind the
// connection. Every statement goes through run_ddl, which ends the process on an SQL error, so a
// test cannot go on with a half-made refusal. On a server each trigger has a function of the same
// name, made before it and dropped after it. Names, conditions and messages are pasted into the
// SQL unquoted, so callers must pass text that is valid there.
void run_ddl(const QSqlDatabase& db, const QString& statement) {
    try {
        store::run_unprepared(db, statement);
    } catch (const store::SqlError& error) {
        qFatal("fixture statement failed: %s", error.what());
    }
}

bool on_server(const QSqlDatabase& db) {
    return store::Dialect::of(db).engine() == store::Engine::Postgres;
}

// The leading space lets the clause follow the table name directly. An empty condition gives an
// empty clause, so the trigger fires for every row.
QString file_when(const QString& condition) {
    return condition.isEmpty() ? QString() : QStringLiteral(" WHEN ") + condition;
}

// PostgreSQL demands parentheses around a trigger condition: NEW.quantity = 99 becomes " WHEN
// (NEW.quantity = 99)".
QString server_when(const QString& condition) {
    return condition.isEmpty() ? QString() : QStringLiteral(" WHEN (") + condition + u')';
}

// A trigger function that fails with `message`; the message holds no quote.
void make_raising_function(const QSqlDatabase& db, const QString& name, const QString& message) {
    // RAISE reads a percent sign in its text as a placeholder for a parameter, so the message must
    // hold none.
    run_ddl(db, QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$BEGIN RAISE EXCEPTION '%2'; END$$")
                    .arg(name, message));
}

}  // namespace

void refuse_rows(const QSqlDatabase& db, const QString& name, const QString& table,
                 const QString& event, const QString& message, const QString& condition) {
    if (!on_server(db)) {
        run_ddl(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3%4 BEGIN "
                                   "SELECT RAISE(ABORT, '%5'); END")
                        .arg(name, event, table, file_when(condition), message));
        return;
    }
    make_raising_function(db, name, message);
    // FOR EACH ROW is needed because PostgreSQL's default, a trigger per statement, has no NEW row
    // for the condition to read.
    run_ddl(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 "
                               "EXECUTE FUNCTION %1()")
                    .arg(name, event, table, server_when(condition)));
}

void refuse_transaction(const QSqlDatabase& db, const QString& name, const QString& table,
                        const QString& message, const QString& condition) {
    if (!on_server(db)) {
        run_ddl(db, QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2%3 BEGIN "
                                   "SELECT RAISE(ROLLBACK, '%4'); END")
                        .arg(name, table, file_when(condition), message));
        return;
    }
    make_raising_function(db, name, message);
    // PostgreSQL allows only AFTER ... FOR EACH ROW for a constraint trigger. Being deferred, it
    // lets the INSERT itself succeed and raises at COMMIT, so a test sees the error there and not
    // at the insert.
    run_ddl(db, QStringLiteral("CREATE CONSTRAINT TRIGGER %1 AFTER INSERT ON %2 "
                               "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW%3 "
                               "EXECUTE FUNCTION %1()")
                    .arg(name, table, server_when(condition)));
}

void drop_refusal(const QSqlDatabase& db, const QString& name, const QString& table) {
    if (!on_server(db)) {
        run_ddl(db, QStringLiteral("DROP TRIGGER %1").arg(name));
        return;
    }
    // The trigger depends on the function, so PostgreSQL would refuse to drop the function first.
    run_ddl(db, QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
    run_ddl(db, QStringLiteral("DROP FUNCTION %1()").arg(name));
}

}  // namespace test_support
