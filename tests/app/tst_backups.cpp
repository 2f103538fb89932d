// SPDX-License-Identifier: GPL-3.0-or-later
// The program's backups as it runs: the daily and closing backups, a failure reported once, a
// damaged file restored at start-up on yes and left alone on no, recovery under a clock set back
// or ahead, a missing or empty file, indexes out of step, the lock a running copy holds, and a
// writer killed 100 times.
#include "app_fixture.h"

#include "app/backup_schedule.h"
#include "app/login_page.h"
#include "app/recovery.h"
#include "store/backup.h"
#include "store/backup_integrity.h"
#include "store/database.h"
#include "store/database_lock.h"
#include "store/transaction.h"
#include "support/file_digest.h"
#include "ui/theme.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QUuid>
#include <csignal>
#include <iostream>
#include <set>

namespace {

// The backups of cafe_accounting.db, the database file of every test here.
const QString kStem = QStringLiteral("cafe_accounting");

using Kind = test_support::ScriptedDialogs::Kind;

// The program started on a folder's database with its own dialogs and clock, as main() does.
struct Run {
    Run(const QString& folder, const store::LocalDateTime& now)
        : clock(now),
          system(app::Services{dialogs, printers, clock, urls, diagnostics},
                 QDir(folder).filePath(QStringLiteral("cafe_accounting.db")), folder) {}
    // Started, and the day's backup (made on a worker) done.
    bool start() {
        const bool started = system.start(QStringLiteral("x"));
        if (!QTest::qWaitFor([&] { return !system.backup_running(); }, 60000))
            qWarning("the day's backup did not end");
        return started;
    }
    void sell(const QString& number) {
        store::run_query(system.context().db,
                         QStringLiteral("INSERT INTO invoices (invoice_number, total_amount, "
                                        "created_date) VALUES (?, 999, '2026-12-20 10:00:00')"),
                         {number});
    }
    void save_something() {
        store::run_query(system.context().db,
                         QStringLiteral("INSERT INTO products (name, price) VALUES ('چای', 10)"));
    }

    test_support::ScriptedDialogs dialogs;
    test_support::RecordingPrinters printers;
    test_support::FixedClock clock;
    test_support::RecordingUrlOpener urls;
    std::ostringstream diagnostics;
    app::AccountingSystem system;
};

QStringList backup_names(const QString& folder) {
    QStringList names;
    for (const store::BackupFile& backup : store::list_backups(folder, kStem))
        names << QFileInfo(backup.path).fileName();
    return names;
}

store::LocalDateTime at(int day, int hour, int minute = 0) {
    return store::LocalDateTime::at(QDate(2025, 10, day), hour, minute, 0);
}

qint64 count(const QSqlDatabase& db, const QString& sql) {
    return store::query_value(db, sql).toLongLong();
}

qint64 invoices_in(const QString& path) {
    const QString name = QUuid::createUuid().toString();
    qint64 invoices = -1;
    {
        QSqlDatabase db = store::open_database(name, path);
        invoices = count(db, QStringLiteral("SELECT count(*) FROM invoices NOT INDEXED"));
    }
    QSqlDatabase::removeDatabase(name);
    return invoices;
}

// Adds an invoice that the index on created_date never sees: the index is taken out of the
// schema, the row written, and the index put back as it was.
void add_invoice_behind_the_index(const QString& path) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = store::open_database(name, path);
        QSqlQuery row = store::run_query(
            db, QStringLiteral("SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master "
                               "WHERE name = 'idx_invoices_created_date'"));
        QVERIFY(row.next());
        const QVariantList values{row.value(0), row.value(1), row.value(2), row.value(3),
                                  row.value(4)};
        row.finish();
        store::run_query(db, QStringLiteral("PRAGMA writable_schema = ON"));
        store::run_query(db, QStringLiteral("DELETE FROM sqlite_master WHERE name = ?"),
                         {values[1]});
        store::run_query(db, QStringLiteral("PRAGMA writable_schema = OFF"));
        db.close();
        QVERIFY(db.open());
        store::run_query(db, QStringLiteral("INSERT INTO invoices (invoice_number, total_amount) "
                                            "VALUES ('UNSEEN', 999)"));
        store::run_query(db, QStringLiteral("PRAGMA writable_schema = ON"));
        store::run_query(db, QStringLiteral("INSERT INTO sqlite_master VALUES (?, ?, ?, ?, ?)"),
                         values);
        store::run_query(db, QStringLiteral("PRAGMA writable_schema = OFF"));
    }
    QSqlDatabase::removeDatabase(name);
}

