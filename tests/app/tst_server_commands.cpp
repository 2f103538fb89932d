// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's server commands with no display to open, against the throw-away server:
// --migrate-to copying a file and renaming it, and refusing a held file, a non-empty target, a
// password in the URL and a missing file; --backup-now, --list-backups and --restore with
// --server on pg_dump backups, the password asked on the terminal when the server wants one.
#include "store/backup.h"
#include "store/database_lock.h"
#include "store/dialect.h"
#include "store/server_backup.h"
#include "store/server_database.h"
#include "store/sql.h"
#include "support/console_run.h"
#include "support/postgres_server.h"
#include "support/server_fixture.h"
#include "support/terminal_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using test_support::Connections;
using test_support::ServerSide;
using test_support::url_of;

using Result = test_support::ConsoleRun;

// No display: a program that needed one would fail to start.
Result run_cafe(const QStringList& arguments) {
    return test_support::run_console(QStringLiteral(CAFE_EXECUTABLE), arguments, 120000);
}

// The cafe of every kind of row in a file of its own, closed again.
QString cafe_file(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    Connections connections;
    test_support::fill_every_kind_of_row(test_support::new_cafe_file(connections, path));
    return path;
}

QStringList migrated_files(const QString& path) {
    const QFileInfo file(path);
    return file.dir().entryList({file.fileName() + QStringLiteral(".migrated-*")}, QDir::Files);
}

qint64 count(const QSqlDatabase& db, const QString& table) {
    return store::query_value(db, QStringLiteral("SELECT count(*) FROM %1").arg(table))
        .toLongLong();
}

}  // namespace

class ServerCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { REQUIRE_POSTGRES_SERVER(); }

    void migrate_to_copies_prints_and_renames() {
        const QString path = cafe_file(m_dir, "moved.db");
        Connections connections;
        ServerSide server(connections);

        const Result moved =
            run_cafe({"--migrate-to", url_of(*server.database), "--database", path});
        QVERIFY2(moved.exit_code == 0, qPrintable(moved.err));
        for (const char* line : {"users\t2\t2", "products\t2\t2", "invoices\t3\t3",
                                 "invoice_items\t4\t4", "cafe_settings\t1\t1"})
            QVERIFY2(moved.out.contains(line), qPrintable(moved.out));
        QCOMPARE(count(server.db, "invoices"), 3);
        // Each step was said as it began, on standard error.
        QVERIFY2(moved.err.contains(
                     QStringLiteral("مقایسهٔ همهٔ ردیف‌های دو طرف")),
                 qPrintable(moved.err));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(migrated_files(path),
                 QStringList{"moved.db.migrated-" + QDate::currentDate().toString("yyyyMMdd")});
        QVERIFY(moved.out.contains(migrated_files(path).first()));
        // The logo stays where it was; each till needs it at that path.
        QVERIFY(moved.out.contains("/srv/cafe/logo.png"));
        QVERIFY(!QFileInfo::exists(store::DatabaseLock::lock_path(path)));
    }

    void migrate_to_is_refused_data() {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the file is open") << "held" << store::kDatabaseInUse;
        QTest::newRow("the target is not empty") << "not empty" << QStringLiteral("خالی نیست");
        QTest::newRow("a password in the URL") << "password" << QStringLiteral("رمز عبور");
        QTest::newRow("no such file") << "missing" << QStringLiteral("فایل داده پیدا نشد");
        QTest::newRow("a damaged file") << "damaged" << QStringLiteral("آسیب دیده است");
        QTest::newRow("no such database")
            << "unreachable" << QStringLiteral("اتصال به سرور برقرار نشد");
    }
    void migrate_to_is_refused() {
        QFETCH(QString, case_name);
        QFETCH(QString, expected);
        QString path = cafe_file(m_dir, "refused-" + QString(case_name).replace(' ', '-') + ".db");
        Connections connections;
        ServerSide server(connections);
        QString url = url_of(*server.database);
        store::DatabaseLock lock(path);
        if (case_name == "held") QCOMPARE(lock.acquire(), store::DatabaseLock::State::Held);
        if (case_name == "not empty") store::Dialect::of(server.db).create_schema(server.db);
        if (case_name == "password")
            url = url.replace("postgresql:///", "postgresql://till:t0ps3cret@/");
        if (case_name == "missing") path = m_dir.filePath("no-such-file.db");
        if (case_name == "damaged") QVERIFY(QFile::resize(path, 4096 * 2));
        if (case_name == "unreachable") url.replace(server.database->name(), "no_such_database");
        const QStringList tables = store::server_tables(server.db);

        const Result refused = run_cafe({"--migrate-to", url, "--database", path});
        QCOMPARE(refused.exit_code, 1);
        QVERIFY2(refused.err.contains(expected), qPrintable(refused.err));
        QVERIFY(!refused.err.contains("t0ps3cret"));
        QCOMPARE(store::server_tables(server.db), tables);
        QCOMPARE(migrated_files(path), QStringList{});
        QCOMPARE(QFileInfo::exists(path), case_name != "missing");
    }

    void server_backups_from_the_command_line() {
        Connections connections;
        ServerSide source(connections);
        QVERIFY(run_cafe({"--migrate-to", url_of(*source.database), "--database",
                          cafe_file(m_dir, "dumped.db")})
                    .exit_code == 0);
        const QString folder = m_dir.filePath("dumps");

        const Result backup = run_cafe(
            {"--backup-now", "--server", url_of(*source.database), "--backup-dir", folder});
        QVERIFY2(backup.exit_code == 0, qPrintable(backup.err));
        const QList<store::BackupFile> dumps = store::list_dumps(folder, source.database->name());
        QCOMPARE(dumps.size(), 1);
        QCOMPARE(backup.out.trimmed(), dumps[0].path + '\t' + QString::number(dumps[0].size));

        const Result list = run_cafe(
            {"--list-backups", "--server", url_of(*source.database), "--backup-dir", folder});
        QCOMPARE(list.exit_code, 0);
        const QStringList columns = list.out.trimmed().split('\t');
        QCOMPARE(columns.size(), 4);
        QVERIFY(QRegularExpression("^14\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                    .match(columns[0])
                    .hasMatch());
        QCOMPARE(columns[2], QStringLiteral("ok"));
        QCOMPARE(columns[3], dumps[0].path);

        ServerSide target(connections);
        const Result restored =
            run_cafe({"--restore", dumps[0].path, "--server", url_of(*target.database)});
        QVERIFY2(restored.exit_code == 0, qPrintable(restored.err));
        for (const char* table :
             {"users", "products", "invoices", "invoice_items", "cafe_settings"})
            QCOMPARE(test_support::rows_of(target.db, table),
                     test_support::rows_of(source.db, table));

        const Result again =
            run_cafe({"--restore", dumps[0].path, "--server", url_of(*target.database)});
        QCOMPARE(again.exit_code, 1);
        QVERIFY2(again.err.contains(QStringLiteral("خالی نیست")), qPrintable(again.err));
        QCOMPARE(count(target.db, "invoices"), 3);
    }

    // A server that asks for a password libpq does not find: the console asks for it on the
    // terminal, without showing it, and the dump is made with it.
    void server_backup_asks_for_the_password_on_the_terminal() {
        Connections connections;
        ServerSide source(connections);
        QVERIFY(run_cafe({"--migrate-to", url_of(*source.database), "--database",
                          cafe_file(m_dir, "asked.db")})
                    .exit_code == 0);
        const QString folder = m_dir.filePath("asked-dumps");
        const QString url =
            QStringLiteral("postgresql:///%1?host=%2&user=%3")
                .arg(source.database->name(), test_support::postgres_server()->socket_folder,
                     test_support::kPasswordRole);
        const QByteArray password = test_support::kPasswordRolePassword.toUtf8();
        const test_support::TerminalRun run = test_support::run_on_terminal(
            QStringLiteral(CAFE_EXECUTABLE),
            {"--backup-now", "--server", url, "--backup-dir", folder},
            {"QT_QPA_PLATFORM=xcb", "PGPASSFILE=" + m_dir.filePath("no-pgpass")},
            "Password of " + test_support::kPasswordRole.toUtf8() + " on the server: ", password,
            120000);
        QVERIFY2(run.finished && run.exit_code == 0, run.shown.constData());
        QVERIFY2(!run.shown.contains(password), run.shown.constData());
        const QList<store::BackupFile> dumps = store::list_dumps(folder, source.database->name());
        QCOMPARE(dumps.size(), 1);
        QCOMPARE(store::check_dump(dumps[0].path), std::nullopt);
    }

  private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(ServerCommandsTest)
#include "tst_server_commands.moc"
