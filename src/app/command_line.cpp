// SPDX-License-Identifier: GPL-3.0-or-later
// The options, the per-user data location, and the console actions on backups.
#include "app/command_line.h"

#include "app/backup_schedule.h"
#include "app/migration_run.h"
#include "app/server_backup_run.h"
#include "store/backup.h"
#include "store/bidi_text.h"
#include "store/database.h"
#include "store/database_lock.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <iostream>

namespace app {
namespace {

// Matched by is_console_run as plain text, before any parser exists. A console action added in
// parse_command_line needs its name here too, or the run is taken for a graphical one. Options
// that only qualify a run, such as --database or --till, stay out.
const QStringList kConsoleOptions = {
    QStringLiteral("--backup-now"), QStringLiteral("--list-backups"),
    QStringLiteral("--restore"),    QStringLiteral("--help"),
    QStringLiteral("--help-all"),   QStringLiteral("--version"),
    QStringLiteral("-h"),           QStringLiteral("-v"),
    QStringLiteral("-?"),           QStringLiteral("--migrate-to")};

std::string utf8(const QString& text) { return text.toStdString(); }

// The typed text goes in last on purpose: chained arg() calls search the result of the call
// before, so a "%1" inside that text would be taken for a marker if it were inserted first.
QString till_refusal(const QString& text) {
    return QStringLiteral("شماره صندوق باید عددی از %1 تا %2 باشد: %3")
        .arg(store::kLowestTill)
        .arg(store::kHighestTill)
        .arg(store::left_to_right(text));
}

// The two numbers fill %1 and %2 one after the other, then a single arg() call fills %3 to %5
// together, so a percent sign in the settings file's path is not read as another marker.
QString till_missing() {
    return QStringLiteral(
               "روی سرور هر صندوق شماره‌ای از %1 تا %2 لازم "
               "دارد: "
               "%3 "
               "یا "
               "%4 "
               "در "
               "%5")
        .arg(store::kLowestTill)
        .arg(store::kHighestTill)
        .arg(store::left_to_right(QStringLiteral("--till N")),
             store::left_to_right(QStringLiteral("till=N")),
             store::left_to_right(settings_file_path()));
}

QString till_without_server() {
    return QStringLiteral(
               "%1 فقط برای صندوقی است که روی سرور کار می‌کند "
               "(%2)؛ "
               "فایل "
               "داده شماره صندوق ندارد.")
        .arg(store::left_to_right(QStringLiteral("--till")),
             store::left_to_right(QStringLiteral("--server URL")));
}

// The per-user database of a menu launch, its folder created when missing.
std::optional<QString> user_data_database() {
    // The location contains the application's name, so set_application_identity has to run before
    // this.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // mkpath creates missing parents too and succeeds when the folder is already there, so later
    // runs pass through here unchanged. An empty location means the platform named none.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        std::cerr << "Cannot create the data folder " << utf8(folder) << std::endl;
        return std::nullopt;
    }
    return QDir(folder).filePath(store::kDefaultDatabaseFile);
}

// Prints the new backup's path and size, separated by a tab, on standard output. Failures go to
// standard error with exit code 1, so a script can read the one without the other. Only
// BackupError is turned into an exit code; other exceptions pass to the caller.
int backup_now(const CommandLine& command_line, const store::Clock& clock) {
    try {
        const store::BackupFile made = store::make_backup_of_file(
            command_line.database_path, command_line.backup_folder, clock.now());
        // Old backups are cleared only after the new one exists: when making it fails, the
        // exception skips this step and the older ones stay.
        store::remove_old_backups(command_line.backup_folder,
                                  store::backup_stem(command_line.database_path), made.path);
        std::cout << utf8(made.path) << '\t' << made.size << std::endl;
        return 0;
    } catch (const store::BackupError& failure) {
        std::cerr << utf8(backup_failed_text(failure.text())) << std::endl;
        return 1;
    }
}

// Each backup gets a full check while listing, so the time taken grows with the number and size of
// the files.
int list(const CommandLine& command_line) {
    const QList<store::BackupFile> backups = store::list_backups(
        command_line.backup_folder, store::backup_stem(command_line.database_path));
    // The note goes to standard error, which leaves standard output empty for a reader that counts
    // lines.
    if (backups.isEmpty())
        std::cerr << "No backups in " << utf8(command_line.backup_folder) << std::endl;
    for (const store::BackupFile& backup : backups) {
        // Holds a text only when the check found a problem; no value is printed as "ok".
        const auto problem = store::check_database_file(backup.path, store::CheckDepth::Full);
        // One line per backup with four tab-separated columns: moment, size, check result, path.
        std::cout << utf8(backup_moment_text(backup.moment)) << '\t' << backup.size << '\t'
                  << (problem ? utf8(*problem) : std::string("ok")) << '\t' << utf8(backup.path)
                  << std::endl;
    }
    // The exit code tells that the listing was made, not that the backups passed; a bad one shows
    // only in the third column.
    return 0;
}

// Takes the database's lock first, then swaps the file. The lock object is a local of the whole
// function, so it outlives the restore and both of its error paths.
int restore(const CommandLine& command_line, const store::Clock& clock) {
    // The running program would go on writing its sales into the file renamed away.
    store::DatabaseLock lock(command_line.database_path);
    switch (lock.acquire()) {
        // Returns before either file has been touched.
        case store::DatabaseLock::State::HeldByAnother:
            std::cerr << utf8(store::kDatabaseInUse) << std::endl;
            return 1;
        // Not being able to use a lock file does not show that another program has the database
        // open, so this warns with the reason and goes on.
        case store::DatabaseLock::State::Unavailable:
            std::cerr << "Restoring without the lock file: " << utf8(lock.unavailable_reason())
                      << std::endl;
            break;
        case store::DatabaseLock::State::Held:
            // Done only when the lock is really held. In the unavailable case nothing rules out
            // another run still at work, so leftovers are not touched there.
            store::remove_leftovers(command_line.database_path, command_line.backup_folder);
            break;
    }
    try {
        // The returned path is where the former database was put aside; "replaced" is the word
        // that marks it in the file name.
        const QString kept =
            store::restore_backup(command_line.restore_file, command_line.database_path,
                                  QStringLiteral("replaced"), clock.now());
        std::cout << "Restored " << utf8(command_line.restore_file) << " to "
                  << utf8(command_line.database_path) << std::endl;
        // An empty path means there is no former file to report.
        if (!kept.isEmpty())
            std::cout << "The previous file is kept as " << utf8(kept) << std::endl;
        return 0;
    } catch (const store::NotABackupError& refusal) {
        std::cerr << utf8(refusal.text()) << std::endl;
        return 1;
    } catch (const store::BackupError& failure) {
        // Other failures get a lead saying that the restore was not done, while a file refused as
        // no backup is reported with its own text alone.
        std::cerr << utf8(QStringLiteral("بازیابی انجام نشد: ") + failure.text()) << std::endl;
        return 1;
    }
}

}  // namespace

