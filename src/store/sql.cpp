// SPDX-License-Identifier: GPL-3.0-or-later
// Running SQL statements and turning their failures into exceptions.
#include "store/sql.h"

#include <QSqlError>

namespace store {
namespace {

QString engine_text(const QSqlError& error) {
    const QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

}  // namespace

SqlError::SqlError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}

QSqlQuery run_query(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) throw SqlError(engine_text(query.lastError()));
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec()) throw SqlError(engine_text(query.lastError()));
    return query;
}

QVariant query_value(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query = run_query(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

}  // namespace store
