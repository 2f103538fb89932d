// SPDX-License-Identifier: GPL-3.0-or-later
// Cafe files and server databases for the tests of moving a cafe onto a server and of its
// backups: a file with every kind of row, a fresh server database, rows read for comparing.
#pragma once

#include "store/server_database.h"
#include "support/postgres_server.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace test_support {

// Connections opened by a test, closed and removed at its end.
class Connections {
  public:
    ~Connections();
    QString add();  // a new connection name

  private:
    QStringList m_names;
};

// A fresh database on the tests' server, and a connection to it set up as the program's.
struct ServerSide {
    explicit ServerSide(Connections& connections,
                        const QString& create_options = QStringLiteral("TEMPLATE cafe_template"));
    std::unique_ptr<ServerDatabase> database;
    QSqlDatabase db;
};

// Where a database on the tests' server is, as a location and as the URL the program is given.
store::ServerLocation location_of(const ServerDatabase& database);
QString url_of(const ServerDatabase& database);

// A new cafe file at `path`, its tables created and seeded as the program does.
QSqlDatabase new_cafe_file(Connections& connections, const QString& path);

void run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Every kind of row a cafe's file holds: Persian names, a missing phone and a missing name, an
// empty text and the text NULL, quotes, backslashes, commas and braces in a name, the
// lines of a deleted product, an invoice of a deleted cashier, fractional and whole amounts, a
// logo path, and a deleted last invoice, so that the file's sequence runs past its highest id.
// Leaves 2 users, 2 products, 3 invoices, 4 lines and 1 settings row; the next ids are 4, 4, 5,
// 6 and 2.
void fill_every_kind_of_row(const QSqlDatabase& db);

// Every row of a table in id order, each value as a comparable text.
QList<QStringList> rows_of(const QSqlDatabase& db, const QString& table);

}  // namespace test_support
