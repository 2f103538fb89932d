// SPDX-License-Identifier: GPL-3.0-or-later
// Backups of a server database through pg_dump and pg_restore on the throw-away server: a
// checked private dump, the check refusing what is no dump of the program, the keeping rule by
// the dumps' names, a restore into an empty database with every row and sequence as it was, the
// restores refused, and the password kept off the tools' command lines.
#include "store/backup.h"
#include "store/migration.h"
#include "store/server_backup.h"
#include "store/server_database.h"
#include "store/sql.h"
#include "support/postgres_server.h"
#include "support/server_fixture.h"

#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using test_support::Connections;
using test_support::location_of;
using test_support::ServerSide;

// The tables whose rows are compared after a restore. A table left out of this list would not have
// its rows compared. The same names are used to build the dump of other tables that passes for one
// of the program's.
const QStringList kTables{"users", "products", "invoices", "invoice_items", "cafe_settings"};

// Gives the permission bits alone, without the file type. A path that cannot be read gives 0,
// which matches neither 0600 nor 0700, so a missing file fails the comparison.
mode_t mode_of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 0777;
}

// Replaces what the file held; the content is flushed when the QFile goes out of scope. A failed
// QVERIFY marks the test as failed but returns from this helper only, so the caller goes on.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Hidden files are listed too, so a leftover under a dotted name would show up. Subfolders are
// left out, and a folder that does not exist gives an empty list.
QStringList names_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A fixed moment makes the dump names predictable: this one ends in 20261221-093015.
const store::LocalDateTime kNow = store::LocalDateTime::at(QDate(2026, 12, 21), 9, 30, 15);

// A server database holding the cafe of every kind of row.
struct CafeOnServer {
    // The rows are made in a file database and then moved, so the file has to be filled before the
    // copy. What lands on the server has passed through the program's own move.
    CafeOnServer(Connections& connections, const QString& file_path) : server(connections) {
        const QSqlDatabase file = test_support::new_cafe_file(connections, file_path);
        test_support::fill_every_kind_of_row(file);
        file_db = file;
        store::copy_file_to_server(file, server.db);
    }
    ServerSide server;
    QSqlDatabase file_db;
};

// Puts a folder with a stand-in for the server's tool first in PATH while it lives.
class ToolStandIn {
  public:
    // The old PATH is saved in the initialiser, before the body changes it. The folder must
    // already exist, since the script is written into it.
    ToolStandIn(const QString& folder, const QString& name, const QByteArray& script)
        : m_path(qgetenv("PATH")) {
        const QString tool = QDir(folder).filePath(name);
        write_file(tool, script);
        // Without the execute bit the script could not be started as a program.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_path);
    }
    ~ToolStandIn() { qputenv("PATH", m_path); }

  private:
    QByteArray m_path;
};

}  // namespace

// Most tests build a source database, dump it, and restore or check the result, and then look at
// what is left on disk and on the server. Refusals are tested by the type of the error, by a piece
// of its text, and by the absence of files or tables afterwards. The slots share one temporary
// folder and the process's PATH, so each works under names of its own and those that change PATH
// put it back.
class ServerBackupTest : public QObject {
    Q_OBJECT

  private slots:
    void a_dump_is_checked_private_and_restores_every_row() {
        REQUIRE_POSTGRES_SERVER();
        Connections connections;
        CafeOnServer cafe(connections, m_dir.filePath("round-trip.db"));
        // Neither folder of this path exists yet; dump_server has to create them, and the mode of
        // the inner one is checked below.
        const QString folder = m_dir.filePath("round-trip/backups");
        const store::ServerLocation source = location_of(*cafe.server.database);

        const store::BackupFile made = store::dump_server(source, {}, folder, kNow);
        // The name is the database's name followed by the date and time of kNow.
        QCOMPARE(made.path,
                 QDir(folder).filePath(cafe.server.database->name() + "-20261221-093015.dump"));
        QCOMPARE(made.size, QFileInfo(made.path).size());
        // The owner alone may read the dump or enter its folder, since the dump holds the cafe's
        // whole data.
        QCOMPARE(mode_of(made.path), mode_t(0600));
        QCOMPARE(mode_of(folder), mode_t(0700));
        // The dump is the single entry, so no partial or temporary file stays beside it.
        QCOMPARE(names_in(folder), QStringList{QFileInfo(made.path).fileName()});
        // No value means no problem was found; otherwise check_dump returns the text of the
        // problem.
        QCOMPARE(store::check_dump(made.path), std::nullopt);
        QCOMPARE(store::list_dumps(folder, store::dump_stem(source)).size(), 1);

        // A second database, so the rows compared below can have come from the dump alone.
        ServerSide target(connections);
        store::restore_dump(made.path, location_of(*target.database), {});
        for (const QString& table : kTables)
            QCOMPARE(test_support::rows_of(target.db, table),
                     test_support::rows_of(cafe.server.db, table));
        // The sequences came with the rows: the next sale takes a new id.
        QCOMPARE(store::query_value(target.db,
                                    "INSERT INTO invoices (invoice_number, "
                                    "total_amount) VALUES ('N', 1) RETURNING id")
                     .toLongLong(),
                 5);
    }

