// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's command line: backing up, listing and restoring with no display to open, a
// backup that meets a full disk, restores that refuse what is no backup and keep every replaced
// file, failures that name the file and the reason, the per-user data folder, --version and
// --help.
#include "store/backup.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/console_run.h"
#include "support/file_digest.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <csignal>

namespace {

// The backups of cafe_accounting.db, the database file of every test here.
const QString kStem = QStringLiteral("cafe_accounting");

using Result = test_support::ConsoleRun;
using test_support::console_environment;

Result run_cafe(const QStringList& arguments, const std::function<void()>& in_child = {},
                const QProcessEnvironment& environment = console_environment()) {
    return test_support::run_console(QStringLiteral(CAFE_EXECUTABLE), arguments, 60000, in_child,
                                     environment);
}

// A seeded database with `invoices` invoices, each with a long customer name to give it size.
void make_database(const QString& path, int invoices) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = store::open_database(name, path);
        store::init_database(db, [] { return std::optional<QString>(QStringLiteral("x")); });
        store::Transaction transaction(db);
        for (int i = 0; i < invoices; ++i) {
            store::run_query(db,
                             QStringLiteral("INSERT INTO invoices (invoice_number, customer_name, "
                                            "total_amount) VALUES (?, ?, 1)"),
                             {QStringLiteral("INV-%1").arg(i), QString(300, QChar(u'ک'))});
        }
        transaction.commit();
    }
    QSqlDatabase::removeDatabase(name);
}

