// SPDX-License-Identifier: GPL-3.0-or-later
// The options, the per-user data location, and the console actions on backups.
#include "app/command_line.h"

#include "app/backup_schedule.h"
#include "app/migration_run.h"
#include "app/server_backup_run.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/database_lock.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <iostream>

namespace app {
namespace {

const QStringList kConsoleOptions = {
    QStringLiteral("--backup-now"), QStringLiteral("--list-backups"),
    QStringLiteral("--restore"),    QStringLiteral("--help"),
    QStringLiteral("--help-all"),   QStringLiteral("--version"),
    QStringLiteral("-h"),           QStringLiteral("-v"),
    QStringLiteral("-?"),           QStringLiteral("--migrate-to")};

std::string utf8(const QString& text) { return text.toStdString(); }

// The per-user database of a menu launch, its folder created when missing.
std::optional<QString> user_data_database() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        std::cerr << "Cannot create the data folder " << utf8(folder) << std::endl;
        return std::nullopt;
    }
    return QDir(folder).filePath(store::kDefaultDatabaseFile);
}

int backup_now(const CommandLine& command_line, const store::Clock& clock) {
    try {
        const store::BackupFile made = store::make_backup_of_file(
            command_line.database_path, command_line.backup_folder, clock.now());
        store::remove_old_backups(command_line.backup_folder,
                                  store::backup_stem(command_line.database_path), made.path);
        std::cout << utf8(made.path) << '\t' << made.size << std::endl;
        return 0;
    } catch (const store::BackupError& failure) {
        std::cerr << utf8(backup_failed_text(failure.text())) << std::endl;
        return 1;
    }
}

int list(const CommandLine& command_line) {
    const QList<store::BackupFile> backups = store::list_backups(
        command_line.backup_folder, store::backup_stem(command_line.database_path));
    if (backups.isEmpty())
        std::cerr << "No backups in " << utf8(command_line.backup_folder) << std::endl;
    for (const store::BackupFile& backup : backups) {
        const auto problem = store::check_database_file(backup.path, store::CheckDepth::Full);
        std::cout << utf8(backup_moment_text(backup.moment)) << '\t' << backup.size << '\t'
                  << (problem ? utf8(*problem) : std::string("ok")) << '\t' << utf8(backup.path)
                  << std::endl;
    }
    return 0;
}

int restore(const CommandLine& command_line, const store::Clock& clock) {
    // The running program would go on writing its sales into the file renamed away.
    store::DatabaseLock lock(command_line.database_path);
    switch (lock.acquire()) {
        case store::DatabaseLock::State::HeldByAnother:
            std::cerr << utf8(store::kDatabaseInUse) << std::endl;
            return 1;
        case store::DatabaseLock::State::Unavailable:
            std::cerr << "Restoring without the lock file: " << utf8(lock.unavailable_reason())
                      << std::endl;
            break;
        case store::DatabaseLock::State::Held:
            store::remove_leftovers(command_line.database_path, command_line.backup_folder);
            break;
    }
    try {
        const QString kept =
            store::restore_backup(command_line.restore_file, command_line.database_path,
                                  QStringLiteral("replaced"), clock.now());
        std::cout << "Restored " << utf8(command_line.restore_file) << " to "
                  << utf8(command_line.database_path) << std::endl;
        if (!kept.isEmpty())
            std::cout << "The previous file is kept as " << utf8(kept) << std::endl;
        return 0;
    } catch (const store::NotABackupError& refusal) {
        std::cerr << utf8(refusal.text()) << std::endl;
        return 1;
    } catch (const store::BackupError& failure) {
        std::cerr << utf8(QStringLiteral("بازیابی انجام نشد: ") + failure.text()) << std::endl;
        return 1;
    }
}

}  // namespace

bool is_console_run(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (kConsoleOptions.contains(argument.section(QLatin1Char('='), 0, 0))) return true;
    }
    return false;
}

void set_application_identity() {
    QCoreApplication::setApplicationName(kApplicationName);
    QCoreApplication::setApplicationVersion(QStringLiteral(CAFE_VERSION));
}

std::optional<CommandLine> parse_command_line(const QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Point of sale and sales accounting for a cafe or restaurant."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("The database file (default: %1 in the working directory).")
            .arg(store::kDefaultDatabaseFile),
        QStringLiteral("PATH"));
    const QCommandLineOption user_data(
        QStringLiteral("user-data"),
        QStringLiteral("Use the database in the per-user data folder (%1), created when missing.")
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
        QStringLiteral("The PostgreSQL database, as postgresql://user@host/database or "
                       "postgresql:///database?host=/socket/folder; --backup-now, --list-backups "
                       "and --restore then work on its pg_dump backups. The password comes from "
                       "PGPASSFILE or ~/.pgpass, never from the URL."),
        QStringLiteral("URL"));
    const QCommandLineOption migrate_to(
        QStringLiteral("migrate-to"),
        QStringLiteral("Copy the database file into the empty PostgreSQL database at URL, compare "
                       "both sides, rename the file to <file>.migrated-YYYYMMDD, and exit."),
        QStringLiteral("URL"));
    parser.addOptions(
        {database, user_data, backup_dir, backup_now, list_backups, restore, server, migrate_to});
    parser.process(application);

    CommandLine result;
    const int actions = int(parser.isSet(backup_now)) + int(parser.isSet(list_backups)) +
                        int(parser.isSet(restore)) + int(parser.isSet(migrate_to));
    if (actions > 1) {
        std::cerr << "Choose one of --backup-now, --list-backups, --restore and --migrate-to."
                  << std::endl;
        return std::nullopt;
    }
    if (parser.isSet(migrate_to) && parser.isSet(server)) {
        std::cerr << "--migrate-to names the server itself; leave out --server." << std::endl;
        return std::nullopt;
    }
    if (parser.isSet(database) && parser.isSet(user_data)) {
        std::cerr << "Choose either --database or --user-data." << std::endl;
        return std::nullopt;
    }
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
    if (parser.isSet(server)) result.server_url = parser.value(server);
    if (parser.isSet(user_data)) {
        const auto path = user_data_database();
        if (!path) return std::nullopt;
        result.database_path = *path;
    } else {
        result.database_path =
            parser.isSet(database) ? parser.value(database) : store::kDefaultDatabaseFile;
    }
    result.backup_folder = parser.isSet(backup_dir)
                               ? parser.value(backup_dir)
                               : store::default_backup_folder(result.database_path);
    return result;
}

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
        case CommandLine::Action::Run:
            break;
    }
    return 0;
}

}  // namespace app
