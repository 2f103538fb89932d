// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: where the database and its backups are, and the actions that run
// without the graphical display (backing up, listing, restoring, version and help).
#pragma once

#include "app/settings_file.h"
#include "store/server_connection.h"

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
    // --server or the settings file's server: the backup actions work on its dumps.
    QString server_url;
    QString migrate_url;  // --migrate-to: the empty server database the file moves into
    // The till's server, when the program runs on one instead of the file.
    std::optional<store::ServerTill> server;
};

// Which server a run uses, or why none can be used (a text for the user).
struct ServerChoice {
    QString url;                              // the server's URL as written; empty: the file
    std::optional<store::ServerTill> server;  // with its till code, for a run that sells
    QString refusal;
};

// The server and till code from --server and --till (nothing when the option is not given),
// or from the settings file's keys `server` and `till`: the command line wins, key by key. A
// run given its file (--database) uses no server from the settings file; --user-data, which
// the menu entry passes, does not count as one. On a
// server a till code is required; --till without a server is refused (a file has no till
// code), while the settings file's `till` is then ignored. Only a run that sells
// (`till_needed`) takes a till code; the console actions on a server's dumps take the URL.
ServerChoice choose_server(const std::optional<QString>& server_option,
                           const std::optional<QString>& till_option, bool file_given,
                           const SettingsFile& settings, bool till_needed = true);

// True when the arguments ask only for something printed or done on files (--help, --version,
// --backup-now, --list-backups, --restore, --migrate-to), which must work without a display.
bool is_console_run(int argc, char* argv[]);

// Names the application (its name decides the per-user data folder) and its version.
void set_application_identity();

// Reads the arguments of the running application and the settings file. --help and --version
// print and end the process here. Returns nothing, after writing why to standard error (and
// into `refusal`, when given, for a message box), when the arguments contradict each other,
// the server or till code cannot be used, or the per-user data folder cannot be made.
std::optional<CommandLine> parse_command_line(const QCoreApplication& application,
                                              QString* refusal = nullptr);

// Runs a console action and returns the process's exit code.
int run_console_action(const CommandLine& command_line);

}  // namespace app
