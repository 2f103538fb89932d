// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: where the database and its backups are, and the actions that run
// without the graphical display (backing up, listing, restoring, version and help).
#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

namespace app {

inline const QString kApplicationName = QStringLiteral("cafe-accounting");

struct CommandLine {
    enum class Action { Run, BackupNow, ListBackups, Restore, MigrateTo };
    Action action = Action::Run;
    QString database_path;
    QString backup_folder;  // empty: the folder `backups` beside the database
    QString restore_file;
    QString server_url;   // --server: the backup actions work on the server's dumps
    QString migrate_url;  // --migrate-to: the empty server database the file moves into
};

// True when the arguments ask only for something printed or done on files (--help, --version,
// --backup-now, --list-backups, --restore, --migrate-to), which must work without a display.
bool is_console_run(int argc, char* argv[]);

// Names the application (its name decides the per-user data folder) and its version.
void set_application_identity();

// Reads the arguments of the running application. --help and --version print and end the
// process here. Returns nothing, after writing why to standard error, when the arguments
// contradict each other or the per-user data folder cannot be made.
std::optional<CommandLine> parse_command_line(const QCoreApplication& application);

// Runs a console action and returns the process's exit code.
int run_console_action(const CommandLine& command_line);

}  // namespace app