// Adds a second invoice numbered "INV-1" that the unique index of invoice numbers never sees: the
// index and the table's UNIQUE are taken out of the schema, the row written, and both put back.
// REINDEX cannot mend that file.
void add_duplicate_behind_the_unique_index(const QString& path) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = store::open_database(name, path);
        const QString autoindex = QStringLiteral("sqlite_autoindex_invoices_1");
        QSqlQuery row = store::run_query(
            db,
            QStringLiteral(
                "SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master WHERE name = ?"),
            {autoindex});
        QVERIFY(row.next());
        const QVariantList index{row.value(0), row.value(1), row.value(2), row.value(3),
                                 row.value(4)};
        row.finish();
        const QString table =
            store::query_value(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"),
                               {QStringLiteral("invoices")})
                .toString();
        QString without_unique = table;
        without_unique.replace(QStringLiteral("TEXT UNIQUE NOT NULL"),
                               QStringLiteral("TEXT NOT NULL"));
        QVERIFY(without_unique != table);
        const QString set_table =
            QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE name = 'invoices'");
        store::run_query(db, QStringLiteral("PRAGMA writable_schema = ON"));
        store::run_query(db, QStringLiteral("DELETE FROM sqlite_master WHERE name = ?"),
                         {autoindex});
        store::run_query(db, set_table, {without_unique});
        store::run_query(db, QStringLiteral("PRAGMA writable_schema = OFF"));
        db.close();
        QVERIFY(db.open());
        store::run_query(db, QStringLiteral("INSERT INTO invoices (invoice_number, total_amount) "
                                            "VALUES ('INV-1', 999)"));
        store::run_query(db, QStringLiteral("PRAGMA writable_schema = ON"));
        store::run_query(db, QStringLiteral("INSERT INTO sqlite_master VALUES (?, ?, ?, ?, ?)"),
                         index);
        store::run_query(db, set_table, {table});
        store::run_query(db, QStringLiteral("PRAGMA writable_schema = OFF"));
    }
    QSqlDatabase::removeDatabase(name);
}

QProcessEnvironment program_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("CAFE_ADMIN_PASSWORD"), QStringLiteral("x"));
    return environment;
}

// Writes `pages` of junk over the file from page `first` (4096-byte pages).
void damage(const QString& path, qint64 first, int pages) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(first * 4096));
    file.write(QByteArray(pages * 4096, char(0x5a)));
}

// Leaves the lock file of a run that was killed (or lost power) beside the database: a lock of
// this machine whose process has ended.
void leave_the_lock_of_a_killed_run(const QString& database_path) {
    QProcess ended;
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForStarted());
    const qint64 ended_pid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString path = store::DatabaseLock::lock_path(database_path);
    QLockFile lock(path);
    QVERIFY(lock.tryLock(0));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    lock.unlock();
    lines[0] = QByteArray::number(ended_pid);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lines.join('\n'));
}

}  // namespace

class TestBackups : public QObject {
    Q_OBJECT
  private Q_SLOTS:

    void first_start_of_the_day_and_closing_runs() {
        QTemporaryDir dir;
        const QString backups = dir.filePath(QStringLiteral("backups"));
        {
            Run morning(dir.path(), at(23, 8));
            QVERIFY(morning.start());
            QCOMPARE(backup_names(backups), QStringList{"cafe_accounting-20251023-080000.db"});
            morning.clock.set(at(23, 9));
            morning.system.close_run();  // nothing saved: no backup
            QCOMPARE(backup_names(backups), QStringList{"cafe_accounting-20251023-080000.db"});
        }
        {
            Run noon(dir.path(), at(23, 12));
            QVERIFY(noon.start());  // not the first start of the day
            QCOMPARE(backup_names(backups), QStringList{"cafe_accounting-20251023-080000.db"});
            noon.save_something();
            noon.clock.set(at(23, 22, 30));
            noon.system.close_run();  // the newest of the day replaces the morning one
            QCOMPARE(backup_names(backups), QStringList{"cafe_accounting-20251023-223000.db"});
            QVERIFY(noon.dialogs.shown().isEmpty());
        }
        Run next_day(dir.path(), at(24, 8));
        QVERIFY(next_day.start());
        QCOMPARE(backup_names(backups), (QStringList{"cafe_accounting-20251023-223000.db",
                                                     "cafe_accounting-20251024-080000.db"}));
        QCOMPARE(
            count(next_day.system.context().db, QStringLiteral("SELECT count(*) FROM products")),
            1);
    }

    void a_failing_backup_is_reported_once_and_the_program_goes_on() {
        QTemporaryDir dir;
        const QString blocked = dir.filePath(QStringLiteral("file"));
        QFile(blocked).open(QIODevice::WriteOnly);
        Run run(dir.path(), at(23, 8));
        run.system.set_backup_folder(blocked + QStringLiteral("/backups"));
        QVERIFY(run.start());
        QCOMPARE(run.dialogs.shown().size(), 1);
        QCOMPARE(run.dialogs.last().kind, Kind::Warning);
        QCOMPARE(run.dialogs.last().title, QStringLiteral("هشدار"));
        QCOMPARE(run.dialogs.last().text,
                 QStringLiteral("پشتیبان‌گیری انجام نشد: \u2066\u2066") +
                     blocked + QStringLiteral("/backups\u2069: \u2066Not a directory\u2069\u2069"));
        QVERIFY(qobject_cast<app::LoginPage*>(run.system.root()->centralWidget()));
        run.save_something();
        run.system.close_run();
        QCOMPARE(run.dialogs.shown().size(), 1);  // once per run
    }