// Settles the URL first, then the till code, so a bad URL is reported before a missing or bad
// till. Every refusal leaves the URL and server empty, and a result with all three empty means the
// database file is used.
ServerChoice choose_server(const std::optional<QString>& server_option,
                           const std::optional<QString>& till_option, bool file_given,
                           const SettingsFile& settings, bool till_needed) {
    // The option wins, then a named file switches the settings file's server off. With --database
    // x.db and a server in the settings, the URL is empty and the file is used; with neither
    // option, the settings' server is taken.
    const QString url = server_option ? *server_option : file_given ? QString() : settings.server;
    if (url.isEmpty()) {
        if (till_option) return {{}, std::nullopt, till_without_server()};
        return {};
    }
    // Gives either the parsed location or a text saying why the URL is refused.
    auto parsed = store::parse_server_url(url);
    if (const QString* refused = std::get_if<QString>(&parsed)) return {{}, std::nullopt, *refused};
    // The URL has been checked by now even though no till is wanted, so the dump actions get a
    // readable one. They receive the URL alone, without a ServerTill.
    if (!till_needed) return {url, std::nullopt, QString()};
    // Key by key: the till code is this machine's, whichever server it sells on.
    const QString till_text = till_option ? *till_option : settings.till;
    if (till_text.isEmpty()) return {{}, std::nullopt, till_missing()};
    const std::optional<int> till = store::parse_till(till_text);
    if (!till) return {{}, std::nullopt, till_refusal(till_text)};
    // std::get cannot throw here: the text alternative has already returned above.
    return {url, store::ServerTill{std::get<store::ServerLocation>(std::move(parsed)), *till},
            QString()};
}

