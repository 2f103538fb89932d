// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the seed password, the window, the database failure, the modes of the files it
// creates, and the icon search.
#include "app_fixture.h"

#include "app/icon_search.h"
#include "app/login_page.h"
#include "shift/shift_tables.h"
#include "store/sql.h"
#include "support/child_run.h"
#include "ui/theme.h"
#include "ui/window_placement.h"

#include <sys/stat.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <iostream>

namespace {

using Kind = test_support::ScriptedDialogs::Kind;

QString admin_digest(AppFixture& app) {
    return store::query_value(app.system.context().db,
                              QStringLiteral("SELECT password FROM users WHERE username = 'admin'"))
        .toString();
}

QStringList lines(const std::ostringstream& out) {
    return QString::fromStdString(out.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The search scheduled at start-up can fire inside any event processing of a later step on a
// loaded machine; let it run first, so a test that calls it again reads only its own lines.
void wait_for_scheduled_icon_search(AppFixture& app) {
    QTRY_VERIFY_WITH_TIMEOUT(app.diagnostics.str().find("🎉") != std::string::npos, 5000);
    app.diagnostics.str("");
}

// The child mode: the icon search over a resource folder and a program folder, its lines on
// the standard output.
const QString kIconSearchMode = QStringLiteral("--icon-search");

int search_icon_as_child(const QStringList& folders) {
    QWidget window;
    app::load_icon(&window, folders.value(0), folders.value(1), std::cout);
    return window.windowIcon().isNull() ? 3 : 0;
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void start_up_sets_the_look_and_qt_persian_before_the_first_prompt() {
        // Runs first: nothing in this run has set the look yet. The first start's prompt is the
        // first window of a new installation; by then the application is right to left, in its
        // theme, and Qt's own texts are Persian.
        Qt::LayoutDirection direction_at_prompt = Qt::LeftToRight;
        QString cancel_at_prompt;
        QColor window_at_prompt;
        test_support::ScriptedDialogs dialogs;
        dialogs.on_next_prompt([&] {
            direction_at_prompt = QGuiApplication::layoutDirection();
            cancel_at_prompt = QCoreApplication::translate("QPlatformTheme", "Cancel");
            window_at_prompt = QApplication::palette().color(QPalette::Window);
        });
        test_support::RecordingPrinters printers;
        test_support::FixedClock clock{store::LocalDateTime::at(QDate(2025, 10, 23), 15, 30, 45)};
        test_support::RecordingUrlOpener urls;
        std::ostringstream diagnostics;
        QTemporaryDir folder;
        app::AccountingSystem system(app::Services{dialogs, printers, clock, urls, diagnostics},
                                     folder.filePath(QStringLiteral("cafe_accounting.db")),
                                     folder.path());
        QVERIFY(!system.start(std::nullopt));  // nothing queued: the prompt was cancelled
        QCOMPARE(direction_at_prompt, Qt::RightToLeft);
        QVERIFY2(!cancel_at_prompt.isEmpty() && cancel_at_prompt != QStringLiteral("Cancel"),
                 qPrintable(cancel_at_prompt));
        QCOMPARE(window_at_prompt, QColor(ui::colors::kThemeBackground));
    }

    void password_from_the_environment_asks_nothing() {
        AppFixture app(QStringLiteral("from-env"));
        QVERIFY(app.started);
        QVERIFY(app.dialogs.shown().isEmpty());
        QCOMPARE(admin_digest(app), store::hash_password(QStringLiteral("from-env")));
        QVERIFY(qobject_cast<app::LoginPage*>(app.screen()));
    }

    void first_start_prompts_twice() {
        // The answers must be queued before start-up, so the fixture starts without a password
        // and a second system is started on the same folder.
        AppFixture first(std::nullopt);
        QVERIFY(!first.started);  // nothing queued: the prompt was cancelled
        QCOMPARE(first.dialogs.texts(Kind::Prompt).size(), 1);
        // Nothing of the set-up was written, so the next start asks again.
        QCOMPARE(store::query_value(first.system.context().db,
                                    QStringLiteral("SELECT count(*) FROM sqlite_master"))
                     .toInt(),
                 0);

        first.system.close_run();  // the second start is a later run on the same file
        test_support::ScriptedDialogs dialogs;
        dialogs.queue_text(QStringLiteral(""));  // refused: empty
        dialogs.queue_text(QStringLiteral("one"));
        dialogs.queue_text(QStringLiteral("two"));  // refused: differs
        dialogs.queue_text(QStringLiteral("s3cret!"));
        dialogs.queue_text(QStringLiteral("s3cret!"));
        app::AccountingSystem system(
            app::Services{dialogs, first.printers, first.clock, first.urls, first.diagnostics},
            first.dir.filePath(QStringLiteral("cafe_accounting.db")), first.dir.path());
        QVERIFY(system.start(std::nullopt));
        QCOMPARE(dialogs.texts(Kind::Prompt).size(), 5);
        QCOMPARE(
            dialogs.texts(Kind::Error),
            (QStringList{QStringLiteral("رمز عبور نمی‌تواند خالی باشد"),
                         QStringLiteral("دو رمز عبور وارد شده یکسان نیستند")}));
        QCOMPARE(store::query_value(
                     system.context().db,
                     QStringLiteral("SELECT password FROM users WHERE username = 'admin'"))
                     .toString(),
                 store::hash_password(QStringLiteral("s3cret!")));
        QCOMPARE(
            store::query_value(system.context().db,
                               QStringLiteral("SELECT cafe_name FROM cafe_settings WHERE id = 1"))
                .toString(),
            QStringLiteral("نام کافه شما"));
    }

    void second_start_asks_nothing() {
        AppFixture first;
        first.system.close_run();
        test_support::ScriptedDialogs dialogs;
        app::AccountingSystem again(
            app::Services{dialogs, first.printers, first.clock, first.urls, first.diagnostics},
            first.dir.filePath(QStringLiteral("cafe_accounting.db")), first.dir.path());
        QVERIFY(again.start(std::nullopt));
        QVERIFY(dialogs.shown().isEmpty());
        QCOMPARE(
            store::query_value(again.context().db, QStringLiteral("SELECT count(*) FROM users"))
                .toInt(),
            1);
    }

    // A new file holds the drawer's tables from its first start, so the first close of the day
    // reads the sales by how they were paid.
    void first_start_makes_the_drawer_s_tables() {
        AppFixture app;
        QVERIFY(shift::shift_tables_exist(app.system.context().db));
    }

    // The first start under the usual 022 umask: the database holds every sale and the password
    // digests, its backup folder and backup as much.
    void first_start_creates_private_files() {
        const mode_t previous = ::umask(022);
        AppFixture app;
        ::umask(previous);
        QVERIFY(app.started);
        const auto mode_of = [](const QString& path) {
            struct stat status {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0
                       ? status.st_mode & 07777
                       : mode_t(0);
        };
        const QString backups = app.dir.filePath(QStringLiteral("backups"));
        QCOMPARE(mode_of(app.dir.filePath(QStringLiteral("cafe_accounting.db"))), mode_t(0600));
        QCOMPARE(mode_of(backups), mode_t(0700));
        const QStringList made = QDir(backups).entryList(QDir::Files);
        QCOMPARE(made.size(), 1);
        QCOMPARE(mode_of(QDir(backups).filePath(made.first())), mode_t(0600));
    }

    void window_is_sized_and_centred() {
        AppFixture app;
        QCOMPARE(app.system.root()->size(), QSize(1366, 768));
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(app.system.root()->pos(), ui::centred_position(screen, 1366, 768));
    }

    void unusable_database_stops_start_up() {
        QTemporaryDir dir;
        test_support::ScriptedDialogs dialogs;
        test_support::RecordingPrinters printers;
        store::SystemClock clock;
        test_support::RecordingUrlOpener urls;
        std::ostringstream out;
        app::AccountingSystem system(app::Services{dialogs, printers, clock, urls, out},
                                     dir.filePath(QStringLiteral("no/such/folder/cafe.db")),
                                     dir.path());
        QVERIFY_THROWS_EXCEPTION(store::SqlError, system.start(QStringLiteral("x")));
        QVERIFY(!system.root()->centralWidget());
        const QStringList errors = dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(
                     QStringLiteral("خطا در راه‌اندازی برنامه: ")),
                 qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(dir.filePath(QStringLiteral("no/such/folder/cafe.db"))),
                 qPrintable(errors[0]));
        QCOMPARE(dialogs.shown()[0].title, QStringLiteral("خطا"));
    }

    // Someone else's file is refused whole: shown in a message box with its path, left as it was.
    void foreign_file_stops_start_up_unchanged() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        {
            const QString name = QStringLiteral("foreign-file");
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            store::run_query(db, QStringLiteral("CREATE TABLE users (id INTEGER PRIMARY KEY, "
                                                "username TEXT, password TEXT)"));
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        test_support::ScriptedDialogs dialogs;
        test_support::RecordingPrinters printers;
        store::SystemClock clock;
        test_support::RecordingUrlOpener urls;
        std::ostringstream out;
        {
            app::AccountingSystem system(app::Services{dialogs, printers, clock, urls, out}, path,
                                         dir.path());
            QVERIFY_THROWS_EXCEPTION(store::SqlError, system.start(QStringLiteral("x")));
            QVERIFY(!system.root()->centralWidget());
        }
        QCOMPARE(dialogs.texts(Kind::Error),
                 QStringList{
                     QStringLiteral(
                         "خطا در راه‌اندازی برنامه: \u2066the file is not a "
                         "database of this program: the table users has no "
                         "column is_admin, created_date\u2069\nفایل: \u2066") +
                     path + QStringLiteral("\u2069")});
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void icon_search_without_any_icon() {
        const QString previous = QDir::currentPath();
        QTemporaryDir cwd;
        QDir::setCurrent(cwd.path());
        AppFixture app;
        wait_for_scheduled_icon_search(app);
        app.system.load_icon();
        QDir::setCurrent(previous);
        const QString base = app.dir.filePath(QStringLiteral("resources"));
        QCOMPARE(lines(app.diagnostics),
                 (QStringList{
                     QStringLiteral("مسیر پایه: ") + base,
                     QStringLiteral("🔍 تلاش برای استفاده از آیکون embedded..."),
                     QStringLiteral("❌ خطا در استفاده از آیکون embedded: No such file: A_Logo.ico"),
                     QStringLiteral("🎉 آیکون با موفقیت تنظیم شد")}));
        QVERIFY(app.system.root()->windowIcon().isNull() ||
                app.system.root()->windowIcon().cacheKey() ==
                    QApplication::windowIcon().cacheKey());
    }

    void icon_search_skips_a_broken_file() {
        AppFixture app;
        wait_for_scheduled_icon_search(app);
        const QDir resources(app.dir.filePath(QStringLiteral("resources")));
        QVERIFY(QDir().mkpath(resources.path()));
        QFile broken(resources.filePath(QStringLiteral("A_Logo.ico")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not an icon");
        broken.close();
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(resources.filePath(QStringLiteral("A_Logo.png"))));
        app.diagnostics.str("");
        app.system.load_icon();
        const QStringList out = lines(app.diagnostics);
        QCOMPARE(out.size(), 4);
        QVERIFY(out[1].startsWith(QStringLiteral("❌ خطا در بارگیری آیکون از ") +
                                  resources.filePath(QStringLiteral("A_Logo.ico")) +
                                  QStringLiteral(": ")));
        QCOMPARE(out[2], QStringLiteral("✅ آیکون از مسیر زیر بارگیری شد: ") +
                             resources.filePath(QStringLiteral("A_Logo.png")));
        QCOMPARE(out[3], QStringLiteral("🎉 آیکون با موفقیت تنظیم شد"));
        QVERIFY(!app.system.root()->windowIcon().isNull());
    }

    // The installed program keeps A_Logo.ico beside itself, outside the resource folder.
    void icon_search_ends_in_the_program_folder() {
        QTemporaryDir root;
        const QDir folder(root.path());
        QVERIFY(folder.mkdir(QStringLiteral("resources")) && folder.mkdir(QStringLiteral("bin")) &&
                folder.mkdir(QStringLiteral("work")));
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        const QString icon = folder.filePath(QStringLiteral("bin/A_Logo.ico"));
        QVERIFY(picture.save(icon, "PNG"));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(folder.filePath(QStringLiteral("work")));
        QWidget window;
        std::ostringstream out;
        app::load_icon(&window, folder.filePath(QStringLiteral("resources")),
                       folder.filePath(QStringLiteral("bin")), out);
        QDir::setCurrent(previous);
        QCOMPARE(lines(out),
                 (QStringList{QStringLiteral("مسیر پایه: ") + folder.filePath("resources"),
                              QStringLiteral("✅ آیکون از مسیر زیر بارگیری شد: ") + icon,
                              QStringLiteral("🎉 آیکون با موفقیت تنظیم شد")}));
        QVERIFY(!window.windowIcon().isNull());
    }

    // A FIFO among the candidates is passed over at once (in a child killed after a bound,
    // so a search that waits on it fails the test instead of hanging it).
    void icon_search_passes_over_a_fifo() {
        QTemporaryDir resources;
        const QString fifo = resources.filePath(QStringLiteral("A_Logo.ico"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        const QString png = resources.filePath(QStringLiteral("A_Logo.png"));
        QVERIFY(picture.save(png));
        const test_support::ChildRun run = test_support::run_this_program(
            kIconSearchMode, {resources.path(), resources.path()}, 15'000, resources.path());
        QVERIFY2(run.finished, "the icon search did not end");
        QCOMPARE(run.exit_code, 0);
        const QStringList out = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(out.mid(1, 2),
                 (QStringList{QStringLiteral("❌ خطا در بارگیری آیکون از ") + fifo +
                                  QStringLiteral(": not a regular file"),
                              QStringLiteral("✅ آیکون از مسیر زیر بارگیری شد: ") + png}));
    }

    void icon_search_runs_from_the_event_loop() {
        // Looked at as start() returns: the fixture's wait for the day's backup would turn the
        // event loop, which may run the search before the check under load.
        AppFixture app(test_support::kAdminPassword, AppFixture::DayBackup::Running);
        // Scheduled, not run during start-up.
        QVERIFY2(app.diagnostics.str().empty(), app.diagnostics.str().c_str());
        QTRY_VERIFY_WITH_TIMEOUT(app.diagnostics.str().find("🎉") != std::string::npos, 2000);
    }

    // The login is on screen while the day's backup is still being made beside it.
    void the_login_comes_before_the_day_s_backup() {
        AppFixture app(test_support::kAdminPassword, AppFixture::DayBackup::Running);
        QVERIFY(app.started);
        QVERIFY(qobject_cast<app::LoginPage*>(app.screen()));
        // start() has returned without waiting: the worker's end is collected by the event loop.
        QVERIFY(app.system.backup_running());
        QTRY_VERIFY(!app.system.backup_running());
        QCOMPARE(QDir(app.dir.filePath(QStringLiteral("backups"))).entryList(QDir::Files).size(),
                 1);
        QVERIFY(app.dialogs.shown().isEmpty());
    }

    // The main screen says quietly that a backup is being made, and stops saying so when done.
    void the_main_screen_shows_a_running_backup() {
        AppFixture app(test_support::kAdminPassword, AppFixture::DayBackup::Running);
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        auto* label = app.find<QLabel>(QStringLiteral("backup_indication_label"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("در حال پشتیبان‌گیری..."));
        QCOMPARE(label->isVisibleTo(app.screen()), app.system.backup_running());
        QTRY_VERIFY(!app.system.backup_running());
        QVERIFY(!label->isVisibleTo(app.screen()));
    }

    // Closing while the day's copy is made waits for it; the window goes once it is done, and
    // no half-made copy is left.
    void closing_waits_for_the_day_s_backup() {
        AppFixture app(test_support::kAdminPassword, AppFixture::DayBackup::Running);
        ui::show_main_window(app.system.root());
        QVERIFY(app.system.backup_running());
        QVERIFY(!app.system.root()->close());
        QVERIFY(app.system.root()->isVisible());
        QTRY_VERIFY(!app.system.root()->isVisible());
        QVERIFY(!app.system.backup_running());
        const QDir backups(app.dir.filePath(QStringLiteral("backups")));
        QVERIFY(
            backups.entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // While the program sells its file is in WAL mode; after the close it is at rest in the
    // rollback journal's mode with nothing beside it, and so is the backup.
    void at_rest_after_a_run() {
        AppFixture app;
        QTRY_VERIFY(!app.system.backup_running());
        const QString path = app.dir.filePath(QStringLiteral("cafe_accounting.db"));
        // The main screen's dashboard reads the file too.
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QVERIFY(app.find<QWidget>(QStringLiteral("dashboard_area")));
        QCOMPARE(store::query_value(app.system.context().db, QStringLiteral("PRAGMA journal_mode"))
                     .toString(),
                 QStringLiteral("wal"));
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
        store::run_query(app.system.context().db,
                         QStringLiteral("INSERT INTO invoices (invoice_number, total_amount) "
                                        "VALUES ('INV-1', 10)"));
        test_support::flush_deleted_widgets();
        app.system.close_run();
        const QDir backups(app.dir.filePath(QStringLiteral("backups")));
        QStringList at_rest{path};
        for (const QString& name : backups.entryList(QDir::Files))
            at_rest << backups.filePath(name);
        QCOMPARE(at_rest.size(), 2);
        for (const QString& file : at_rest) {
            QFile read(file);
            QVERIFY(read.open(QIODevice::ReadOnly));
            QCOMPARE(read.read(20).mid(18, 2), QByteArray("\x01\x01", 2));
            QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
            QVERIFY(!QFileInfo::exists(file + QStringLiteral("-shm")));
        }
    }

    // The switch to WAL mode goes on beside the login window (the day's backup reads the file
    // only after it); a run that ends before the login, at once or once the switch is done,
    // still leaves the file at rest in the rollback journal.
    void at_rest_after_a_run_that_never_logged_in_data() {
        QTest::addColumn<bool>("wait_for_the_switch");
        QTest::newRow("closed at once") << false;
        QTest::newRow("closed after the switch") << true;
    }
    void at_rest_after_a_run_that_never_logged_in() {
        QFETCH(bool, wait_for_the_switch);
        AppFixture app(test_support::kAdminPassword, AppFixture::DayBackup::Running);
        QVERIFY(app.started);
        const QString path = app.dir.filePath(QStringLiteral("cafe_accounting.db"));
        const auto journal_bytes = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.read(20).mid(18, 2) : QByteArray();
        };
        if (wait_for_the_switch) {
            QTRY_VERIFY(!app.system.backup_running());
            QCOMPARE(journal_bytes(), QByteArray("\x02\x02", 2));
            QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
        }
        app.system.close_run();
        QCOMPARE(journal_bytes(), QByteArray("\x01\x01", 2));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-shm")));
    }

    // A file from before the indexes gains them at its first start (beside the screen, with a
    // progress box), and keeps every row.
    void an_older_file_gains_its_indexes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        {
            AppFixture first;
            store::run_query(first.system.context().db,
                             QStringLiteral("INSERT INTO invoices (invoice_number, total_amount) "
                                            "VALUES ('INV-1', 10)"));
            store::run_query(first.system.context().db,
                             QStringLiteral("DROP INDEX idx_invoices_created_date"));
            store::run_query(first.system.context().db,
                             QStringLiteral("DROP INDEX idx_invoice_items_invoice_id"));
            QTRY_VERIFY(!first.system.backup_running());
            first.system.close_run();
            QVERIFY(QFile::copy(first.dir.filePath(QStringLiteral("cafe_accounting.db")), path));
        }
        test_support::ScriptedDialogs dialogs;
        test_support::RecordingPrinters printers;
        test_support::FixedClock clock{store::LocalDateTime::at(QDate(2025, 10, 23), 15, 30, 45)};
        test_support::RecordingUrlOpener urls;
        std::ostringstream diagnostics;
        app::AccountingSystem system(app::Services{dialogs, printers, clock, urls, diagnostics},
                                     path, dir.path());
        QVERIFY(system.start(test_support::kAdminPassword));
        QCOMPARE(store::query_value(system.context().db,
                                    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name "
                                                   "IN ('idx_invoices_created_date', "
                                                   "'idx_invoice_items_invoice_id')"))
                     .toInt(),
                 2);
        QCOMPARE(
            store::query_value(system.context().db, QStringLiteral("SELECT count(*) FROM invoices"))
                .toInt(),
            1);
        QVERIFY(dialogs.shown().isEmpty());
    }
};

int main(int argc, char** argv) {
    return test_support::run_tests_or_child<TestStartup>(argc, argv, kIconSearchMode,
                                                         search_icon_as_child);
}
#include "tst_startup.moc"
