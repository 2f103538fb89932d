// SPDX-License-Identifier: GPL-3.0-or-later
// The program's SQLite file: opening the connection, the five tables and the seed rows.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace store {

inline const QString kDefaultDatabaseFile = QStringLiteral("cafe_accounting.db");
inline const QString kAdminUsername = QStringLiteral("admin");

// Opens (creating when missing) the SQLite file at `path` as the named connection, with a
// 5 second busy timeout and foreign keys not enforced. A new file is created 0600: it holds every
// sale and the password digests. Throws SqlError when it cannot.
QSqlDatabase open_database(const QString& connection_name, const QString& path);

// The program's five tables, in the order they are created, with the columns it reads and writes.
struct ProgramTable {
    QString name;
    QStringList columns;
};
QList<ProgramTable> program_tables();

// Asked only when the file has no "admin" account yet; nothing means the user cancelled.
using SeedPasswordSource = std::function<std::optional<QString>()>;

enum class InitResult { Ready, Cancelled };

// Creates the missing tables and indexes, then seeds the "admin" account (with the digest of the
// password from `seed_password`) and cafe settings row 1 where they are missing, all in one
// transaction; a file that already holds everything is only read. A file whose tables are not
// the program's (a shared table without the program's columns, or none of the five tables but
// others) is refused unchanged. Returns Cancelled, with nothing written, when the password
// source gives nothing. Throws SqlError.
InitResult init_database(const QSqlDatabase& db, const SeedPasswordSource& seed_password);

}  // namespace store