// Reads the raw arguments, so it needs no application object and can be asked before deciding
// which kind to create. Argument 0 is the program itself and is skipped.
bool is_console_run(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        // The system passes arguments in the locale's encoding.
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // Only the part before the first "=" is compared: "--restore=old.db" is looked up as
        // "--restore", and an argument without "=" is compared whole.
        if (kConsoleOptions.contains(argument.section(QLatin1Char('='), 0, 0))) return true;
    }
    return false;
}

void set_application_identity() {
    QCoreApplication::setApplicationName(kApplicationName);
    // QStringLiteral accepts only a literal, so CAFE_VERSION has to be defined with its quotes.
    // The parser's --version prints this value.
    QCoreApplication::setApplicationVersion(QStringLiteral(CAFE_VERSION));
}

// Works in a fixed order: declare and parse the options, refuse contradictions, choose the server,
// then set the action and the paths. The checks come before anything is created on disk.
std::optional<CommandLine> parse_command_line(const QCoreApplication& application,
                                              QString* refusal) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Point of sale and sales accounting for a cafe or restaurant."));
    // This and the next call bring in --help, --help-all, --version and their short forms, which
    // is why kConsoleOptions lists names that are not declared below.
    parser.addHelpOption();
    parser.addVersionOption();
    // The last argument, a value name, is what makes an option take a value; those declared
    // without one are plain switches.
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("The database file (default: %1 in the working directory).")
            .arg(store::kDefaultDatabaseFile),
        QStringLiteral("PATH"));
    const QCommandLineOption user_data(
        QStringLiteral("user-data"),
        QStringLiteral("Use the database in the per-user data folder (%1), created when missing, "
                       "unless a server is named.")
            .arg(QStringLiteral("~/.local/share/%1").arg(kApplicationName)));
    const QCommandLineOption backup_dir(
        QStringLiteral("backup-dir"),
        QStringLiteral("The folder of the backups (default: backups beside the database)."),
        QStringLiteral("PATH"));
    const QCommandLineOption backup_now(QStringLiteral("backup-now"),
                                        QStringLiteral("Make a checked backup and exit."));
    const QCommandLineOption list_backups(
        QStringLiteral("list-backups"),
        QStringLiteral("List the backups with their dates, sizes and check results, and exit."));
    const QCommandLineOption restore(
        QStringLiteral("restore"),
        QStringLiteral("Put a checked copy of the backup FILE in place of the database, keeping "
                       "the current file as <database>.replaced-<date>, and exit. Refused while "
                       "the program has the database open."),
        QStringLiteral("FILE"));
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("Sell on the PostgreSQL database at URL (postgresql://user@host[:port]/"
                       "database, or postgresql:///database?host=/socket/folder) instead of a "
                       "database file; --backup-now, --list-backups and --restore then work on "
                       "its pg_dump backups. The password comes from PGPASSFILE or ~/.pgpass "
                       "(or is asked for), never from the URL. Default: the key server in %1.")
            .arg(settings_file_path()),
        QStringLiteral("URL"));
    const QCommandLineOption till(
        QStringLiteral("till"),
        QStringLiteral("This till's code on the server, 1-99 (default: the key till in the "
                       "settings file). Only with a server."),
        QStringLiteral("N"));
    const QCommandLineOption migrate_to(
        QStringLiteral("migrate-to"),
        QStringLiteral("Copy the database file into the empty PostgreSQL database at URL, compare "
                       "both sides, rename the file to <file>.migrated-YYYYMMDD, and exit."),
        QStringLiteral("URL"));
    parser.addOptions({database, user_data, backup_dir, backup_now, list_backups, restore, server,
                       till, migrate_to});
    // Also ends the process on an unknown option or a missing value, so the code below sees only
    // well-formed arguments.
    parser.process(application);
    // Returns nullopt so that each check can print its text and leave in one statement.
    const auto refuse = [](const QString& text) {
        std::cerr << utf8(text) << std::endl;
        return std::nullopt;
    };

    CommandLine result;
    // Counts the switches as 0 or 1: none is a normal run, one is a console action, and
    // --backup-now with --restore makes 2 and is refused.
    const int actions = int(parser.isSet(backup_now)) + int(parser.isSet(list_backups)) +
                        int(parser.isSet(restore)) + int(parser.isSet(migrate_to));
    if (actions > 1)
        return refuse(QStringLiteral(
            "Choose one of --backup-now, --list-backups, --restore and --migrate-to."));
    if (parser.isSet(migrate_to) && parser.isSet(server))
        return refuse(QStringLiteral("--migrate-to names the server itself; leave out --server."));
    if (parser.isSet(database) && parser.isSet(user_data))
        return refuse(QStringLiteral("Choose either --database or --user-data."));
    // --user-data only says where the file is when there is no server: the menu entry passes it,
    // and a till configured in the settings file must reach its server from the menu too.
    const bool file_given = parser.isSet(database);
    if (file_given && parser.isSet(server))
        return refuse(QStringLiteral("Choose either --server or --database."));
    // Keeps an option that was not given apart from one given with an empty value; value() alone
    // returns an empty text for both.
    const auto option = [&](const QCommandLineOption& named) {
        return parser.isSet(named) ? std::optional<QString>(parser.value(named)) : std::nullopt;
    };
    // A move to the server names its target itself and reads the file; only a run sells, and
    // so needs a till code.
    const bool runs = actions == 0;
    const ServerChoice chosen =
        parser.isSet(migrate_to)
            ? ServerChoice{}
            : choose_server(option(server), option(till), file_given, read_settings_file(), runs);
    // Must be checked before the URL is used, since a refusal also leaves the URL empty, which
    // would otherwise read as "use the file".
    if (!chosen.refusal.isEmpty()) {
        if (refusal) *refusal = chosen.refusal;
        return refuse(chosen.refusal);
    }
    // Filled only for a run that sells. For the dump actions it stays empty and the URL below
    // carries the choice.
    result.server = chosen.server;
    result.server_url = chosen.url;
    // At most one of these switches is set by now, so the order of the checks does not matter.
    if (parser.isSet(backup_now)) result.action = CommandLine::Action::BackupNow;
    if (parser.isSet(list_backups)) result.action = CommandLine::Action::ListBackups;
    if (parser.isSet(restore)) {
        result.action = CommandLine::Action::Restore;
        result.restore_file = parser.value(restore);
    }
    if (parser.isSet(migrate_to)) {
        result.action = CommandLine::Action::MigrateTo;
        result.migrate_url = parser.value(migrate_to);
    }
    // The path is worked out even when a server was chosen, because the default backup folder is
    // derived from it.
    if (parser.isSet(user_data)) {
        const auto path = user_data_database();
        if (!path) return std::nullopt;
        result.database_path = *path;
    } else {
        // The default is a bare file name, so it is found in the working directory.
        result.database_path =
            parser.isSet(database) ? parser.value(database) : store::kDefaultDatabaseFile;
    }
    // Has to follow the database path, which the default folder is built from.
    result.backup_folder = parser.isSet(backup_dir)
                               ? parser.value(backup_dir)
                               : store::default_backup_folder(result.database_path);
    return result;
}