    // A till's own role, no superuser, owning its databases: the move, the dump and the restore
    // need no more rights than that.
    void a_role_of_its_own_moves_dumps_and_restores() {
        REQUIRE_POSTGRES_SERVER();
        // A role belongs to the whole server and not to one database, so the clock goes into its
        // name to keep it apart from a role left by an earlier run.
        const QString role =
            QStringLiteral("till_") + QString::number(QDateTime::currentMSecsSinceEpoch());
        Connections connections;
        ServerSide admin(connections);
        // A role name is an identifier and cannot be a bound parameter, so it is put into the
        // statement's text. The role is created without a password, and the calls below pass an
        // empty one.
        store::run_unprepared(admin.db, QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
        {
            // PostgreSQL refuses to drop a role that still owns a database. The databases
            // therefore live in this inner block, which ends before the DROP ROLE.
            const auto server = *test_support::postgres_server();
            const QString owned = QStringLiteral("OWNER %1 TEMPLATE cafe_template").arg(role);
            test_support::ServerDatabase source(server, owned);
            test_support::ServerDatabase target(server, owned);
            store::ServerLocation location = location_of(source);
            // The host and the database stay those of the source; from here on the work is done as
            // the new role and not as the administrator.
            location.user = role;
            // Declared after the two databases and so destroyed before them: PostgreSQL does not
            // drop a database while other sessions are connected to it.
            Connections as_role;
            const QSqlDatabase file =
                test_support::new_cafe_file(as_role, m_dir.filePath("own-role.db"));
            test_support::fill_every_kind_of_row(file);
            const QSqlDatabase moved = store::open_server_database(as_role.add(), location);
            store::copy_file_to_server(file, moved);

            const auto made = store::dump_server(location, {}, m_dir.filePath("own-role"), kNow);
            // The same role and server, now aimed at the empty database.
            location.database = target.name();
            store::restore_dump(made.path, location, {});
            const QSqlDatabase restored = store::open_server_database(as_role.add(), location);
            // The restored rows are compared with the file's and not with the source database's,
            // so a loss in the move would show as well as one in the dump or the restore.
            for (const QString& table : kTables)
                QCOMPARE(test_support::rows_of(restored, table),
                         test_support::rows_of(file, table));
        }
        store::run_unprepared(admin.db, QStringLiteral("DROP ROLE %1").arg(role));
    }

    // Each kind selects a branch in the test that prepares the path. The kinds "missing" and
    // "device" prepare nothing.
    void the_check_refuses_what_is_no_dump_of_the_program_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty file") << "empty";
        QTest::newRow("text file") << "text";
        QTest::newRow("a cafe file") << "sqlite";
        QTest::newRow("cut inside its table of contents") << "truncated";
        QTest::newRow("a dump of another database") << "foreign";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a device") << "device";
        QTest::newRow("missing") << "missing";
    }
    void the_check_refuses_what_is_no_dump_of_the_program() {
        QFETCH(QString, kind);
        REQUIRE_POSTGRES_SERVER();
        const QString path = m_dir.filePath("check-" + kind);
        if (kind == "empty") write_file(path, {});
        // PGDMP is the mark at the start of pg_dump's custom format. This text begins with it, so
        // looking at the mark alone would let the file through.
        if (kind == "text") write_file(path, "PGDMP is not enough\n");
        if (kind == "folder") QVERIFY(QDir().mkpath(path));
        Connections connections;
        if (kind == "sqlite") test_support::new_cafe_file(connections, path);
        if (kind == "truncated") {
            CafeOnServer cafe(connections, m_dir.filePath("truncated.db"));
            const auto made = store::dump_server(location_of(*cafe.server.database), {},
                                                 m_dir.filePath("truncated"), kNow);
            QFile whole(made.path);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            // The first 64 bytes keep the mark and lose almost everything after it, so the file
            // starts like a real dump but cannot be read as one.
            write_file(path, whole.read(64));
        }
        // A sound archive of the wrong database. It is made with pg_dump directly, because
        // dump_server refuses a database without the program's tables.
        if (kind == "foreign") {
            ServerSide other(connections);
            store::run_unprepared(other.db, "CREATE TABLE notes (text text)");
            QCOMPARE(
                QProcess::execute("pg_dump",
                                  {"--format=custom", "--file=" + path,
                                   "--dbname=" + location_of(*other.database).connection_string()}),
                0);
        }
        // Reading /dev/zero never reaches an end, so a check that tried to read the whole file
        // would hang here instead of failing.
        const QString checked = kind == "device" ? QStringLiteral("/dev/zero") : path;
        const auto problem = store::check_dump(checked);
        QVERIFY2(problem.has_value(), qPrintable(kind));
        // The problem must be a single line, even where a tool has printed several.
        QVERIFY(!problem->contains('\n'));
    }

