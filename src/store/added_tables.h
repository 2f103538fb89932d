// SPDX-License-Identifier: GPL-3.0-or-later
// The tables the program keeps beside its five, declared once for both engines.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace store {

// The kinds of column an added table has, each written in the engine's own types (the file's
// INTEGER, REAL, TEXT and UTC timestamp; the server's bigint, double precision, text and the same
// 19-character UTC text).
enum class ColumnType { Key, Integer, Real, Text, Stamp };

struct AddedColumn {
    QString name;
    ColumnType type;
    bool required = false;  // NOT NULL
};

// A table created with CREATE TABLE IF NOT EXISTS when it is missing, and an index
// idx_{table}_{column} on each of `indexed`. The five tables never change: whatever else the
// program stores lives in one of these.
struct AddedTable {
    QString name;
    QList<AddedColumn> columns;
    QStringList indexed;

    QStringList column_names() const;
    QStringList index_names() const;
};

// Every added table in the order it is created. Adding a table is adding its line here.
const QList<AddedTable>& added_tables();

// Whether `name` is one of the added tables.
bool is_added_table(const QString& name);

// The statements that create the table and its indexes on the connection's engine, each a no-op
// where its object exists.
QStringList added_table_statements(const QSqlDatabase& db, const AddedTable& table);

// Whether the table exists on the connection. Throws SqlError.
bool has_table(const QSqlDatabase& db, const QString& name);

}  // namespace store
