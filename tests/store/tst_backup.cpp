// SPDX-License-Identifier: GPL-3.0-or-later
// Backups on real SQLite files: a consistent copy beside a writer, the keeping rule over 400
// days, and restoring that keeps the file it replaces.
#include "store/backup.h"
#include "store/database.h"
#include "store/sql.h"
#include "support/file_digest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <set>

namespace {

// The backups of cafe_accounting.db, the database file of every test here.
const QString kStem = QStringLiteral("cafe_accounting");

// A seeded database file with its own connection, closed with the object.
struct Database {
    explicit Database(const QString& path) : name(QUuid::createUuid().toString()) {
        db = store::open_database(name, path);
        store::init_database(db, [] { return std::optional<QString>(QStringLiteral("x")); });
    }
    ~Database() {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    void add_invoice(const QString& number) {
        store::run_query(db,
                         QStringLiteral("INSERT INTO invoices (invoice_number, total_amount) "
                                        "VALUES (?, 10)"),
                         {number});
    }
    QString name;
    QSqlDatabase db;
};

QStringList invoice_numbers(const QString& path) {
    Database file(path);
    QStringList numbers;
    QSqlQuery query = store::run_query(
        file.db, QStringLiteral("SELECT invoice_number FROM invoices ORDER BY id"));
    while (query.next()) numbers << query.value(0).toString();
    return numbers;
}

void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

store::LocalDateTime at(const QDate& date, int hour) {
    return store::LocalDateTime::at(date, hour, 0, 0);
}

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void file_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("is_backup");
        QTest::newRow("backup") << "cafe_accounting-20251023-153045.db" << true;
        QTest::newRow("no such day") << "cafe_accounting-20250230-153045.db" << false;
        QTest::newRow("no such hour") << "cafe_accounting-20251023-253045.db" << false;
        QTest::newRow("partial copy") << ".cafe_accounting-20251023-153045.db.77.partial" << false;
        QTest::newRow("other file") << "cafe_accounting.db" << false;
    }
    void file_names() {
        QFETCH(QString, name);
        QFETCH(bool, is_backup);
        QCOMPARE(store::backup_moment(kStem, name).has_value(), is_backup);
        if (is_backup)
            QCOMPARE(store::backup_file_name(kStem, *store::backup_moment(kStem, name)), name);
    }

    void backup_beside_an_open_write_transaction() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        Database program(path);
        program.add_invoice(QStringLiteral("INV-1"));
        program.add_invoice(QStringLiteral("INV-2"));
        Database other(path);
        QVERIFY(other.db.transaction());
        other.add_invoice(QStringLiteral("INV-3"));  // not committed while the copy is made

        const store::BackupFile made = store::make_backup(
            program.db, dir.filePath(QStringLiteral("backups")), at(QDate(2025, 10, 23), 9));
        QVERIFY(other.db.commit());
        QCOMPARE(QFileInfo(made.path).fileName(),
                 QStringLiteral("cafe_accounting-20251023-090000.db"));
        QCOMPARE(made.size, QFileInfo(made.path).size());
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
        store::run_query(other.db, QStringLiteral("BEGIN EXCLUSIVE"));
        QVERIFY(store::check_database_file(path, store::CheckDepth::Quick).has_value());
        QCOMPARE(store::find_damage(path), std::nullopt);
        store::run_query(other.db, QStringLiteral("ROLLBACK"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(100, 'x'));  // the header
        file.close();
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
        const QString blocked = dir.filePath(QStringLiteral("not-a-folder"));
        touch(blocked);
        QVERIFY_THROWS_EXCEPTION(store::BackupError,
                                 store::make_backup(program.db, blocked + QStringLiteral("/b"),
                                                    at(QDate(2025, 10, 23), 9)));
        QCOMPARE(test_support::file_digest(path), before);
    }

    // Two backups a day (opening and closing) for 400 days, the rule applied after each one as
    // the program does: what remains is the newest of each of the last 14 days and the first
    // kept backup of each of the last 12 months.
    void keeping_rule_over_400_days() {
        QTemporaryDir dir;
        const QDate first(2025, 1, 20);
        QString newest;
        for (int day = 0; day < 400; ++day) {
            for (int hour : {8, 22}) {
                newest = dir.filePath(store::backup_file_name(kStem, at(first.addDays(day), hour)));
                touch(newest);
                store::remove_old_backups(dir.path(), kStem, newest);
                QVERIFY(QFileInfo::exists(newest));
            }
        }
        const QDate last = first.addDays(399);  // 2026-02-23, so no daily one is a monthly one
        std::set<QString> expected;
        for (int day = 0; day < 14; ++day)
            expected.insert(store::backup_file_name(kStem, at(last.addDays(-day), 22)));
        for (int month = 0; month < 12; ++month) {
            const QDate start = QDate(last.year(), last.month(), 1).addMonths(-month);
            expected.insert(store::backup_file_name(kStem, at(start, 22)));
        }
        const QStringList kept = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(std::set<QString>(kept.begin(), kept.end()), expected);
        QCOMPARE(expected.size(), std::size_t(14 + 12));
    }

    void a_long_pause_keeps_the_old_backups() {
        // A cafe closed for a year finds its older backups still there: counted are the days and
        // months that have a backup, not the calendar.
        QTemporaryDir dir;
        for (const QDate& date : {QDate(2024, 3, 5), QDate(2024, 3, 6), QDate(2025, 6, 1)})
            touch(dir.filePath(store::backup_file_name(kStem, at(date, 9))));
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
            program.add_invoice(QStringLiteral("INV-2"));
        }
        const QByteArray current = test_support::file_digest(path);
        touch(path + QStringLiteral("-journal"));
        const QString kept = store::restore_backup(backup, path, QStringLiteral("replaced"),
                                                   at(QDate(2025, 10, 24), 10));
        QCOMPARE(kept, path + QStringLiteral(".replaced-20251024-100000"));
        QCOMPARE(test_support::file_digest(kept), current);
        QVERIFY(QFileInfo::exists(kept + QStringLiteral("-journal")));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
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
            file.write(QByteArray(8192, 'x'));
        }
        const QByteArray before = test_support::file_digest(path);
        QVERIFY_THROWS_EXCEPTION(store::BackupError,
                                 store::restore_backup(broken, path, QStringLiteral("replaced"),
                                                       at(QDate(2025, 10, 24), 10)));
        QCOMPARE(test_support::file_digest(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"broken.db", "cafe_accounting.db"}));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