    // A dump that fails its check is not kept under a backup's name.
    void a_dump_that_fails_leaves_nothing() {
        REQUIRE_POSTGRES_SERVER();
        Connections connections;
        ServerSide other(connections);
        store::run_unprepared(other.db, "CREATE TABLE notes (text text)");
        const QString folder = m_dir.filePath("fails");
        // QFAIL returns from the test, so the check of the folder below is reached only after the
        // expected error was caught.
        try {
            store::dump_server(location_of(*other.database), {}, folder, kNow);
            QFAIL("a dump of a database without the program's tables passed");
        } catch (const store::BackupError& failure) {
            // The message has to name a table that is missing, not just say that the check failed.
            QVERIFY2(failure.text().contains("invoices"), qPrintable(failure.text()));
        }
        // The dump itself succeeds and the check comes after it, so a file did exist for a while.
        // Hidden names count here too.
        QCOMPARE(names_in(folder), QStringList{});
    }

    // The expected texts are fragments of the messages. The Persian ones say that the database is
    // not empty and that the connection to the server could not be made.
    void a_restore_is_refused_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not empty") << "cafe" << QStringLiteral("خالی نیست");
        QTest::newRow("another collation") << "collation" << QStringLiteral("LC_COLLATE 'C'");
        QTest::newRow("no such database")
            << "missing" << QStringLiteral("اتصال به سرور برقرار نشد");
    }
    void a_restore_is_refused() {
        QFETCH(QString, target);
        QFETCH(QString, expected);
        REQUIRE_POSTGRES_SERVER();
        Connections connections;
        CafeOnServer cafe(connections, m_dir.filePath("refused-" + target + ".db"));
        const auto made = store::dump_server(location_of(*cafe.server.database), {},
                                             m_dir.filePath("refused-" + target), kNow);
        // Stays null for the missing database, where there is no target to create or to look into
        // afterwards.
        std::unique_ptr<ServerSide> side;
        store::ServerLocation location;
        if (target == "missing") {
            // The location of a live server with only the database's name changed, so the failure
            // comes from the name and not from an unreachable host.
            location = location_of(*cafe.server.database);
            location.database = "no_such_database";
        } else {
            // PostgreSQL accepts a locale that differs from the template's only when the template
            // is template0, so the database with the other collation cannot be made from
            // cafe_template.
            side = std::make_unique<ServerSide>(
                connections, target == "collation"
                                 ? "TEMPLATE template0 LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'"
                                 : "TEMPLATE cafe_template");
            if (target == "cafe") {
                store::run_unprepared(side->db, "CREATE TABLE notes (text text)");
                // The target now has a table and a row that are not the program's, which a restore
                // must not mix with its own.
                test_support::run(side->db, "INSERT INTO notes VALUES ('kept')");
            }
            location = location_of(*side->database);
        }
        try {
            store::restore_dump(made.path, location, {});
            QFAIL("the restore was not refused");
        } catch (const store::BackupError& refusal) {
            QVERIFY2(refusal.text().contains(expected), qPrintable(refusal.text()));
        }
        // A refusal has to come before anything is created: the foreign table is still the only
        // one, and the database with the other collation has none.
        if (side)
            QCOMPARE(store::server_tables(side->db),
                     target == "cafe" ? QStringList{"notes"} : QStringList{});
    }

    void a_file_that_is_no_dump_is_not_restored() {
        REQUIRE_POSTGRES_SERVER();
        Connections connections;
        ServerSide target(connections);
        const QString path = m_dir.filePath("not-a-dump.dump");
        write_file(path, "not a dump");
        try {
            store::restore_dump(path, location_of(*target.database), {});
            // Reached only if no error was thrown; an error of a type other than NotABackupError
            // is not caught here and fails the test as well.
            QFAIL("a text file was restored");
        } catch (const store::NotABackupError& refusal) {
            // The message opens with the common sentence for this path; details may follow it, so
            // only the start is compared.
            QVERIFY2(refusal.text().startsWith(store::not_a_backup_text(path)),
                     qPrintable(refusal.text()));
        }
        // The file was turned down before any table was made in the target.
        QCOMPARE(store::server_tables(target.db), QStringList{});
    }

    // A dump of other tables under the program's names passes the table of contents; the
    // restore finds it out and says so.
    void a_dump_of_other_tables_under_the_same_names_is_found_out() {
        REQUIRE_POSTGRES_SERVER();
        Connections connections;
        ServerSide other(connections);
        for (const QString& table : kTables) {
            // Each table has the right name but a single id column, so the names match and the
            // structure does not.
            store::run_unprepared(other.db,
                                  QStringLiteral("CREATE TABLE %1 (id bigint)").arg(table));
            store::run_unprepared(other.db, QStringLiteral("INSERT INTO %1 VALUES (1)").arg(table));
        }
        const QString path = m_dir.filePath("same-names.dump");
        QCOMPARE(QProcess::execute(
                     "pg_dump", {"--format=custom", "--file=" + path,
                                 "--dbname=" + location_of(*other.database).connection_string()}),
                 0);
        // The check goes by what the archive lists and does not compare columns, so this dump
        // counts as good until it is restored.
        QCOMPARE(store::check_dump(path), std::nullopt);
        ServerSide target(connections);
        try {
            store::restore_dump(path, location_of(*target.database), {});
            QFAIL("a dump of other tables was restored without a word");
        } catch (const store::NotABackupError& refusal) {
            // The message names the missing column together with its table, here the invoice
            // number.
            QVERIFY2(refusal.text().contains("invoices.invoice_number"),
                     qPrintable(refusal.text()));
        }
    }

    // The file backups' rule by the dumps' names: of each day only the newest stays, and the
    // file backups and another database's dumps in the same folder are left alone.
    void the_keeping_rule_goes_by_the_dumps_names() {
        const QString folder = m_dir.filePath("keeping");
        QVERIFY(QDir().mkpath(folder));
        const QStringList names{"cafe-20261219-080000.dump", "cafe-20261219-200000.dump",
                                "cafe-20261220-080000.dump", "cafe-20261221-080000.dump",
                                "cafe-20261221-093000.dump", "cafe-20261221-080000.db",
                                "cafe-20261219-070000.db",   "shop-20261221-070000.dump"};
        for (const QString& name : names) write_file(QDir(folder).filePath(name), "x");
        // The last argument names a dump that must stay whatever the rule says. On 21 December the
        // newest is 093000, yet 080000 survives because it is named here; on the 19th nothing
        // protects 080000 and it gives way to 200000.
        store::remove_old_dumps(folder, "cafe", QDir(folder).filePath("cafe-20261221-080000.dump"));
        QCOMPARE(names_in(folder),
                 (QStringList{"cafe-20261219-070000.db", "cafe-20261219-200000.dump",
                              "cafe-20261220-080000.dump", "cafe-20261221-080000.db",
                              "cafe-20261221-080000.dump", "cafe-20261221-093000.dump",
                              "shop-20261221-070000.dump"}));
        // Twenty days on: the newest fourteen days stay, and the first of each month.
        for (int day = 1; day <= 20; ++day)
            write_file(QDir(folder).filePath(
                           QStringLiteral("cafe-202701%1-080000.dump").arg(day, 2, 10, QChar('0'))),
                       "x");
        // No dump is protected this time, so the second one of 21 December loses its exception.
        store::remove_old_dumps(folder, "cafe", {});
        const QList<store::BackupFile> kept = store::list_dumps(folder, "cafe");
        // Fourteen days back from 20 January reach the 7th. Before that, one dump stays for each
        // month: the one of 19 December, the oldest left of its month, and the one of 1 January.
        // Those of 20 and 21 December and of 2 to 6 January go.
        QCOMPARE(kept.size(), 2 + 14);
        // The list runs from oldest to newest, which the positions below rely on.
        QCOMPARE(QFileInfo(kept[0].path).fileName(), QStringLiteral("cafe-20261219-200000.dump"));
        QCOMPARE(QFileInfo(kept[1].path).fileName(), QStringLiteral("cafe-20270101-080000.dump"));
        QCOMPARE(QFileInfo(kept[2].path).fileName(), QStringLiteral("cafe-20270107-080000.dump"));
        QCOMPARE(QFileInfo(kept.last().path).fileName(),
                 QStringLiteral("cafe-20270120-080000.dump"));
    }

    // The password reaches pg_dump in its environment, never among its arguments, and the tool
    // never waits at a prompt; its failure is reported with its own words and leaves no file.
    void the_password_stays_off_the_command_line() {
        const QString tools = m_dir.filePath("tools");
        QVERIFY(QDir().mkpath(tools));
        const QString record = m_dir.filePath("pg_dump.record");
        // The script writes its arguments one to a line, adds the password from its environment as
        // the last line, prints an error and exits with 1. Both places marked %1 receive the
        // record's path, while the %s marks are left for the shell's printf.
        const ToolStandIn stand_in(
            tools, "pg_dump",
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n"
                           "printf 'PGPASSWORD=%s\\n' \"$PGPASSWORD\" >> '%1'\n"
                           "echo 'pg_dump: error: the stand-in fails' >&2\nexit 1\n")
                .arg(record)
                .toUtf8());
        store::ServerLocation location;
        location.host = "/tmp/sockets";
        location.database = "cafe";
        location.user = "till";
        const QString folder = m_dir.filePath("password");
        try {
            // The blank and the quote would be changed or split by a shell or by connection string
            // quoting; in the environment they have to arrive as they are.
            store::dump_server(location, "pass word'9", folder, kNow);
            QFAIL("the failing stand-in passed");
        } catch (const store::BackupError& failure) {
            // What the tool wrote to its error output must reach the caller in the exception's
            // text.
            QVERIFY2(failure.text().contains("the stand-in fails"), qPrintable(failure.text()));
        }
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        // The output ends in a line break; skipping empty parts keeps the password line the last
        // one.
        const QStringList lines =
            QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.last(), QStringLiteral("PGPASSWORD=pass word'9"));
        // Everything but the last line, which came from the environment and not from the
        // arguments.
        const QStringList arguments = lines.mid(0, lines.size() - 1);
        // With this option pg_dump fails when a password is needed and none was supplied, instead
        // of asking for it at a terminal.
        QVERIFY(arguments.contains("--no-password"));
        QVERIFY(arguments.contains("--format=custom"));
        // Each value stands in its own quotes, and there is no password entry between them.
        QVERIFY(arguments.contains("--dbname=host='/tmp/sockets' dbname='cafe' user='till'"));
        // Only the part before the quote is searched for, since escaping the quote would change
        // the rest and let a leaked password go unnoticed.
        for (const QString& argument : arguments) QVERIFY(!argument.contains("pass word"));
        QCOMPARE(names_in(folder), QStringList{});
    }

    void a_missing_tool_is_named() {
        // The value is put back by hand further down, so this test needs its own copy of it.
        const QByteArray path = qgetenv("PATH");
        // The only entry is a folder that is not created, so neither pg_dump nor pg_restore can be
        // found.
        qputenv("PATH", QFile::encodeName(m_dir.filePath("empty-path")));
        store::ServerLocation location;
        location.database = "cafe";
        // The message is kept for later instead of being checked in the handler, since a failing
        // check would return before PATH is put back.
        QString text;
        try {
            store::dump_server(location, {}, m_dir.filePath("no-tool"), kNow);
        } catch (const store::BackupError& failure) {
            text = failure.text();
        }
        const QString dump = m_dir.filePath("no-tool.dump");
        // The file begins with the custom format's mark, so what is reported below is the lack of
        // pg_restore and not a wrong beginning.
        write_file(dump, "PGDMP");
        const auto problem = store::check_dump(dump);
        // Restored before the first check: a failing QVERIFY leaves the function at once, and the
        // tests that follow would find no tools.
        qputenv("PATH", path);
        QVERIFY(problem && problem->contains("pg_restore"));
        // The message names both the tool and the package that brings it, so the user knows what
        // to install.
        QVERIFY2(text.contains("pg_dump") && text.contains(QStringLiteral("postgresql-client-15")),
                 qPrintable(text));
        QCOMPARE(names_in(m_dir.filePath("no-tool")), QStringList{});
    }

  private:
    // One folder for all the slots, removed with its content when the test object is destroyed. A
    // new test needs file names not used by another.
    QTemporaryDir m_dir;
};

// Runs with a QCoreApplication and no graphical part, so no display is needed.
QTEST_GUILESS_MAIN(ServerBackupTest)
#include "tst_server_backup.moc"
