// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, started as users start it: it creates its database, keeps running on the
// login screen, and refuses a file it cannot open or that is not its own, or a server it cannot
// reach, with a message box and a line on standard error, ending with a non-zero code once the
// box is closed.
#include "store/password.h"
#include "support/machine_tools.h"
#include "support/process_maps.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QProcessEnvironment program_environment(const QString& password) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("CAFE_ADMIN_PASSWORD"), password);
    return environment;
}

// An X server of the test's own, on a display number it picks itself, so that the program's
// message box can be seen and answered.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        m_server.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
             QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000)) return;
        QByteArray number;
        for (QDeadlineTimer deadline(10000); !number.endsWith('\n') && !deadline.hasExpired();) {
            m_server.waitForReadyRead(200);
            number += m_server.readAllStandardOutput();
        }
        if (!number.trimmed().isEmpty())
            m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }
    ~VirtualDisplay() {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) m_server.kill();
    }
    const QString& name() const { return m_name; }

  private:
    QProcess m_server;
    QString m_name;
};

QString run_on(const QString& display, const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000)) return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

}  // namespace

class TestExecutable : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void first_start_in_an_empty_folder() {
        QTemporaryDir folder;
        QProcess program;
        program.setWorkingDirectory(folder.path());
        program.setProcessEnvironment(program_environment(QStringLiteral("first-pass")));
        program.start(QStringLiteral(CAFE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted(10000));
        // The icon search writes its lines once the event loop runs with the login screen.
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += program.readAllStandardOutput()).contains("\xf0\x9f\x8e\x89"), 15000);
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished(5000);

        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(folder.filePath(QStringLiteral("cafe_accounting.db")));
        QVERIFY(db.open());
        {
            QSqlQuery query(QStringLiteral("SELECT username, password, is_admin FROM users"), db);
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("admin"));
            QCOMPARE(query.value(1).toString(), store::hash_password(QStringLiteral("first-pass")));
            QCOMPARE(query.value(2).toInt(), 1);
            QVERIFY(!query.next());
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    // Printing (Qt PrintSupport, CUPS), the charts (Qt Charts, OpenGL) and the workbook files
    // (libzip, libxlsxwriter) are not linked into the program, so the login window does not wait
    // for them; once it is on screen the three modules are loaded, so the first print, the main
    // screen's charts or the first workbook do not wait either. libpq, which only a till on a
    // server calls, is not loaded on a file at all.
    void printing_charts_and_workbooks_are_loaded_after_the_login_window() {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(CAFE_EXECUTABLE)});
        QVERIFY(ldd.waitForFinished(10000));
        const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY2(linked.contains(QStringLiteral("libQt6Widgets")), qPrintable(linked));
        for (const char* library : {"libQt6Charts", "libQt6OpenGL", "libQt6PrintSupport", "libcups",
                                    "libzip", "libxlsxwriter", "libpq"})
            QVERIFY2(!linked.contains(QLatin1String(library)), library);

        QTemporaryDir folder;
        QProcess program;
        program.setWorkingDirectory(folder.path());
        program.setProcessEnvironment(program_environment(QStringLiteral("modules")));
        program.start(QStringLiteral(CAFE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted(10000));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += program.readAllStandardOutput()).contains("\xf0\x9f\x8e\x89"), 15000);
        for (const char* library : {"libcafe_charts", "libQt6Charts", "libcafe_print", "libcups",
                                    "libcafe_workbook", "libxlsxwriter"}) {
            QTRY_VERIFY2_WITH_TIMEOUT(
                test_support::has_library(test_support::mapped_shared_objects(program.processId()),
                                          QLatin1String(library)),
                library, 15000);
        }
        QVERIFY(!test_support::has_library(test_support::mapped_shared_objects(program.processId()),
                                           QStringLiteral("libpq")));
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished(5000);
    }

    void failed_start_up_is_shown_and_ends_the_program_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("foreign_schema");  // empty: no file is made
        QTest::addColumn<bool>("on_server");             // a server at `file`, where none listens
        QTest::addColumn<QString>("said");               // on standard error
        QTest::newRow("folder missing")
            << "missing/cafe.db" << QByteArray() << false << "Start-up failed";
        QTest::newRow("another program's file")
            << "notes.db" << QByteArray("CREATE TABLE notes (body TEXT)") << false
            << "Start-up failed";
        QTest::newRow("server not reached")
            << "no-server" << QByteArray() << true << "اتصال به سرور برقرار نشد: ";
    }

    void failed_start_up_is_shown_and_ends_the_program() {
        QFETCH(QString, file);
        QFETCH(QByteArray, foreign_schema);
        QFETCH(bool, on_server);
        QFETCH(QString, said);
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            CAFE_SKIP_OR_FAIL_UNDER_CI(
                "Xvfb and xdotool are needed to see and close the message box");
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(file);
        if (!foreign_schema.isEmpty()) {
            QProcess shell;
            shell.start(QStringLiteral("sqlite3"), {path, QString::fromUtf8(foreign_schema)});
            QVERIFY(shell.waitForFinished(10000) && shell.exitCode() == 0);
        }
        const VirtualDisplay display;
        if (display.name().isEmpty()) CAFE_SKIP_OR_FAIL_UNDER_CI("Xvfb did not start");

        QProcess program;
        QProcessEnvironment environment = program_environment(QStringLiteral("x"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CAFE_EXECUTABLE),
                      on_server ? QStringList{QStringLiteral("--server"),
                                              QStringLiteral("postgresql:///cafe?host=") + path,
                                              QStringLiteral("--till"), QStringLiteral("1")}
                                : QStringList{QStringLiteral("--database"), path});
        QVERIFY(program.waitForStarted(10000));

        // The box, titled "خطا", waits for the user before the program ends.
        const auto find_box = [&] {
            return run_on(display.name(), QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--name"),
                           QStringLiteral("^خطا$")})
                .section(QLatin1Char('\n'), 0, 0);
        };
        QString box;
        // What the display and the program show when the box does not come, for the log.
        const auto seen = [&] {
            QStringList names;
            const QString windows =
                run_on(display.name(), QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral(".")});
            for (const QString& window : windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                names << run_on(display.name(), QStringLiteral("xdotool"),
                                {QStringLiteral("getwindowname"), window});
            }
            return QStringLiteral(
                       "no message box titled خطا appeared; windows: [%1]; program "
                       "running: %2; its output: %3 %4")
                .arg(names.join(QStringLiteral(", ")))
                .arg(program.state() == QProcess::Running)
                .arg(QString::fromUtf8(program.readAllStandardOutput()),
                     QString::fromUtf8(program.readAllStandardError()));
        };
        if (!QTest::qWaitFor([&] { return !(box = find_box()).isEmpty(); }, 20000)) {
            QFAIL(qPrintable(seen()));
        }
        QCOMPARE(program.state(), QProcess::Running);
        const QString screenshots = qEnvironmentVariable(
            "CAFE_SCREENSHOT_DIR", QDir::currentPath() + QStringLiteral("/screenshots"));
        QDir().mkpath(screenshots);
        run_on(display.name(), QStringLiteral("import"),
               {QStringLiteral("-window"), QStringLiteral("root"),
                screenshots +
                    QStringLiteral("/start_up_failure_%1.png")
                        .arg(QString::fromLatin1(QTest::currentDataTag()).section(' ', 0, 0))});

        run_on(display.name(), QStringLiteral("xdotool"),
               {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box, QStringLiteral("key"),
                QStringLiteral("Return")});
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitCode(), 1);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(errors.contains(said), qPrintable(errors));
        if (!foreign_schema.isEmpty()) {
            QProcess shell;
            shell.start(QStringLiteral("sqlite3"),
                        {path, QStringLiteral("SELECT group_concat(name) FROM sqlite_master")});
            QVERIFY(shell.waitForFinished(10000));
            QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("notes"));
        }
    }
};

QTEST_GUILESS_MAIN(TestExecutable)
#include "tst_executable.moc"
