// SPDX-License-Identifier: GPL-3.0-or-later
// Moving a cafe's SQLite file into an empty PostgreSQL database: the copy, its comparison of both
// sides, and the file put out of use afterwards.
#pragma once

#include "store/added_tables.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace store {

// A copy refused or undone, with the text the user is shown; nothing is left on the server.
class MigrationRefused : public std::runtime_error {
  public:
    explicit MigrationRefused(const QString& text);
    QString text() const { return m_text; }

  private:
    QString m_text;
};

// The rows of one of the program's tables on each side.
struct TableCount {
    QString table;
    qint64 in_file = 0;
    qint64 on_server = 0;
};

// A table kept by a higher layer (the drawer's changes and closes) that a move copies as well
// when the file has it: its columns as the copy reads them, and the statements that create it,
// with its indexes and guards, on the server.
struct MovedTable {
    AddedTable table;
    QStringList server_statements;
};

// Told each step of a long copy as it begins, as a text for the user.
using MigrationSteps = std::function<void(const QString& step)>;

// Copies the program's five tables of `file` (an open SQLite connection), and the added tables
// it has (store/added_tables.h; those it lacks are created empty), into `server` (an open
// PostgreSQL connection to an empty database) in one transaction: the schema as the server's
// dialect creates it, every row with its id, each identity sequence moved past the file's highest
// id (and past the ids the file already gave out and deleted). Before committing it compares both
// sides (find_difference) and rolls back on any difference. Refuses, with nothing written, a
// target that holds any table, a server database of another collation, a file without the
// program's tables, and a value of the wrong kind (a text price, a fractional quantity, a text
// id), naming its table, id and column. Throws MigrationRefused, or SqlError when a statement
// fails; the server is left as it was either way. Returns the counts of both sides.
// `more` are copied after them, each created on the server first.
QList<TableCount> copy_file_to_server(const QSqlDatabase& file, const QSqlDatabase& server,
                                      const MigrationSteps& step = {},
                                      const QList<MovedTable>& more = {});

// The counts of both sides; `difference` gets the first difference found, in the row counts of
// the five tables and the added ones the file has, or in any value of any row (every invoice's
// number and total among them), as the text the user is shown, and stays empty when both sides
// agree.
QList<TableCount> compare_sides(const QSqlDatabase& file, const QSqlDatabase& server,
                                std::optional<QString>& difference,
                                const QList<MovedTable>& more = {});

// Renames a moved file to "<file>.migrated-YYYYMMDD" (with "-2", "-3", … when that name is
// taken; nothing is ever replaced), together with a journal left beside it, so that no till sells
// into it by mistake. Returns the new path; throws BackupError naming the file and the reason.
QString retire_migrated_file(const QString& path, const QDate& today);

}  // namespace store
