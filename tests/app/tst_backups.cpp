// SPDX-License-Identifier: GPL-3.0-or-later
// The program's backups as it runs: the daily and closing backups, a failure reported once, a
// damaged file restored at start-up on yes and left alone on no, and a writer killed 100 times.
#include "app_fixture.h"

#include "app/login_page.h"
#include "app/recovery.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/transaction.h"
#include "support/file_digest.h"
#include "ui/theme.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QUuid>
#include <csignal>
#include <iostream>
#include <set>

namespace {

// The backups of cafe_accounting.db, the database file of every test here.
const QString kStem = QStringLiteral("cafe_accounting");

using Kind = ui::ScriptedDialogs::Kind;

// The program started on a folder's database with its own dialogs and clock, as main() does.
struct Run {
    Run(const QString& folder, const store::LocalDateTime& now)
        : clock(now),
          system(app::Services{dialogs, printers, clock, urls, diagnostics},
                 QDir(folder).filePath(QStringLiteral("cafe_accounting.db")), folder) {}
    bool start() { return system.start(QStringLiteral("x")); }
    void save_something() {
        store::run_query(system.context().db,
                         QStringLiteral("INSERT INTO products (name, price) VALUES ('چای', 10)"));
    }

    ui::ScriptedDialogs dialogs;
    test_support::RecordingPrinters printers;
    store::FixedClock clock;
    ui::RecordingUrlOpener urls;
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

// Writes `pages` of junk over the file from page `first` (4096-byte pages).
void damage(const QString& path, qint64 first, int pages) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(first * 4096));
    file.write(QByteArray(pages * 4096, char(0x5a)));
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
        damage(path, first_page < 0 ? page_count / 2 : first_page, pages);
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

    void damaged_file_without_a_backup_is_only_warned_about() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096 * 3, char(0x5a)));
        file.close();
        ui::ScriptedDialogs dialogs;
        store::FixedClock clock(at(23, 9));
        std::ostringstream errors;
        QVERIFY(app::recover_damaged_database(path, dir.filePath(QStringLiteral("backups")),
                                              dialogs, clock, errors));
        QCOMPARE(
            dialogs.texts(Kind::Warning),
            QStringList{QStringLiteral("فایل داده آسیب دیده است و پشتیبان سالمی از آن پیدا نشد.")});
        QVERIFY(errors.str().find("file is not a database") != std::string::npos);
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
