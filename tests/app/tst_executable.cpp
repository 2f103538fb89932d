// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, started as users start it: it creates its database, keeps running on the
// login screen, and refuses a file it cannot open with a message on standard error.
#include "store/password.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

QProcessEnvironment program_environment(const QString& password) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("CAFE_ADMIN_PASSWORD"), password);
    return environment;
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

    void unopenable_database_ends_the_program() {
        QTemporaryDir folder;
        QProcess program;
        program.setProcessEnvironment(program_environment(QStringLiteral("x")));
        program.start(
            QStringLiteral(CAFE_EXECUTABLE),
            {QStringLiteral("--database"), folder.filePath(QStringLiteral("missing/cafe.db"))});
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(program.readAllStandardError().contains("Start-up failed"));
    }
};

QTEST_GUILESS_MAIN(TestExecutable)
#include "tst_executable.moc"
