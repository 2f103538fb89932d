// SPDX-License-Identifier: GPL-3.0-or-later
// Running SQL statements and turning their failures into exceptions.
#include "store/sql.h"

#include "store/dialect.h"
#include "store/server_connection.h"
#include "store/server_statements.h"

#include <QSqlDriver>
#include <QSqlError>

namespace store {

namespace {

// The server's driver reports a failed statement as "ERROR:  the message", then lines of DETAIL,
// HINT or CONTEXT, then its SQLSTATE in brackets. The user is shown the message alone, as the
// file's driver gives it; the severity word before it may be in the server's language.
QString server_message(const QString& text, const QString& code) {
    if (code.size() != 5 || !text.endsWith(QLatin1Char('(') + code + QLatin1Char(')'))) return text;
    QString message = text.section(QLatin1Char('\n'), 0, 0);
    const qsizetype severity_end = message.indexOf(QLatin1String(":  "));
    if (severity_end > 0) message = message.mid(severity_end + 3);
    return message.trimmed();
}

}  // namespace

QString engine_text(const QSqlError& error) {
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : server_message(text, error.nativeErrorCode());
}

SqlError failure_of(const QSqlDriver* driver, const QSqlError& error) {
    const bool connection_open = driver && driver->isOpen();
    SqlError failure(engine_text(error), error.nativeErrorCode(), connection_open);
    if (!driver) return failure;
    const QSqlDriver::DbmsType type = driver->dbmsType();
    if (type != QSqlDriver::PostgreSQL && type != QSqlDriver::SQLite) return failure;
    const Dialect& dialect = Dialect::for_driver(
        type == QSqlDriver::PostgreSQL ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"));
    if (dialect.classify(failure) != ErrorKind::ConnectionLost) return failure;
    // libpq's own text runs over several lines, of which the first says what happened.
    const QString first_line = failure.text().trimmed().section(QLatin1Char('\n'), 0, 0);
    return SqlError(connection_lost_text(first_line.trimmed()), failure.native_code(),
                    connection_open);
}

namespace {

[[noreturn]] void fail(const QSqlQuery& query) {
    throw failure_of(query.driver(), query.lastError());
}

// The connection, opened again first when it is a till's that lost its server.
const QSqlDatabase& reconnected(const QSqlDatabase& db) {
    reconnect_if_lost(db);
    return db;
}

}  // namespace

SqlError::SqlError(const QString& text, const QString& native_code, bool connection_open)
    : std::runtime_error(text.toStdString()),
      m_text(text),
      m_native_code(native_code),
      m_connection_open(connection_open) {}

PreparedQuery::PreparedQuery(const QSqlDatabase& db, const QString& sql)
    : m_query(reconnected(db)) {
    m_query.setForwardOnly(true);
    if (Dialect::of(db).engine() == Engine::Postgres) {
        m_server_statement = server_statement(db, sql);
        if (!m_server_statement.isEmpty()) return;
    }
    if (!m_query.prepare(sql)) fail(m_query);
}

QSqlQuery& PreparedQuery::run(const QVariantList& values) {
    if (!m_server_statement.isEmpty()) {
        if (!m_query.exec(execute_text(m_query.driver(), m_server_statement, values)))
            fail(m_query);
        return m_query;
    }
    for (qsizetype i = 0; i < values.size(); ++i) m_query.bindValue(int(i), values[i]);
    if (!m_query.exec()) fail(m_query);
    return m_query;
}

QSqlQuery run_query(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    PreparedQuery query(db, sql);
    return std::move(query.run(values));
}

void run_unprepared(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(reconnected(db));
    if (!query.exec(sql)) fail(query);
}

QVariant same_on_both_engines(const QVariant& value) {
    if (value.typeId() != QMetaType::ULongLong) return value;
    return value.isNull() ? QVariant(QMetaType::fromType<qlonglong>())
                          : QVariant(value.toLongLong());
}

QVariant query_value(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query = run_query(db, sql, values);
    return query.next() ? same_on_both_engines(query.value(0)) : QVariant();
}

qint64 insert_returning_id(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    if (Dialect::of(db).engine() == Engine::Sqlite)
        return run_query(db, sql, values).lastInsertId().toLongLong();
    QSqlQuery query = run_query(db, sql + QStringLiteral(" RETURNING id"), values);
    if (!query.next()) throw SqlError(QStringLiteral("the insert gave no id"));
    return query.value(0).toLongLong();
}

}  // namespace store
