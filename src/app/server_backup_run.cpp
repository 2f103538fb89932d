// SPDX-License-Identifier: GPL-3.0-or-later
// The console actions on a server's dumps, over store/server_backup.h.
#include "app/server_backup_run.h"

#include "app/backup_schedule.h"
#include "app/terminal_password.h"
#include "store/server_backup.h"

#include <optional>

namespace app {
namespace {

// Makes, lists and restores a server's dumps from the console. Each action first turns the URL
// into a location through one shared helper, which has already printed the refusal when it returns
// nothing, so the caller just returns 1. Store failures caught here become text on `errors` and
// exit code 1, while results go to `out`.
std::string utf8(const QString& text) { return text.toStdString(); }

std::optional<store::ServerLocation> location(const QString& url, std::ostream& errors) {
    auto parsed = store::parse_server_url(url);
    if (const QString* refusal = std::get_if<QString>(&parsed)) {
        errors << utf8(*refusal) << std::endl;
        return std::nullopt;
    }
    // Moved out of the variant, which is why `parsed` is not const.
    return std::get<store::ServerLocation>(std::move(parsed));
}

}  // namespace

int dump_server_now(const QString& url, const QString& folder, const store::Clock& clock,
                    std::ostream& out, std::ostream& errors) {
    const auto server = location(url, errors);
    if (!server) return 1;
    try {
        const store::BackupFile made =
            store::dump_server(*server, console_server_password(*server), folder, clock.now());
        // Reached only once the new dump exists, so a failed dump removes no old ones. The new
        // dump's path is passed along with the folder and stem.
        store::remove_old_dumps(folder, store::dump_stem(*server), made.path);
        out << utf8(made.path) << '\t' << made.size << std::endl;
        return 0;
    } catch (const store::BackupError& failure) {
        errors << utf8(backup_failed_text(failure.text())) << std::endl;
        return 1;
    }
}

int list_server_dumps(const QString& url, const QString& folder, std::ostream& out,
                      std::ostream& errors) {
    const auto server = location(url, errors);
    if (!server) return 1;
    const QList<store::BackupFile> dumps = store::list_dumps(folder, store::dump_stem(*server));
    // An empty folder is mentioned on `errors` but still gives exit code 0.
    if (dumps.isEmpty()) errors << "No backups in " << utf8(folder) << std::endl;
    for (const store::BackupFile& dump : dumps) {
        // Each dump is checked as its row is printed; a problem takes the place of "ok" and does
        // not change the exit code.
        const auto problem = store::check_dump(dump.path);
        out << utf8(backup_moment_text(dump.moment)) << '\t' << dump.size << '\t'
            << (problem ? utf8(*problem) : std::string("ok")) << '\t' << utf8(dump.path)
            << std::endl;
    }
    return 0;
}

int restore_server_dump(const QString& url, const QString& dump, std::ostream& out,
                        std::ostream& errors) {
    const auto server = location(url, errors);
    if (!server) return 1;
    try {
        store::restore_dump(dump, *server, console_server_password(*server));
        out << "Restored " << utf8(dump) << " to " << utf8(server->shown()) << std::endl;
        return 0;
    } catch (const store::NotABackupError& refusal) {
        // This text is printed as it stands, while other backup failures get the "restore not
        // done" prefix.
        errors << utf8(refusal.text()) << std::endl;
        return 1;
    } catch (const store::BackupError& failure) {
        errors << utf8(QStringLiteral("بازیابی انجام نشد: ") + failure.text()) << std::endl;
        return 1;
    }
}

}  // namespace app
