// SPDX-License-Identifier: GPL-3.0-or-later
// Running SQL statements and turning their failures into exceptions.
#include "store/sql.h"

#include <QSqlError>

namespace store {

QString engine_text(const QSqlError& error) {
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

SqlError::SqlError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}

PreparedQuery::PreparedQuery(const QSqlDatabase& db, const QString& sql) : m_query(db) {
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql)) throw SqlError(engine_text(m_query.lastError()));
}

QSqlQuery& PreparedQuery::run(const QVariantList& values) {
    for (qsizetype i = 0; i < values.size(); ++i) m_query.bindValue(int(i), values[i]);
    if (!m_query.exec()) throw SqlError(engine_text(m_query.lastError()));
    return m_query;
}

QSqlQuery run_query(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    PreparedQuery query(db, sql);
    return std::move(query.run(values));
}

QVariant query_value(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query = run_query(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

}  // namespace store