    void damaged_file_at_start_up_data() {
        QTest::addColumn<qint64>("first_page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("restore");
        // Page 0 holds the header: the file no longer opens as a database. The pages in the
        // middle hold the invoices.
        QTest::newRow("header, yes") << qint64(0) << 1 << true;
        QTest::newRow("middle page, yes") << qint64(-1) << 1 << true;
        QTest::newRow("middle page, no") << qint64(-1) << 1 << false;
    }
    void damaged_file_at_start_up() {
        QFETCH(qint64, first_page);
        QFETCH(int, pages);
        QFETCH(bool, restore);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        {
            Run yesterday(dir.path(), at(22, 21, 15));
            QVERIFY(yesterday.start());  // yesterday's backup, of an empty list
            store::Transaction transaction(yesterday.system.context().db);
            for (int i = 0; i < 400; ++i) {
                store::run_query(yesterday.system.context().db,
                                 QStringLiteral("INSERT INTO invoices (invoice_number, "
                                                "customer_name, total_amount) VALUES (?, ?, 1)"),
                                 {QStringLiteral("INV-%1").arg(i), QString(200, QChar(u'م'))});
            }
            transaction.commit();
        }
        const qint64 page_count = QFileInfo(path).size() / 4096;
        // The power went off while the file was written.
        damage(path, first_page < 0 ? page_count / 2 : first_page, pages);
        leave_the_lock_of_a_killed_run(path);
        const QByteArray damaged = test_support::file_digest(path);

        Run today(dir.path(), at(23, 9, 5));
        today.dialogs.queue_answer(restore);
        QCOMPARE(today.start(), restore);
        QCOMPARE(today.dialogs.texts(Kind::Question),
                 QStringList{QStringLiteral("فایل داده آسیب دیده است. آخرین پشتیبان سالم از "
                                            "\u20661404/07/30 21:15:00\u2069 است. بازیابی شود؟")});
        const QString kept = path + QStringLiteral(".damaged-20251023-090500");
        if (restore) {
            QCOMPARE(test_support::file_digest(kept), damaged);
            QCOMPARE(
                count(today.system.context().db, QStringLiteral("SELECT count(*) FROM invoices")),
                0);
            QVERIFY(qobject_cast<app::LoginPage*>(today.system.root()->centralWidget()));
        } else {
            QCOMPARE(test_support::file_digest(path), damaged);
            QVERIFY(!QFileInfo::exists(kept));
            QVERIFY(!today.system.root()->centralWidget());
            QCOMPARE(backup_names(dir.filePath(QStringLiteral("backups"))).size(), 1);
        }
    }

    // The check of the live file reads all of it, so it runs only where the last run was cut
    // off: its lock left behind, or a journal with content beside the file. After a clean end
    // the file is opened unchecked (the day's checked backup finds what a check would).
    void the_file_is_checked_only_after_an_unclean_end_data() {
        QTest::addColumn<QString>("last_end");
        QTest::addColumn<bool>("checked");
        QTest::newRow("clean") << QStringLiteral("clean") << false;
        QTest::newRow("lock left behind") << QStringLiteral("lock") << true;
        QTest::newRow("journal left behind") << QStringLiteral("journal") << true;
    }
    void the_file_is_checked_only_after_an_unclean_end() {
        QFETCH(QString, last_end);
        QFETCH(bool, checked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        {
            Run yesterday(dir.path(), at(22, 21, 15));
            QVERIFY(yesterday.start());
            store::Transaction transaction(yesterday.system.context().db);
            for (int i = 0; i < 400; ++i) {
                store::run_query(yesterday.system.context().db,
                                 QStringLiteral("INSERT INTO invoices (invoice_number, "
                                                "customer_name, total_amount) VALUES (?, ?, 1)"),
                                 {QStringLiteral("INV-%1").arg(i), QString(200, QChar(u'م'))});
            }
            transaction.commit();
            yesterday.system.close_run();
        }
        // A page of invoices damaged: the file still opens, only a check finds it.
        damage(path, QFileInfo(path).size() / 4096 / 2, 1);
        if (last_end == QLatin1String("lock")) leave_the_lock_of_a_killed_run(path);
        if (last_end == QLatin1String("journal")) {
            QFile journal(path + QStringLiteral("-journal"));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write(QByteArray(512, char(0x5a)));
        }
        Run today(dir.path(), at(23, 9, 5));
        today.dialogs.queue_answer(false);
        today.system.start(QStringLiteral("x"));
        QCOMPARE(today.dialogs.texts(Kind::Question).size(), checked ? 1 : 0);
    }

    void damaged_file_without_a_backup_is_only_warned_about() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096 * 3, char(0x5a)));
        file.close();
        test_support::ScriptedDialogs dialogs;
        test_support::FixedClock clock(at(23, 9));
        std::ostringstream errors;
        QVERIFY(app::recover_damaged_database(path, dir.filePath(QStringLiteral("backups")),
                                              dialogs, clock, errors));
        QCOMPARE(
            dialogs.texts(Kind::Warning),
            QStringList{QStringLiteral("فایل داده آسیب دیده است و پشتیبان سالمی از آن پیدا نشد.")});
        QVERIFY(errors.str().find("file is not a database") != std::string::npos);
    }

    // The clock went back to 2019, or once a year ahead; one sale a run, each run closed with a
    // backup; then the file is damaged. The offer is the backup holding every sale.
    void recovery_after_a_wrong_clock_data() {
        QTest::addColumn<QList<QDate>>("runs");
        QTest::addColumn<QDate>("recovery");
        QTest::newRow("clock back")
            << QList<QDate>{{2026, 12, 20}, {2019, 1, 1}, {2019, 1, 2}} << QDate(2019, 1, 3);
        QTest::newRow("clock a year ahead once") << QList<QDate>{{2027, 12, 20},
                                                                 {2026, 12, 20},
                                                                 {2026, 12, 21},
                                                                 {2026, 12, 22},
                                                                 {2026, 12, 23}}
                                                 << QDate(2026, 12, 24);
    }
    void recovery_after_a_wrong_clock() {
        QFETCH(QList<QDate>, runs);
        QFETCH(QDate, recovery);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        for (qsizetype i = 0; i < runs.size(); ++i) {
            Run run(dir.path(), store::LocalDateTime::at(runs[i], 10, 0, 0));
            QVERIFY(run.start());
            run.sell(QStringLiteral("INV-%1").arg(i));
            run.system.close_run();
        }
        damage(path, 0, 1);
        leave_the_lock_of_a_killed_run(path);

        Run today(dir.path(), store::LocalDateTime::at(recovery, 9, 0, 0));
        today.dialogs.queue_answer(true);
        QVERIFY(today.start());
        const QString date =
            app::backup_moment_text(store::LocalDateTime::at(runs.last(), 10, 0, 0));
        QCOMPARE(today.dialogs.texts(Kind::Question),
                 QStringList{QStringLiteral("فایل داده آسیب دیده است. آخرین پشتیبان سالم از "
                                            "\u2066%1\u2069 است. بازیابی شود؟")
                                 .arg(date)});
        QCOMPARE(count(today.system.context().db, QStringLiteral("SELECT count(*) FROM invoices")),
                 runs.size());
        QCOMPARE(today.dialogs.texts(Kind::Warning),
                 QStringList{QStringLiteral(
                     "ساعت سیستم عقب‌تر از تاریخ آخرین پشتیبان "
                     "است")});
        // Every sale is still in a backup after the keeping rule has run at this start.
        const QList<store::BackupFile> kept =
            store::backups_by_content(dir.filePath(QStringLiteral("backups")), kStem);
        QVERIFY(!kept.isEmpty());
        QCOMPARE(invoices_in(kept.first().path), runs.size());
    }

    void missing_or_empty_database_with_a_backup_data() {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("restore");
        QTest::newRow("missing, yes") << false << true;
        QTest::newRow("missing, no") << false << false;
        QTest::newRow("empty, yes") << true << true;
        QTest::newRow("empty, no") << true << false;
    }
    void missing_or_empty_database_with_a_backup() {
        QFETCH(bool, empty);
        QFETCH(bool, restore);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        {
            Run yesterday(dir.path(), at(22, 21, 15));
            QVERIFY(yesterday.start());
            for (int i = 0; i < 3; ++i) yesterday.sell(QStringLiteral("INV-%1").arg(i));
            yesterday.system.close_run();
        }
        QVERIFY(QFile::remove(path));
        if (empty) QVERIFY(QFile(path).open(QIODevice::WriteOnly));

        Run today(dir.path(), at(23, 9, 5));
        today.dialogs.queue_answer(restore);
        QVERIFY(today.start());
        QCOMPARE(
            today.dialogs.texts(Kind::Question),
            QStringList{QStringLiteral("فایل داده پیدا نشد یا خالی است. آخرین پشتیبان سالم "
                                       "از \u20661404/07/30 21:15:00\u2069 است. بازیابی شود؟")});
        QCOMPARE(count(today.system.context().db, QStringLiteral("SELECT count(*) FROM invoices")),
                 restore ? 3 : 0);
        // On no the program starts as a new cafe, and yesterday's sales stay in their backup.
        const QList<store::BackupFile> kept =
            store::backups_by_content(dir.filePath(QStringLiteral("backups")), kStem);
        QCOMPARE(invoices_in(kept.first().path), 3);
    }

    // Backups of shop.sqlite are never offered for a damaged shop.db.
    void a_backup_of_another_database_is_not_offered() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("backups"));
        const QString other = dir.filePath(QStringLiteral("shop.sqlite"));
        {
            const QString name = QUuid::createUuid().toString();
            {
                QSqlDatabase db = store::open_database(name, other);
                store::init_database(db,
                                     [] { return std::optional<QString>(QStringLiteral("x")); });
            }
            QSqlDatabase::removeDatabase(name);
        }
        store::make_backup_of_file(other, folder, at(22, 9));
        const QString shop = dir.filePath(QStringLiteral("shop.db"));
        QFile file(shop);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096 * 3, char(0x5a)));
        file.close();
        test_support::ScriptedDialogs dialogs;
        test_support::FixedClock clock(at(23, 9));
        std::ostringstream errors;
        QVERIFY(app::recover_damaged_database(shop, folder, dialogs, clock, errors));
        QVERIFY(dialogs.texts(Kind::Question).isEmpty());
        QCOMPARE(
            dialogs.texts(Kind::Warning),
            QStringList{QStringLiteral("فایل داده آسیب دیده است و پشتیبان سالمی از آن پیدا نشد.")});
    }

    // An index missing a row passes the quick check at start but fails every backup's full check;
    // the live file is checked beside the screen and the next start offers the repair.
    void indexes_out_of_step_are_rebuilt_at_the_next_start() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        {
            Run setup(dir.path(), at(22, 9));
            QVERIFY(setup.start());
        }
        add_invoice_behind_the_index(path);
        QCOMPARE(store::find_damage(path), std::nullopt);
        QVERIFY(store::check_database_file(path, store::CheckDepth::Full).has_value());
        {
            Run today(dir.path(), at(23, 9));
            QVERIFY(today.start());
            QCOMPARE(today.dialogs.texts(Kind::Warning).size(), 1);
            QVERIFY(today.dialogs.texts(Kind::Question).isEmpty());
            QTRY_VERIFY(store::remembered_check_failure(path).has_value());
        }
        const qint64 rows = invoices_in(path);  // read from the table, not through the index
        QCOMPARE(rows, 1);
        Run next(dir.path(), at(24, 9));
        next.dialogs.queue_answer(true);
        QVERIFY(next.start());
        QCOMPARE(
            next.dialogs.texts(Kind::Question),
            QStringList{QStringLiteral(
                "فهرست‌های فایل داده ناهماهنگ است. بازسازی "
                "شود؟")});
        QCOMPARE(next.dialogs.texts(Kind::Information),
                 QStringList{
                     QStringLiteral("فهرست‌های فایل داده بازسازی شد.")});
        QCOMPARE(store::check_database_file(path, store::CheckDepth::Full), std::nullopt);
        QCOMPARE(store::remembered_check_failure(path), std::nullopt);
        QCOMPARE(count(next.system.context().db, QStringLiteral("SELECT count(*) FROM invoices")),
                 rows);
        // The index finds the row again: what the reports read through it.
        QCOMPARE(count(next.system.context().db,
                       QStringLiteral("SELECT count(*) FROM invoices INDEXED BY "
                                      "idx_invoices_created_date WHERE created_date > '2000'")),
                 rows);
        // And the day's backup went through this time.
        QCOMPARE(backup_names(dir.filePath(QStringLiteral("backups"))).last(),
                 QStringLiteral("cafe_accounting-20251024-090000.db"));
    }

    // A second invoice of one number hidden from the unique index: REINDEX cannot mend that, and
    // the restore of the newest sound backup is offered next.
    void indexes_that_cannot_be_rebuilt_lead_to_the_restore() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        {
            Run setup(dir.path(), at(22, 9));
            QVERIFY(setup.start());
            setup.sell(QStringLiteral("INV-1"));
            setup.system.close_run();
        }
        add_duplicate_behind_the_unique_index(path);
        {
            Run today(dir.path(), at(23, 9));
            QVERIFY(today.start());
            QTRY_VERIFY(store::remembered_check_failure(path).has_value());
        }
        Run next(dir.path(), at(24, 9));
        next.dialogs.queue_answer(true);  // rebuild
        next.dialogs.queue_answer(true);  // restore
        QVERIFY(next.start());
        const QStringList questions = next.dialogs.texts(Kind::Question);
        QCOMPARE(questions.size(), 2);
        QCOMPARE(
            questions[0],
            QStringLiteral(
                "فهرست‌های فایل داده ناهماهنگ است. بازسازی "
                "شود؟"));
        QCOMPARE(questions[1], QStringLiteral("فایل داده آسیب دیده است. آخرین پشتیبان سالم از "
                                              "\u20661404/07/30 09:00:00\u2069 است. بازیابی شود؟"));
        QCOMPARE(next.dialogs.texts(Kind::Error).size(), 1);
        QVERIFY(next.dialogs.texts(Kind::Error).first().contains(QStringLiteral("UNIQUE")));
        QCOMPARE(store::check_database_file(path, store::CheckDepth::Full), std::nullopt);
        QCOMPARE(store::remembered_check_failure(path), std::nullopt);
        QCOMPARE(count(next.system.context().db,
                       QStringLiteral("SELECT count(*) FROM invoices NOT INDEXED")),
                 1);
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".damaged-20251024-090000")));
    }

    // The real program holds the file: a restore and a second copy refuse, a backup runs; once it
    // is killed, the next start takes its lock over and knows the run did not end cleanly.
    void a_running_copy_holds_the_file() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        QString backup;
        {
            Run setup(dir.path(), at(22, 9));
            QVERIFY(setup.start());
            setup.sell(QStringLiteral("INV-1"));
            setup.system.close_run();
            backup =
                store::list_backups(dir.filePath(QStringLiteral("backups")), kStem).last().path;
        }
        QProcess program;
        program.setProcessEnvironment(program_environment());
        program.start(QStringLiteral(CAFE_EXECUTABLE), {QStringLiteral("--database"), path});
        QVERIFY(program.waitForStarted());
        const QString lock = path + QStringLiteral(".lock");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 30000);

        QProcess restore;
        restore.start(QStringLiteral(CAFE_EXECUTABLE),
                      {QStringLiteral("--restore"), backup, QStringLiteral("--database"), path});
        QVERIFY(restore.waitForFinished(30000));
        QCOMPARE(restore.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(restore.readAllStandardError()).trimmed(),
                 QStringLiteral("برنامه روی این فایل باز است"));
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.replaced-*")}).isEmpty());

        QProcess backup_now;
        backup_now.start(QStringLiteral(CAFE_EXECUTABLE),
                         {QStringLiteral("--backup-now"), QStringLiteral("--database"), path});
        QVERIFY(backup_now.waitForFinished(30000));
        QCOMPARE(backup_now.exitCode(), 0);

        {
            Run second(dir.path(), at(22, 10));
            QVERIFY(!second.start());
            QCOMPARE(second.dialogs.texts(Kind::Error),
                     QStringList{QStringLiteral("برنامه روی این فایل باز است")});
            QVERIFY(!second.system.root()->centralWidget());
        }

        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(lock));  // left behind by the killed program
        {
            Run after_the_kill(dir.path(), at(22, 11));
            QVERIFY(after_the_kill.start());
            QVERIFY(!after_the_kill.system.last_run_ended_cleanly());
            after_the_kill.system.close_run();
        }
        QVERIFY(!QFileInfo::exists(lock));
        Run clean(dir.path(), at(22, 12));
        QVERIFY(clean.start());
        QVERIFY(clean.system.last_run_ended_cleanly());
    }

    // A shutdown's SIGTERM ends the program between two handlers: the exit is clean, the file is
    // released at rest (no log beside it), and the next start knows the run ended cleanly.
    void a_termination_signal_ends_the_run_cleanly() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        QProcess program;
        program.setProcessEnvironment(program_environment());
        program.start(QStringLiteral(CAFE_EXECUTABLE), {QStringLiteral("--database"), path});
        QVERIFY(program.waitForStarted());
        const QString backups = dir.filePath(QStringLiteral("backups"));
        // Running: the lock is held, the file is in WAL mode, the day's backup is made.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path + QStringLiteral("-wal")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(backup_names(backups).size() == 1, 30000);
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(store::DatabaseLock::lock_path(path)));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-shm")));
        Run next(dir.path(), at(23, 10));
        QVERIFY(next.start());
        QVERIFY(next.system.last_run_ended_cleanly());
    }

    // A restore killed half-way and a backup killed half-way leave hidden copies; the next start
    // that holds the lock removes them.
    void leftovers_are_removed_at_start() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        {
            Run setup(dir.path(), at(22, 9));
            QVERIFY(setup.start());
        }
        QProcess killed;
        killed.start(QStringLiteral("true"));
        QVERIFY(killed.waitForFinished());
        const QString restoring =
            dir.filePath(QStringLiteral(".cafe_accounting.db.restoring-20251022-100000"));
        const QString partial =
            dir.filePath(QStringLiteral("backups/.cafe_accounting-20251022-100000.db.%1.partial")
                             .arg(killed.processId()));
        for (const QString& leftover : {restoring, partial}) {
            QFile file(leftover);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        Run next(dir.path(), at(22, 10));
        QVERIFY(next.start());
        QVERIFY(!QFileInfo::exists(restoring));
        QVERIFY(!QFileInfo::exists(partial));
    }

    // A writer saving invoices is killed at random moments; each time the file must be sound with
    // no torn invoice and hold every invoice whose commit returned, and the backup of the next
    // start must hold them all.
    void writer_killed_a_hundred_times() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        const QString backups = dir.filePath(QStringLiteral("backups"));
        {
            Run setup(dir.path(), at(23, 8));
            QVERIFY(setup.start());
            setup.save_something();
        }
        std::set<QString> committed;
        int kills_with_journal = 0;
        QRandomGenerator random(20251023);
        for (int round = 0; round < 100; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(CAFE_INVOICE_WRITER), {path});
            QVERIFY(writer.waitForStarted(10000));
            // Wait for its first commit, then a random moment more.
            QVERIFY(writer.waitForReadyRead(15000));
            QTest::qWait(int(random.bounded(1, 40)));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            for (const QByteArray& line : writer.readAllStandardOutput().split('\n')) {
                if (!line.isEmpty()) committed.insert(QString::fromUtf8(line));
            }
            if (QFileInfo::exists(path + QStringLiteral("-journal"))) ++kills_with_journal;

            // The next start, on a new day, finds the journal the kill left, if any, rolls it back
            // as SQLite does, and makes that day's backup.
            QString backup;
            {
                Run next(dir.path(),
                         store::LocalDateTime::at(QDate(2026, 1, 1).addDays(round), 8, 0, 0));
                QVERIFY(next.start());
                QVERIFY(next.dialogs.shown().isEmpty());
                const QList<store::BackupFile> made = store::list_backups(backups, kStem);
                QVERIFY(!made.isEmpty());
                QCOMPARE(made.last().moment.date, next.clock.now().date);
                backup = made.last().path;
            }
            QCOMPARE(store::check_database_file(path, store::CheckDepth::Full), std::nullopt);
            for (const QString& file : {path, backup}) {
                const QString name = QUuid::createUuid().toString();
                {
                    QSqlDatabase db = store::open_database(name, file);
                    QCOMPARE(
                        count(db, QStringLiteral(
                                      "SELECT count(*) FROM invoices i WHERE NOT EXISTS "
                                      "(SELECT 1 FROM invoice_items WHERE invoice_id = i.id)")),
                        0);
                    QCOMPARE(count(db, QStringLiteral(
                                           "SELECT count(*) FROM invoice_items t WHERE NOT EXISTS "
                                           "(SELECT 1 FROM invoices WHERE id = t.invoice_id)")),
                             0);
                    QCOMPARE(count(db, QStringLiteral(
                                           "SELECT count(*) FROM invoices i WHERE total_amount <> "
                                           "(SELECT sum(total_price) FROM invoice_items "
                                           "WHERE invoice_id = i.id)")),
                             0);
                    std::set<QString> stored;
                    QSqlQuery numbers =
                        store::run_query(db, QStringLiteral("SELECT invoice_number FROM invoices"));
                    while (numbers.next()) stored.insert(numbers.value(0).toString());
                    // Every reported commit is there; at most the one being committed when the
                    // kill came is there without its report.
                    QVERIFY(std::includes(stored.begin(), stored.end(), committed.begin(),
                                          committed.end()));
                    QVERIFY(stored.size() <= committed.size() + 1);
                    committed = stored;
                }
                QSqlDatabase::removeDatabase(name);
            }
        }
        qInfo("%zu invoices committed; %d kills left a journal to roll back", committed.size(),
              kills_with_journal);
        QVERIFY(committed.size() >= 100);
    }
};

QTEST_MAIN(TestBackups)
#include "tst_backups.moc"
