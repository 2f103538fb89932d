// SPDX-License-Identifier: GPL-3.0-or-later
// Backups on real SQLite files: a consistent copy beside a writer, the keeping rule over 400
// days, backups ordered by the sales they hold, restoring that keeps the file it replaces and
// refuses what is no backup, the modes of what is created, and the leftovers of killed work.
#include "store/backup.h"
#include "store/backup_integrity.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/file_digest.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <set>

namespace {

// The backups of cafe_accounting.db, the database file of every test here.
const QString kStem = QStringLiteral("cafe_accounting");

// A seeded database file with its own connection, closed with the object.
struct Database {
    // The random connection name lets two objects open the same path side by side as separate
    // SQLite connections, which the locking tests rely on. Opening also runs init_database, even
    // when the file is a backup that is just being read.
    explicit Database(const QString& path) : name(QUuid::createUuid().toString()) {
        db = store::open_database(name, path);
        store::init_database(db, [] { return std::optional<QString>(QStringLiteral("x")); });
    }
    // The order matters: QSqlDatabase::removeDatabase() expects that no handle to the connection
    // is left, so the member is first closed and then overwritten with an empty handle.
    ~Database() {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // The new row's id comes from the database, so in a fresh file the highest invoice id equals
    // the number of invoices added.
    void add_invoice(const QString& number) {
        store::run_query(db,
                         QStringLiteral("INSERT INTO invoices (invoice_number, total_amount) "
                                        "VALUES (?, 10)"),
                         {number});
    }
    QString name;
    QSqlDatabase db;
};

// Sorting by id gives the order of insertion, so callers can compare whole lists. The query is
// declared after the Database and so is destroyed before it, leaving the connection unused when it
// is removed.
QStringList invoice_numbers(const QString& path) {
    Database file(path);
    QStringList numbers;
    QSqlQuery query = store::run_query(
        file.db, QStringLiteral("SELECT invoice_number FROM invoices ORDER BY id"));
    while (query.next()) numbers << query.value(0).toString();
    return numbers;
}

// Creates an empty file, or empties one that exists. A failing QVERIFY here leaves just this
// helper: the test is marked as failed, but its remaining lines still run.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Minutes and seconds are zero, so hour 9 on 2025-10-23 appears in a file name as 20251023-090000.
store::LocalDateTime at(const QDate& date, int hour) {
    return store::LocalDateTime::at(date, hour, 0, 0);
}

// The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
// bits. A file that can't be read by stat gives 0, which matches none of the modes the tests
// expect.
mode_t mode_of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

// The process's umask for the life of the object.
struct Umask {
    // umask() sets the new mask and returns the old one in the same call. The mask belongs to the
    // whole process, so the destructor puts it back even when a failed check leaves the test
    // early; otherwise later tests would create files under it.
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    mode_t previous;
};

// A backup of a database holding `invoices` invoices, named after `moment`.
QString backup_holding(const QString& folder, int invoices, const store::LocalDateTime& moment) {
    // Declared before the database, so the connection is closed before the temporary folder is
    // deleted. The returned path stays valid, as the backup lies in the caller's folder.
    QTemporaryDir source;
    // The file name has to match kStem, because the backup takes its stem from the database's
    // name.
    Database program(source.filePath(QStringLiteral("cafe_accounting.db")));
    for (int i = 0; i < invoices; ++i) program.add_invoice(QStringLiteral("INV-%1").arg(i));
    return store::make_backup(program.db, folder, moment).path;
}

}  // namespace

// Each test works in temporary folders of its own and passes moments in explicitly, so no result
// depends on today's date or on the order of the tests. A slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class TestBackup : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void file_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("is_backup");
        QTest::newRow("backup") << "cafe_accounting-20251023-153045.db" << true;
        // The right number of digits is not enough: 20250230 would be 30 February and 253045 would
        // be hour 25, so the name has to be read as a real date and time.
        QTest::newRow("no such day") << "cafe_accounting-20250230-153045.db" << false;
        QTest::newRow("no such hour") << "cafe_accounting-20251023-253045.db" << false;
        QTest::newRow("partial copy") << ".cafe_accounting-20251023-153045.db.77.partial" << false;
        QTest::newRow("other file") << "cafe_accounting.db" << false;
    }
    void file_names() {
        QFETCH(QString, name);
        QFETCH(bool, is_backup);
        QCOMPARE(store::backup_moment(kStem, name).has_value(), is_backup);
        // The round trip shows that no part of the moment is lost in reading the name. It runs for
        // accepted names alone, since the optional is empty for the others and must not be
        // dereferenced.
        if (is_backup)
            QCOMPARE(store::backup_file_name(kStem, *store::backup_moment(kStem, name)), name);
    }

    void backup_beside_an_open_write_transaction() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        Database program(path);
        program.add_invoice(QStringLiteral("INV-1"));
        program.add_invoice(QStringLiteral("INV-2"));
        // A second connection to the same file, opened before the transaction starts, so its own
        // setup is finished and committed by then.
        Database other(path);
        QVERIFY(other.db.transaction());
        other.add_invoice(QStringLiteral("INV-3"));  // not committed while the copy is made

        const store::BackupFile made = store::make_backup(
            program.db, dir.filePath(QStringLiteral("backups")), at(QDate(2025, 10, 23), 9));
        // Committed after the copy is made, so INV-3 has to be in the live file and missing from
        // the backup.
        QVERIFY(other.db.commit());
        QCOMPARE(QFileInfo(made.path).fileName(),
                 QStringLiteral("cafe_accounting-20251023-090000.db"));
        QCOMPARE(made.size, QFileInfo(made.path).size());
        // Checked before invoice_numbers() opens the backup through Database and runs
        // init_database on it, so the verdict is about the file as make_backup left it.
        QCOMPARE(store::check_database_file(made.path, store::CheckDepth::Full), std::nullopt);
        QCOMPARE(invoice_numbers(made.path), (QStringList{"INV-1", "INV-2"}));
        QCOMPARE(invoice_numbers(path), (QStringList{"INV-1", "INV-2", "INV-3"}));
        // Only the finished backup is left in the folder.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("backups")))
                     .entryList(QDir::Files | QDir::Hidden)
                     .size(),
                 1);
    }

    // Only damage leads to the restore offer; a file another program holds locked is no reason
    // to put a backup in its place.
    void damage_told_from_a_lock() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        Database program(path);
        program.add_invoice(QStringLiteral("INV-1"));
        QCOMPARE(store::find_damage(path), std::nullopt);

        Database other(path);
        // An exclusive transaction on one connection keeps others from reading the file. The quick
        // check then reports a problem, while find_damage has to tell that this problem is not
        // damage.
        store::run_query(other.db, QStringLiteral("BEGIN EXCLUSIVE"));
        QVERIFY(store::check_database_file(path, store::CheckDepth::Quick).has_value());
        QCOMPARE(store::find_damage(path), std::nullopt);
        // The lock has to be gone before the next step, or find_damage would meet the lock again
        // instead of the overwritten header.
        store::run_query(other.db, QStringLiteral("ROLLBACK"));

        QFile file(path);
        // ReadWrite does not truncate, so just the first 100 bytes are replaced, which is the
        // length of SQLite's file header. The pages after it stay as they were.
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(100, 'x'));  // the header
        file.close();
        // The expected text is SQLite's own message for a file whose header it does not recognise.
        QCOMPARE(store::find_damage(path), QStringLiteral("file is not a database"));
    }

    // Two databases in one folder: each one's backups are its own, so the newest-of-the-day rule
    // of one never removes the other's.
    void two_databases_keep_apart_backups() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("backups"));
        Database cafe(dir.filePath(QStringLiteral("cafe_accounting.db")));
        Database other(dir.filePath(QStringLiteral("terrace.db")));
        const store::BackupFile first =
            store::make_backup(cafe.db, folder, at(QDate(2025, 10, 23), 9));
        // Same day, twelve hours later: if both databases shared one set, this backup would be the
        // day's newest and the one from 9 o'clock would be removed.
        const store::BackupFile second =
            store::make_backup(other.db, folder, at(QDate(2025, 10, 23), 21));
        store::remove_old_backups(folder, store::backup_stem(other.db.databaseName()), second.path);
        QCOMPARE(QFileInfo(second.path).fileName(), QStringLiteral("terrace-20251023-210000.db"));
        QCOMPARE(store::list_backups(folder, kStem).size(), 1);
        QCOMPARE(store::list_backups(folder, kStem).first().path, first.path);
        QCOMPARE(store::list_backups(folder, QStringLiteral("terrace")).size(), 1);
    }

    void unwritable_folder_leaves_nothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        Database program(path);
        const QByteArray before = test_support::file_digest(path);
        // A plain file stands where a parent folder is needed, so creating the folder fails
        // whoever runs the test. Taking away write permission would not stop root.
        const QString blocked = dir.filePath(QStringLiteral("not-a-folder"));
        touch(blocked);
        QVERIFY_THROWS_EXCEPTION(store::BackupError,
                                 store::make_backup(program.db, blocked + QStringLiteral("/b"),
                                                    at(QDate(2025, 10, 23), 9)));
        QCOMPARE(test_support::file_digest(path), before);
    }

    // The check of a backup on a worker may be given up (the program is closing): the copy is
    // dropped whole, with nothing left in the folder; a check let run keeps its backup.
    void a_given_up_check_leaves_nothing_data() {
        QTest::addColumn<bool>("keep_checking");
        QTest::newRow("given up") << false;
        QTest::newRow("let run") << true;
    }
    void a_given_up_check_leaves_nothing() {
        QFETCH(bool, keep_checking);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        {
            // One transaction spares a separate commit for each of the 2000 rows. The enclosing
            // block closes the connection before the file is backed up by its path.
            Database program(path);
            store::Transaction transaction(program.db);
            for (int i = 0; i < 2000; ++i) program.add_invoice(QStringLiteral("INV-%1").arg(i));
            transaction.commit();
        }
        const QString folder = dir.filePath(QStringLiteral("backups"));
        int asked = 0;
        // The answer steers the check: true lets it go on, false makes make_backup_of_file give up
        // with BackupCancelled. Counting the calls shows that it was asked at all.
        const auto ask = [&] {
            ++asked;
            return keep_checking;
        };
        if (keep_checking) {
            const store::BackupFile made =
                store::make_backup_of_file(path, folder, at(QDate(2025, 10, 23), 9), ask);
            QVERIFY(QFileInfo::exists(made.path));
        } else {
            QVERIFY_THROWS_EXCEPTION(
                store::BackupCancelled,
                store::make_backup_of_file(path, folder, at(QDate(2025, 10, 23), 9), ask));
            // Hidden files are listed as well, because a partial copy has a name that starts with
            // a dot and would otherwise go unnoticed.
            QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
        // Matters most for the row that is let run, which would also get its backup if the
        // callback were never called.
        QVERIFY(asked > 0);
    }

    // Two backups a day (opening and closing) for 400 days, the rule applied after each one as
    // the program does: what remains is the newest of each of the last 14 days and the first
    // kept backup of each of the last 12 months.
    void keeping_rule_over_400_days() {
        QTemporaryDir dir;
        const QDate first(2025, 1, 20);
        QString newest;
        for (int day = 0; day < 400; ++day) {
            // The morning backup survives until the evening one of the same day is made, after
            // which the evening one is the newest of that day.
            for (int hour : {8, 22}) {
                newest = dir.filePath(store::backup_file_name(kStem, at(first.addDays(day), hour)));
                // An empty file is enough here: it holds no sales to rank, so the outcome rests on
                // the moments in the names.
                touch(newest);
                store::remove_old_backups(dir.path(), kStem, newest);
                QVERIFY(QFileInfo::exists(newest));
            }
        }
        // The daily backups left are those of 10 to 23 February 2026, and the monthly ones are
        // those of the first of each month from March 2025 to February 2026. The two groups don't
        // overlap, which gives 26 files.
        const QDate last = first.addDays(399);  // 2026-02-23, so no daily one is a monthly one
        std::set<QString> expected;
        for (int day = 0; day < 14; ++day)
            expected.insert(store::backup_file_name(kStem, at(last.addDays(-day), 22)));
        for (int month = 0; month < 12; ++month) {
            // Counting back from the first of the month keeps addMonths from shortening the day,
            // as it would from the 31st into a month of 30 days. The 22 o'clock file is expected,
            // because the 8 o'clock one of that day was already dropped.
            const QDate start = QDate(last.year(), last.month(), 1).addMonths(-month);
            expected.insert(store::backup_file_name(kStem, at(start, 22)));
        }
        const QStringList kept = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(std::set<QString>(kept.begin(), kept.end()), expected);
        // Guards the expectation itself: if a daily and a monthly name were the same, the set
        // would merge them and the comparison above would test less.
        QCOMPARE(expected.size(), std::size_t(14 + 12));
    }

    void a_long_pause_keeps_the_old_backups() {
        // A cafe closed for a year finds its older backups still there: counted are the days and
        // months that have a backup, not the calendar.
        QTemporaryDir dir;
        // Three different days fit into the 14 daily places, although the first and the last lie
        // almost 15 months apart.
        for (const QDate& date : {QDate(2024, 3, 5), QDate(2024, 3, 6), QDate(2025, 6, 1)})
            touch(dir.filePath(store::backup_file_name(kStem, at(date, 9))));
        // The empty path says that no backup has just been made, so the result comes from the rule
        // without one to protect by name.
        store::remove_old_backups(dir.path(), kStem, QString());
        QCOMPARE(store::list_backups(dir.path(), kStem).size(), 3);
    }

    void restore_keeps_the_replaced_file_and_its_journal() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        const QString folder = dir.filePath(QStringLiteral("backups"));
        QString backup;
        {
            Database program(path);
            program.add_invoice(QStringLiteral("INV-1"));
            backup = store::make_backup(program.db, folder, at(QDate(2025, 10, 23), 9)).path;
            // Added after the backup, so the current file and the backup differ and the checks
            // below can tell which of them ended up where.
            program.add_invoice(QStringLiteral("INV-2"));
        }
        const QByteArray current = test_support::file_digest(path);
        // Stands for a rollback journal beside the database. SQLite links a journal to a database
        // by name alone, so one left behind could be applied to the restored file; it has to move
        // along with the file it belongs to.
        touch(path + QStringLiteral("-journal"));
        const QString kept = store::restore_backup(backup, path, QStringLiteral("replaced"),
                                                   at(QDate(2025, 10, 24), 10));
        QCOMPARE(kept, path + QStringLiteral(".replaced-20251024-100000"));
        QCOMPARE(test_support::file_digest(kept), current);
        QVERIFY(QFileInfo::exists(kept + QStringLiteral("-journal")));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        // Comes last because it opens the restored database for real, and SQLite may create and
        // delete a journal of its own beside it.
        QCOMPARE(invoice_numbers(path), QStringList{"INV-1"});
    }

    void a_damaged_backup_is_not_restored() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        { Database program(path); }
        const QString broken = dir.filePath(QStringLiteral("broken.db"));
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Two pages' worth of bytes without a SQLite header: a file of plausible size that
            // still isn't a database.
            file.write(QByteArray(8192, 'x'));
        }
        const QByteArray before = test_support::file_digest(path);
        QVERIFY_THROWS_EXCEPTION(store::BackupError,
                                 store::restore_backup(broken, path, QStringLiteral("replaced"),
                                                       at(QDate(2025, 10, 24), 10)));
        QCOMPARE(test_support::file_digest(path), before);
        // The exact listing, hidden files included, shows that the refused restore left neither a
        // working copy nor a set-aside file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"broken.db", "cafe_accounting.db"}));
    }

    // A clock set back names the backups holding the newest sales as the oldest; they are still
    // the newest, and the keeping rule never removes the one holding the most.
    void backups_are_ordered_by_the_sales_they_hold() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("backups"));
        // Fifteen days of December 2026 with one sale, then the clock went back to 2019.
        for (int day = 5; day <= 19; ++day) backup_holding(folder, 1, at(QDate(2026, 12, day), 22));
        // Each call builds a new database, so the number of invoices is also the highest invoice
        // id. The two backups named 2019 hold 2 and 3 and outrank those of 2026, which hold 1.
        backup_holding(folder, 2, at(QDate(2019, 1, 1), 22));
        const QString newest = backup_holding(folder, 3, at(QDate(2019, 1, 2), 22));
        const QString after = backup_holding(folder, 1, at(QDate(2026, 12, 20), 22));
        // By names alone, the 14 newest days would be 7 to 20 December 2026, and the monthly
        // places would go to 5 December 2026 and 1 January 2019. The backup of 2 January 2019
        // would be removed; it stays because it holds the highest invoice id.
        store::remove_old_backups(folder, kStem, after);

        const QList<store::BackupFile> ordered = store::backups_by_content(folder, kStem);
        QVERIFY(!ordered.isEmpty());
        QCOMPARE(ordered.first().path, newest);
        QCOMPARE(QFileInfo(ordered.first().path).fileName(),
                 QStringLiteral("cafe_accounting-20190102-220000.db"));
        QCOMPARE(store::read_backup_content(newest).last_invoice_id, 3);
        // The name's date of the newest-named backup lies ahead of a clock standing in 2019.
        const auto ahead =
            store::backup_named_ahead(store::list_backups(folder, kStem), QDate(2019, 1, 3));
        QVERIFY(ahead);
        QCOMPARE(QFileInfo(ahead->path).fileName(),
                 QStringLiteral("cafe_accounting-20261220-220000.db"));
        // The boundary case: a backup named for the very day the clock shows is not ahead of it.
        QVERIFY(
            !store::backup_named_ahead(store::list_backups(folder, kStem), QDate(2026, 12, 20)));
    }

    // Equal sales: the line ids decide, then the modification time.
    void equal_invoices_are_told_apart_by_their_lines() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("backups"));
        QTemporaryDir source;
        Database program(source.filePath(QStringLiteral("cafe_accounting.db")));
        program.add_invoice(QStringLiteral("INV-1"));
        store::run_query(program.db, QStringLiteral("INSERT INTO invoice_items (invoice_id, "
                                                    "product_id, quantity, unit_price, "
                                                    "total_price) VALUES (1, 1, 1, 5, 5)"));
        const QString more_lines =
            store::make_backup(program.db, folder, at(QDate(2025, 1, 1), 9)).path;
        // Deleting the line is not enough, since SQLite remembers the highest id given out by an
        // AUTOINCREMENT table in sqlite_sequence. Both are cleared, so the second backup shows no
        // trace of the line.
        store::run_query(program.db, QStringLiteral("DELETE FROM invoice_items"));
        store::run_query(program.db, QStringLiteral("UPDATE sqlite_sequence SET seq = 0 WHERE "
                                                    "name = 'invoice_items'"));
        // This backup has the later name and is written later, so neither date nor modification
        // time can put the other one first. Its missing invoice line has to decide.
        store::make_backup(program.db, folder, at(QDate(2025, 1, 2), 9));
        QCOMPARE(store::backups_by_content(folder, kStem).first().path, more_lines);
    }

    void a_restore_in_the_same_second_keeps_both_replaced_files() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        const QString folder = dir.filePath(QStringLiteral("backups"));
        // Holds the single invoice INV-0, which marks the content that each restore brings back.
        const QString backup = backup_holding(folder, 1, at(QDate(2025, 10, 23), 9));
        { Database(path).add_invoice(QStringLiteral("FIRST")); }
        const store::LocalDateTime now = at(QDate(2025, 10, 24), 10);
        const QString first = store::restore_backup(backup, path, QStringLiteral("replaced"), now);
        { Database(path).add_invoice(QStringLiteral("BETWEEN")); }
        // The same moment gives the same name for the file set aside. As that name is taken, this
        // one gets the ending -2 instead of overwriting the first.
        const QString second = store::restore_backup(backup, path, QStringLiteral("replaced"), now);
        QCOMPARE(first, path + QStringLiteral(".replaced-20251024-100000"));
        QCOMPARE(second, path + QStringLiteral(".replaced-20251024-100000-2"));
        QCOMPARE(invoice_numbers(first), QStringList{"FIRST"});
        // The second file set aside is the result of the first restore plus BETWEEN, which shows
        // that both replaced states survive separately.
        QCOMPARE(invoice_numbers(second), (QStringList{"INV-0", "BETWEEN"}));
    }

    void what_is_no_backup_is_refused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("device") << "device";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("another program's database") << "foreign";
        QTest::newRow("a table without its columns") << "missing column";
        QTest::newRow("a table missing") << "missing table";
        QTest::newRow("a folder") << "folder";
    }
    void what_is_no_backup_is_refused() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        { Database(path).add_invoice(QStringLiteral("INV-1")); }
        QString offered = dir.filePath(QStringLiteral("offered.db"));
        // A device that yields zero bytes without end: a restore that simply copied it would never
        // finish, so it has to be refused beforehand.
        if (kind == QLatin1String("device")) offered = QStringLiteral("/dev/zero");
        if (kind == QLatin1String("empty")) touch(offered);
        if (kind == QLatin1String("folder")) QVERIFY(QDir().mkpath(offered));
        // The three kinds left are real SQLite databases, so they have to be refused for their
        // tables and not for being unreadable.
        if (kind != QLatin1String("device") && kind != QLatin1String("empty") &&
            kind != QLatin1String("folder")) {
            // The inner block destroys the handle before removeDatabase() is called with this
            // name, as Qt requires.
            const QString name = QUuid::createUuid().toString();
            {
                QSqlDatabase db = store::open_database(name, offered);
                if (kind == QLatin1String("foreign")) {
                    store::run_query(db,
                                     QStringLiteral("CREATE TABLE notes (id INTEGER, text TEXT)"));
                } else {
                    store::init_database(
                        db, [] { return std::optional<QString>(QStringLiteral("x")); });
                    // Each variant starts as a complete database of this program and loses one
                    // thing, so tables and columns both have to be looked at.
                    store::run_query(
                        db,
                        kind == QLatin1String("missing table")
                            ? QStringLiteral("DROP TABLE invoice_items")
                            : QStringLiteral("ALTER TABLE invoices DROP COLUMN customer_phone"));
                }
            }
            QSqlDatabase::removeDatabase(name);
        }
        const QByteArray before = test_support::file_digest(path);
        // Taken after the offered file is in place, so the listing at the end should match
        // exactly, with folders and hidden entries counted.
        const QStringList files =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Written out instead of using the throw macro, because both the exact type and the text
        // of the exception are examined.
        try {
            store::restore_backup(offered, path, QStringLiteral("replaced"),
                                  at(QDate(2025, 10, 24), 10));
            QFAIL("restored");
        } catch (const store::BackupError& refusal) {
            // The handler takes the base class, so another BackupError also lands here and is then
            // reported as the wrong kind of refusal.
            QVERIFY(dynamic_cast<const store::NotABackupError*>(&refusal));
            // The path stands between U+2066 and U+2069, the Unicode marks that isolate
            // left-to-right text, so it keeps its order inside the Persian sentence. Comparing the
            // start alone leaves room for details after the path.
            QVERIFY2(refusal.text().startsWith(
                         QStringLiteral("این فایل پشتیبان این برنامه نیست: \u2066") + offered +
                         QChar(0x2069)),
                     qPrintable(refusal.text()));
        }
        QCOMPARE(test_support::file_digest(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 files);
    }

    // Only what the program creates gets a mode of its own; a 022 umask would make all of it
    // readable by every user of the machine.
    void modes_of_what_is_created() {
        // Has to be a named object: an unnamed temporary would restore the old mask at the end of
        // this line.
        const Umask mask(022);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        { Database(path).add_invoice(QStringLiteral("INV-1")); }
        QCOMPARE(mode_of(path), mode_t(0600));

        // Two levels are missing here, and both are checked below, since a parent folder created
        // on the way needs the private mode too.
        const QString folder = dir.filePath(QStringLiteral("new/backups"));
        const QString first =
            store::make_backup_of_file(path, folder, at(QDate(2025, 10, 23), 9)).path;
        QCOMPARE(mode_of(first), mode_t(0600));
        QCOMPARE(mode_of(folder), mode_t(0700));
        QCOMPARE(mode_of(dir.filePath(QStringLiteral("new"))), mode_t(0700));

        // A database the cafe shares with its group keeps that mode, and so do its backups; an
        // existing folder keeps its own.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0750) == 0);
        const QString second =
            store::make_backup_of_file(path, folder, at(QDate(2025, 10, 24), 9)).path;
        // The new backup follows the database's 0640, while the folder, given 0750 by hand, is not
        // set back to 0700.
        QCOMPARE(mode_of(second), mode_t(0640));
        QCOMPARE(mode_of(folder), mode_t(0750));

        // A restore gives the database the mode of the file it replaces, not the backup's.
        QVERIFY(::chmod(QFile::encodeName(first).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0660) == 0);
        // The three modes in play differ: the backup has 0644, the database 0660 and a newly
        // created file 0600. The result therefore shows which one was used.
        store::restore_backup(first, path, QStringLiteral("replaced"), at(QDate(2025, 10, 25), 9));
        QCOMPARE(mode_of(path), mode_t(0660));
        QCOMPARE(mode_of(first), mode_t(0644));
        // Where there was no file, the restored one is the owner's only.
        QVERIFY(QFile::remove(path));
        // With no file to take a mode from, the backup's 0644 must not be carried over either.
        store::restore_backup(first, path, QStringLiteral("replaced"), at(QDate(2025, 10, 26), 9));
        QCOMPARE(mode_of(path), mode_t(0600));
    }

    // A database whose name does not end in ".db" names its backups with its whole name, so two
    // files of one stem never share a backup set.
    void two_files_of_one_stem_keep_apart_backups() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("backups"));
        const QString shop = dir.filePath(QStringLiteral("shop.db"));
        const QString sqlite = dir.filePath(QStringLiteral("shop.sqlite"));
        { Database(shop).add_invoice(QStringLiteral("INV-1")); }
        { Database(sqlite).add_invoice(QStringLiteral("INV-1")); }
        QCOMPARE(store::backup_stem(shop), QStringLiteral("shop"));
        QCOMPARE(store::backup_stem(sqlite), QStringLiteral("shop.sqlite"));
        const QString of_shop =
            store::make_backup_of_file(shop, folder, at(QDate(2025, 10, 23), 9)).path;
        // An hour after the other one on the same day, so in a shared set the backup of shop.db
        // would no longer be the day's newest.
        const QString of_sqlite =
            store::make_backup_of_file(sqlite, folder, at(QDate(2025, 10, 23), 10)).path;
        QCOMPARE(QFileInfo(of_shop).fileName(), QStringLiteral("shop-20251023-090000.db"));
        QCOMPARE(QFileInfo(of_sqlite).fileName(), QStringLiteral("shop.sqlite-20251023-100000.db"));
        QCOMPARE(store::list_backups(folder, store::backup_stem(shop)).size(), 1);
        // The names of the other set also begin with "shop", so a listing that compared just the
        // beginning would mix them in.
        QCOMPARE(store::list_backups(folder, store::backup_stem(shop)).first().path, of_shop);
        QCOMPARE(store::list_backups(folder, store::backup_stem(sqlite)).first().path, of_sqlite);
        // The newest of the day of one never removes the other's.
        store::remove_old_backups(folder, store::backup_stem(sqlite), of_sqlite);
        QVERIFY(QFileInfo::exists(of_shop));
    }

    void leftovers_of_killed_work_are_removed() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        const QString folder = dir.filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(folder));
        // A process that has ended, and one that runs.
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForFinished());
        // QProcess reports 0 once its process has ended, and then 999999 is used as the id of a
        // process that doesn't run.
        const qint64 gone = ended.processId() ? ended.processId() : 999999;
        QProcess running;
        running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(running.waitForStarted());
        const QString restoring =
            dir.filePath(QStringLiteral(".cafe_accounting.db.restoring-20251023-090000"));
        // The number before .partial is the id of the process that was writing the copy. This one
        // has ended, so nobody will finish the file.
        const QString dead =
            folder + QStringLiteral("/.cafe_accounting-20251023-090000.db.%1.partial").arg(gone);
        // The same backup name with the id of a running process: that copy may still be in
        // progress and must stay.
        const QString live =
            folder + QStringLiteral("/.cafe_accounting-20251023-090000.db.%1.partial")
                         .arg(running.processId());
        const QString others =
            dir.filePath(QStringLiteral(".terrace.db.restoring-20251023-090000"));
        // Its process is gone too, yet it belongs to another database, so the name has to be
        // matched before the process id counts.
        const QString others_partial =
            folder + QStringLiteral("/.terrace-20251023-090000.db.%1.partial").arg(gone);
        for (const QString& file : {restoring, dead, live, others, others_partial}) touch(file);
        store::remove_leftovers(path, folder);
        QVERIFY(!QFileInfo::exists(restoring));
        QVERIFY(!QFileInfo::exists(dead));
        QVERIFY(QFileInfo::exists(live));
        QVERIFY(QFileInfo::exists(others));
        QVERIFY(QFileInfo::exists(others_partial));
        // Ended by force, since waiting alone would last until the 30 seconds of sleep are over.
        running.kill();
        running.waitForFinished();
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