// With a server URL the three backup actions work on that server's dumps; without one they work on
// the database file. Failures come back as the exit code of the function called.
int run_console_action(const CommandLine& command_line) {
    const store::SystemClock clock;
    if (!command_line.server_url.isEmpty()) {
        switch (command_line.action) {
            case CommandLine::Action::BackupNow:
                return dump_server_now(command_line.server_url, command_line.backup_folder, clock,
                                       std::cout, std::cerr);
            case CommandLine::Action::ListBackups:
                return list_server_dumps(command_line.server_url, command_line.backup_folder,
                                         std::cout, std::cerr);
            case CommandLine::Action::Restore:
                return restore_server_dump(command_line.server_url, command_line.restore_file,
                                           std::cout, std::cerr);
            // These have no server variant here and fall to the second switch. A move keeps its
            // target in migrate_url, and parse_command_line leaves server_url empty for it.
            case CommandLine::Action::MigrateTo:
            case CommandLine::Action::Run:
                break;
        }
    }
    switch (command_line.action) {
        case CommandLine::Action::BackupNow:
            return backup_now(command_line, clock);
        case CommandLine::Action::ListBackups:
            return list(command_line);
        case CommandLine::Action::Restore:
            return restore(command_line, clock);
        case CommandLine::Action::MigrateTo:
            return migrate_to_server(command_line.database_path, command_line.migrate_url, clock,
                                     std::cout, std::cerr);
        // Not a console action: nothing is done and the code is 0.
        case CommandLine::Action::Run:
            break;
    }
    return 0;
}

}  // namespace app