qint64 invoice_count(const QString& path) {
    const QString name = QUuid::createUuid().toString();
    qint64 count = -1;
    {
        QSqlDatabase db = store::open_database(name, path);
        count =
            store::query_value(db, QStringLiteral("SELECT count(*) FROM invoices")).toLongLong();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

const QString kBackupFailed = QStringLiteral("پشتیبان‌گیری انجام نشد: ");

QString isolated(const QString& run) { return QChar(0x2066) + run + QChar(0x2069); }

// Runs the child as the unprivileged user "nobody", for whom a folder of root's is read-only.
void as_nobody() {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
}

void open_to_everyone(const QString& path, mode_t mode) {
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void backup_list_and_restore() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        const QString folder = dir.filePath(QStringLiteral("elsewhere"));
        make_database(path, 3);

        const Result backup =
            run_cafe({"--backup-now", "--database", path, "--backup-dir", folder});
        QCOMPARE(backup.exit_code, 0);
        const QList<store::BackupFile> made = store::list_backups(folder, kStem);
        QCOMPARE(made.size(), 1);
        QVERIFY(backup.out.startsWith(made[0].path));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("backups"))));

        const Result list =
            run_cafe({"--list-backups", "--database", path, "--backup-dir", folder});
        QCOMPARE(list.exit_code, 0);
        const QStringList columns = list.out.trimmed().split(QLatin1Char('\t'));
        QCOMPARE(columns.size(), 4);
        QVERIFY(QRegularExpression(QStringLiteral("^14\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(columns[0])
                    .hasMatch());
        QCOMPARE(columns[1], QString::number(made[0].size));
        QCOMPARE(columns[2], QStringLiteral("ok"));
        QCOMPARE(columns[3], made[0].path);

        make_database(path, 0);  // seeding again changes nothing; add two more invoices
        {
            const QString name = QUuid::createUuid().toString();
            {
                QSqlDatabase db = store::open_database(name, path);
                store::run_query(db, QStringLiteral("DELETE FROM invoices WHERE id > 1"));
            }
            QSqlDatabase::removeDatabase(name);
        }
        QCOMPARE(invoice_count(path), 1);
        const QByteArray before = test_support::file_digest(path);
        const Result restore = run_cafe({"--restore", made[0].path, "--database", path});
        QCOMPARE(restore.exit_code, 0);
        QCOMPARE(invoice_count(path), 3);
        const QStringList kept =
            QDir(dir.path()).entryList({QStringLiteral("cafe_accounting.db.replaced-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(test_support::file_digest(dir.filePath(kept[0])), before);
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no database") << QStringList{"--backup-now", "--database", "missing.db"} << 1
                                     << kBackupFailed + "\u2066missing.db\u2069: پیدا نشد";
        QTest::newRow("unreadable backup")
            << QStringList{"--restore", "missing-backup.db", "--database", "cafe.db"} << 1
            << QStringLiteral("بازیابی انجام نشد: \u2066missing-backup.db\u2069: پیدا نشد");
        QTest::newRow("two actions") << QStringList{"--backup-now", "--list-backups"} << 2
                                     << QStringLiteral("Choose one of");
        QTest::newRow("two databases")
            << QStringList{"--backup-now", "--user-data", "--database", "a.db"} << 2
            << QStringLiteral("Choose either");
        QTest::newRow("a till code without a server")
            << QStringList{"--list-backups", "--till", "3"} << 2 << QStringLiteral("--till");
        QTest::newRow("a server and a database file")
            << QStringList{"--list-backups",
                           "--server",
                           "postgresql:///cafe?host=/tmp",
                           "--till",
                           "1",
                           "--database",
                           "a.db"}
            << 2 << QStringLiteral("Choose either --server or --database");
        QTest::newRow("a password in the server's URL")
            << QStringList{"--list-backups", "--server", "postgresql://till:s3cret@db/cafe",
                           "--till", "1"}
            << 2 << QStringLiteral("رمز عبور را در نشانی ننویسید");
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QProcessEnvironment environment = console_environment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CAFE_EXECUTABLE), arguments);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), exit_code);
        QVERIFY2(QString::fromUtf8(program.readAllStandardError()).contains(message),
                 qPrintable(message));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // The settings file the user writes names the till's server: read by a menu launch
    // (--user-data) as by a bare start, passed over by --database.
    void settings_file_names_the_server_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("uses_the_server");
        QTest::newRow("bare") << QStringList{"--list-backups"} << true;
        QTest::newRow("menu launch") << QStringList{"--list-backups", "--user-data"} << true;
        QTest::newRow("a file named")
            << QStringList{"--list-backups", "--database", "a.db"} << false;
    }
    void settings_file_names_the_server() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, uses_the_server);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("config/cafe-accounting"))));
        QFile settings(dir.filePath(QStringLiteral("config/cafe-accounting/cafe-accounting.conf")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // Not a server's URL: a run that reads it refuses it.
        settings.write("server = mysql://db.local/cafe\n");
        settings.close();
        QProcessEnvironment environment = console_environment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CAFE_EXECUTABLE), arguments);
        QVERIFY(program.waitForFinished(30000));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(errors.contains(QStringLiteral("postgresql://user@host/database")),
                 uses_the_server);
        QCOMPARE(program.exitCode() == 2, uses_the_server);
    }

    // The file-size limit stands for a full disk: writes past it fail as they do on a full disk.
    void full_disk_leaves_the_database_and_no_backup() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        const QString folder = dir.filePath(QStringLiteral("backups"));
        make_database(path, 400);
        QVERIFY(QFileInfo(path).size() > 256 * 1024);
        const QByteArray before = test_support::file_digest(path);
        const Result result = run_cafe({"--backup-now", "--database", path}, [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{128 * 1024, 128 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        QCOMPARE(result.exit_code, 1);
        QVERIFY2(result.err.startsWith(kBackupFailed), qPrintable(result.err));
        QVERIFY2(result.err.contains(QStringLiteral("File too large")), qPrintable(result.err));
        QCOMPARE(test_support::file_digest(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The same without the limit succeeds.
        QCOMPARE(run_cafe({"--backup-now", "--database", path}).exit_code, 0);
        QCOMPARE(store::list_backups(folder, kStem).size(), 1);
    }

    void restore_refuses_what_is_no_backup_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("/dev/zero") << "device";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("another program's database") << "foreign";
    }
    void restore_refuses_what_is_no_backup() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        make_database(path, 2);
        QString offered = dir.filePath(QStringLiteral("offered.db"));
        if (kind == QLatin1String("device")) offered = QStringLiteral("/dev/zero");
        if (kind == QLatin1String("empty")) QVERIFY(QFile(offered).open(QIODevice::WriteOnly));
        if (kind == QLatin1String("foreign")) {
            const QString name = QUuid::createUuid().toString();
            {
                QSqlDatabase db = store::open_database(name, offered);
                store::run_query(db, QStringLiteral("CREATE TABLE notes (id INTEGER, body TEXT)"));
                store::run_query(db, QStringLiteral("INSERT INTO notes VALUES (1, 'x')"));
            }
            QSqlDatabase::removeDatabase(name);
        }
        const QByteArray before = test_support::file_digest(path);
        const QStringList files =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const Result result = run_cafe({"--restore", offered, "--database", path});
        QCOMPARE(result.exit_code, 1);
        QCOMPARE(result.err.trimmed(),
                 QStringLiteral("این فایل پشتیبان این برنامه نیست: ") + isolated(offered));
        QCOMPARE(test_support::file_digest(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 files);
    }

    // Two restores one after the other (within one second, as a script does them): the sale
    // saved between them stays in the second kept file, the first kept file is not overwritten.
    void two_restores_keep_both_replaced_files() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        make_database(path, 1);
        QCOMPARE(run_cafe({"--backup-now", "--database", path}).exit_code, 0);
        const QString backup =
            store::list_backups(dir.filePath(QStringLiteral("backups")), kStem).first().path;
        make_database(path, 0);
        const auto add_invoice = [&](const QString& number) {
            const QString name = QUuid::createUuid().toString();
            {
                QSqlDatabase db = store::open_database(name, path);
                store::run_query(db,
                                 QStringLiteral("INSERT INTO invoices (invoice_number, "
                                                "total_amount) VALUES (?, 1)"),
                                 {number});
            }
            QSqlDatabase::removeDatabase(name);
        };
        add_invoice(QStringLiteral("BEFORE"));
        QCOMPARE(run_cafe({"--restore", backup, "--database", path}).exit_code, 0);
        add_invoice(QStringLiteral("BETWEEN"));
        QCOMPARE(run_cafe({"--restore", backup, "--database", path}).exit_code, 0);
        const QStringList kept =
            QDir(dir.path()).entryList({QStringLiteral("cafe_accounting.db.replaced-*")});
        QCOMPARE(kept.size(), 2);
        qint64 total = 0;
        for (const QString& file : kept) total += invoice_count(dir.filePath(file));
        QCOMPARE(total, 2 + 2);  // the backup's one invoice and the one added, in each
        QCOMPARE(invoice_count(path), 1);
    }

    // The user "nobody" meets folders of root's it cannot write: each failure names the file and
    // says why in Persian, on one line.
    void failures_name_the_file_and_the_reason() {
        QTemporaryDir dir;
        open_to_everyone(dir.path(), 0755);
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        make_database(path, 1);
        open_to_everyone(path, 0666);
        const QString folder = dir.filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(folder));
        open_to_everyone(folder, 0755);

        const Result backup =
            run_cafe({"--backup-now", "--database", path, "--backup-dir", folder}, as_nobody);
        QCOMPARE(backup.exit_code, 1);
        const QString line = backup.err.trimmed();
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
        QVERIFY2(line.startsWith(kBackupFailed + QChar(0x2066) + folder +
                                 QStringLiteral("/cafe_accounting-")),
                 qPrintable(line));
        QVERIFY2(line.endsWith(QStringLiteral(": اجازهٔ دسترسی نیست")), qPrintable(line));

        // A restore into a folder it cannot write leaves the database as it was.
        QCOMPARE(run_cafe({"--backup-now", "--database", path, "--backup-dir", folder}).exit_code,
                 0);
        const QString made = store::list_backups(folder, kStem).first().path;
        const QByteArray before = test_support::file_digest(path);
        const Result restore = run_cafe({"--restore", made, "--database", path}, as_nobody);
        QCOMPARE(restore.exit_code, 1);
        // The first line says the lock file could not be made either; the last is the failure.
        const QStringList lines = restore.err.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().startsWith(QStringLiteral("بازیابی انجام نشد: ")),
                 qPrintable(lines.last()));
        QVERIFY2(restore.err.contains(QStringLiteral(": اجازهٔ دسترسی نیست")),
                 qPrintable(restore.err));
        QVERIFY2(restore.err.contains(QChar(0x2066) + dir.path() +
                                      QStringLiteral("/.cafe_accounting.db.restoring-")) ||
                     restore.err.contains(isolated(path)),
                 qPrintable(restore.err));
        QCOMPARE(test_support::file_digest(path), before);

        // Missing is said in Persian too.
        const Result missing =
            run_cafe({"--restore", dir.filePath(QStringLiteral("gone.db")), "--database", path});
        QCOMPARE(missing.err.trimmed(), QStringLiteral("بازیابی انجام نشد: ") +
                                            isolated(dir.filePath(QStringLiteral("gone.db"))) +
                                            QStringLiteral(": پیدا نشد"));
    }

    // A folder where the lock file cannot be made: the program opens as it always did and says so
    // once on standard error.
    void a_folder_without_room_for_the_lock() {
        QTemporaryDir dir;
        open_to_everyone(dir.path(), 0755);
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        make_database(path, 1);
        open_to_everyone(path, 0666);
        QTemporaryDir backups;
        open_to_everyone(backups.path(), 0777);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), backups.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), backups.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setChildProcessModifier(as_nobody);
        program.start(QStringLiteral(CAFE_EXECUTABLE),
                      {"--database", path, "--backup-dir", backups.path()});
        QVERIFY(program.waitForStarted(10000));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += program.readAllStandardOutput()).contains("\xf0\x9f\x8e\x89"), 20000);
        // The day's backup is made on a worker after the login is shown, perhaps after the icon.
        QTRY_COMPARE_WITH_TIMEOUT(store::list_backups(backups.path(), kStem).size(), 1, 20000);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        program.kill();
        program.waitForFinished(5000);
        QCOMPARE(errors.count(QStringLiteral("without its lock file")), 1);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".lock")));
    }

    // A check that reports a damaged page says so over several lines; the list keeps one line per
    // backup.
    void list_keeps_one_line_per_backup() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        make_database(path, 400);
        QCOMPARE(run_cafe({"--backup-now", "--database", path}).exit_code, 0);
        const QString backup =
            store::list_backups(dir.filePath(QStringLiteral("backups")), kStem).first().path;
        {
            // Cell offsets out of range on a page in the middle of the invoices.
            QFile file(backup);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek((file.size() / 4096 / 2) * 4096 + 8));
            file.write(QByteArray("\x00\x00\x00\x05", 4));
        }
        const auto problem = store::check_database_file(backup, store::CheckDepth::Full);
        QVERIFY(problem);
        QVERIFY2(!problem->contains(QLatin1Char('\n')), qPrintable(*problem));
        const Result list = run_cafe({"--list-backups", "--database", path});
        QCOMPARE(list.exit_code, 0);
        const QStringList lines = list.out.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 1);
        const QStringList columns = lines.first().split(QLatin1Char('\t'));
        QCOMPARE(columns.size(), 4);
        QVERIFY(columns[2] != QLatin1String("ok"));
        QCOMPARE(columns[3], backup);
    }

    void version_and_help() {
        const Result version = run_cafe({"--version"});
        QCOMPARE(version.exit_code, 0);
        QCOMPARE(version.out.trimmed(), QStringLiteral("cafe-accounting " CAFE_VERSION));
        const Result help = run_cafe({"--help"});
        QCOMPARE(help.exit_code, 0);
        for (const char* option :
             {"--database", "--user-data", "--server", "--till", "--backup-dir", "--backup-now",
              "--list-backups", "--restore", "--version", "--help"})
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
    }

    // A menu launch: the database and its backups in the per-user data folder, nothing in the
    // working directory.
    void user_data_folder() {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("CAFE_ADMIN_PASSWORD"), QStringLiteral("p"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        QProcess program;
        program.setWorkingDirectory(home);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CAFE_EXECUTABLE), {QStringLiteral("--user-data")});
        QVERIFY(program.waitForStarted(10000));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += program.readAllStandardOutput()).contains("\xf0\x9f\x8e\x89"), 20000);
        const QDir data(dir.filePath(QStringLiteral("data/cafe-accounting")));
        // The day's backup is made on a worker once the file is in WAL mode, and may end after
        // the icon is set.
        QTRY_COMPARE_WITH_TIMEOUT(
            store::list_backups(data.filePath(QStringLiteral("backups")), kStem).size(), 1, 20000);
        program.kill();
        program.waitForFinished(5000);
        QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("cafe_accounting.db"))));
        QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
