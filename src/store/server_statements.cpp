// SPDX-License-Identifier: GPL-3.0-or-later
// Preparing a fixed statement once per server connection and running it by name.
#include "store/server_statements.h"

#include "store/engine_handles.h"
#include "store/sql.h"

#include <libpq-fe.h>
#include <QDateTime>
#include <QHash>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <mutex>

namespace store {
namespace {

// Enough for every fixed statement of the program; a text built at run time beyond them is left
// to the driver, so the server's memory for a session stays bounded.
constexpr int kMostStatements = 512;

// What one connection has prepared, and the session it was prepared in: a connection opened
// again has a new session, whose statements are none.
struct PreparedOnSession {
    const pg_conn* handle = nullptr;
    int backend = 0;
    QHash<QString, QString> names;  // by the statement's text
};

std::mutex& statements_mutex() {
    static std::mutex mutex;
    return mutex;
}

QHash<QString, PreparedOnSession>& statements() {
    static QHash<QString, PreparedOnSession> by_connection;
    return by_connection;
}

// Lets go of what connections that are gone had prepared.
void forget_removed_connections(QHash<QString, PreparedOnSession>& by_connection) {
    const QStringList live = QSqlDatabase::connectionNames();
    for (auto it = by_connection.begin(); it != by_connection.end();) {
        it = live.contains(it.key()) ? std::next(it) : by_connection.erase(it);
    }
}

// The connection's statements, emptied when its session is not the one they were prepared in.
PreparedOnSession& session_statements(const QString& connection, const pg_conn* handle,
                                      int backend) {
    auto& by_connection = statements();
    auto found = by_connection.find(connection);
    if (found == by_connection.end()) {
        forget_removed_connections(by_connection);
        found = by_connection.insert(connection, {});
    }
    if (found->handle != handle || found->backend != backend) {
        *found = PreparedOnSession{handle, backend, {}};
    }
    return *found;
}

}  // namespace

bool bound_as_null(const QVariant& value) {
    if (value.isNull()) return true;
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString().isNull();
        case QMetaType::QByteArray:
            return value.toByteArray().isNull();
        case QMetaType::QDate:
            return value.toDate().isNull();
        case QMetaType::QTime:
            return value.toTime().isNull();
        case QMetaType::QDateTime:
            return value.toDateTime().isNull();
        default:
            return false;
    }
}

QString numbered_placeholders(const QString& sql) {
    QString numbered;
    numbered.reserve(sql.size() + 16);
    int next = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            numbered += QLatin1Char('$') + QString::number(++next);
            continue;
        }
        numbered += c;
    }
    return numbered;
}

QString server_statement(const QSqlDatabase& db, const QString& sql) {
    pg_conn* handle = server_handle(db);
    if (!handle || PQstatus(handle) != CONNECTION_OK) return {};
    const int backend = PQbackendPID(handle);
    QString name;
    {
        const std::lock_guard lock(statements_mutex());
        PreparedOnSession& session = session_statements(db.connectionName(), handle, backend);
        const auto found = session.names.constFind(sql);
        if (found != session.names.cend()) return *found;
        if (session.names.size() >= kMostStatements) return {};
        name = QStringLiteral("cafe_statement_%1").arg(session.names.size() + 1);
    }
    QSqlQuery prepare(db);
    if (!prepare.exec(QStringLiteral("PREPARE %1 AS %2").arg(name, numbered_placeholders(sql))))
        throw failure_of(prepare.driver(), prepare.lastError());
    const std::lock_guard lock(statements_mutex());
    session_statements(db.connectionName(), handle, backend).names.insert(sql, name);
    return name;
}

QString execute_text(const QSqlDriver* driver, const QString& name, const QVariantList& values) {
    QString text = QStringLiteral("EXECUTE ") + name;
    if (values.isEmpty()) return text;
    QSqlField field;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        field.setMetaType(value.metaType());
        if (bound_as_null(value)) {
            field.clear();
        } else {
            field.setValue(value);
        }
        text += (i == 0 ? QStringLiteral(" (") : QStringLiteral(", ")) + driver->formatValue(field);
    }
    return text + QLatin1Char(')');
}

}  // namespace store
