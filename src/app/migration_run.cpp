// SPDX-License-Identifier: GPL-3.0-or-later
// The console run of a move onto a server: the file held, checked and opened, the copy, what it
// prints, and the file renamed.
#include "app/migration_run.h"

#include "app/terminal_password.h"
#include "shift/shift_tables.h"
#include "store/backup.h"
#include "store/bidi_text.h"
#include "store/database.h"
#include "store/database_lock.h"
#include "store/migration.h"
#include "store/server_database.h"
#include "store/sql.h"

#include <QFileInfo>
#include <QUuid>

namespace app {
namespace {

// Moves a database file onto a server from the console and reports the outcome as an exit code. It
// rejects a bad URL or a missing file first, then takes the file's lock and looks for damage, and
// opens connections only after that. The row counts and logo path are carried out of the
// connection block in one struct, because printing and renaming happen once both connections are
// gone. Results go to `out`, while refusals and progress go to `errors`.
const QString kLogoPath = QStringLiteral("SELECT logo_path FROM cafe_settings WHERE id = 1");

std::string utf8(const QString& text) { return text.toStdString(); }

// Both connections of the run, closed and removed when it ends, before the file is renamed.
class Connections {
  public:
    // Runs on each way out of the enclosing block, early returns included. Qt wants no
    // QSqlDatabase handle left when a connection is removed, so handles must be declared after
    // this object and are then destroyed before it. The `false` looks a connection up without
    // opening it.
    ~Connections() {
        for (const QString& name : std::as_const(m_names)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
    // The name is recorded before anything is opened under it, so a failed open is cleaned up too.
    // The UUID keeps it from replacing another connection in Qt's registry.
    QString add() {
        m_names << QStringLiteral("migration-") + QUuid::createUuid().toString(QUuid::Id128);
        return m_names.last();
    }

  private:
    QStringList m_names;
};

struct Copied {
    QList<store::TableCount> counts;
    QString logo_path;
};

void print_counts(const QList<store::TableCount>& counts, std::ostream& out) {
    out << utf8(QStringLiteral("جدول\tفایل\tسرور")) << '\n';
    for (const store::TableCount& count : counts)
        out << utf8(count.table) << '\t' << count.in_file << '\t' << count.on_server << '\n';
}

}  // namespace

int migrate_to_server(const QString& database_path, const QString& url, const store::Clock& clock,
                      std::ostream& out, std::ostream& errors) {
    const auto parsed = store::parse_server_url(url);
    if (const QString* refusal = std::get_if<QString>(&parsed)) {
        errors << utf8(*refusal) << std::endl;
        return 1;
    }
    // Refers into `parsed`, which must therefore live to the end of the function: the closing
    // message still reads the server's shown form.
    const store::ServerLocation& server = std::get<store::ServerLocation>(parsed);
    // A missing file would be created empty by opening it.
    if (!QFileInfo(database_path).isFile()) {
        errors << utf8(QStringLiteral("فایل داده پیدا نشد: ") + store::left_to_right(database_path))
               << std::endl;
        return 1;
    }
    // A till still selling into the file would lose those sales once it is renamed.
    store::DatabaseLock lock(database_path);
    switch (lock.acquire()) {
        case store::DatabaseLock::State::HeldByAnother:
            errors << utf8(store::kDatabaseInUse) << std::endl;
            return 1;
        case store::DatabaseLock::State::Unavailable:
            errors << "Moving without the lock file: " << utf8(lock.unavailable_reason())
                   << std::endl;
            break;
        case store::DatabaseLock::State::Held:
            break;
    }
    // Done before the server is contacted, so a damaged file ends the run without a password being
    // needed.
    if (const auto damage = store::find_damage(database_path)) {
        errors << utf8(QStringLiteral("فایل داده آسیب دیده است و منتقل نشد: ") +
                       store::file_failure_text(database_path, *damage))
               << std::endl;
        return 1;
    }
    // Declared outside the block so that its values outlast the connections.
    Copied copied;
    {
        Connections connections;
        QSqlDatabase target;
        try {
            target = store::open_server_database(connections.add(), server,
                                                 console_server_password(server));
        } catch (const store::SqlError& failure) {
            errors << utf8(failure.text()) << std::endl;
            return 1;
        }
        try {
            // This handle is local to the try, so it is gone before a catch runs and before
            // `connections` removes its name.
            const QSqlDatabase file = store::open_database(connections.add(), database_path);
            // Ten years of sales take a while: each step is said as it begins.
            copied.counts = store::copy_file_to_server(
                file, target, [&](const QString& step) { errors << utf8(step) << std::endl; },
                shift::moved_tables());
            copied.logo_path = store::query_value(file, kLogoPath).toString();
        } catch (const store::MigrationRefused& refusal) {
            errors << utf8(refusal.text()) << std::endl;
            return 1;
        } catch (const store::SqlError& failure) {
            errors << utf8(QStringLiteral("انتقال انجام نشد و روی سرور چیزی نوشته نشد: ") +
                           store::isolate_auto(failure.text()))
                   << std::endl;
            return 1;
        }
    }
    out << utf8(QStringLiteral("فایل %1 به %2 منتقل شد.")
                    .arg(store::left_to_right(database_path), store::left_to_right(server.shown())))
        << '\n';
    print_counts(copied.counts, out);
    // A failure here also returns 1, although the rows are already on the server; exit code 1
    // alone does not mean that nothing was copied.
    try {
        const QString retired = store::retire_migrated_file(database_path, clock.now().date);
        out << utf8(QStringLiteral("فایل داده اکنون %1 نام دارد تا هیچ صندوقی به اشتباه در آن "
                                   "نفروشد.")
                        .arg(store::left_to_right(retired)))
            << '\n';
    } catch (const store::BackupError& failure) {
        errors
            << utf8(QStringLiteral(
                        "داده‌ها روی سرور است، اما نام فایل داده "
                        "عوض "
                        "نشد؛ "
                        "آن "
                        "را "
                        "خودتان تغییر دهید: ") +
                    failure.text())
            << std::endl;
        return 1;
    }
    // Only the path is read from the settings, not the image behind it, hence the reminder; an
    // empty path prints nothing.
    if (!copied.logo_path.isEmpty())
        out << utf8(QStringLiteral("مسیر لوگو همان %1 ماند؛ هر صندوق باید فایل لوگو را در همین "
                                   "مسیر داشته باشد.")
                        .arg(store::left_to_right(copied.logo_path)))
            << '\n';
    out << std::flush;
    return 0;
}

}  // namespace app
