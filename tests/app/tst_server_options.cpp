// SPDX-License-Identifier: GPL-3.0-or-later
// Which server and till code a run uses: the settings file the user writes, the command line
// that wins over it, and the refusals of a server without a till code, a till code without a
// server and a password in the URL.
#include "app/command_line.h"
#include "app/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Text = std::optional<QString>;

const QString kSettingsServer = QStringLiteral("postgresql://till@db.local/cafe");
const QString kOptionServer = QStringLiteral("postgresql:///branch?host=/run/postgresql");

}  // namespace

Q_DECLARE_METATYPE(Text)

class TestServerOptions : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void command_line_wins_over_the_settings_file_data() {
        QTest::addColumn<Text>("server_option");
        QTest::addColumn<Text>("till_option");
        QTest::addColumn<bool>("file_given");
        QTest::addColumn<QString>("settings_server");
        QTest::addColumn<QString>("settings_till");
        QTest::addColumn<QString>("host");  // empty: no server
        QTest::addColumn<int>("till");
        QTest::addColumn<QString>("refusal");  // a part of the refusal; empty: none

        const Text none;
        QTest::newRow("nothing anywhere: the file") << none << none << false << ""
                                                    << ""
                                                    << "" << 0 << "";
        QTest::newRow("the settings file alone") << none << none << false << kSettingsServer << "2"
                                                 << "db.local" << 2 << "";
        QTest::newRow("--server wins, the till from the settings file")
            << Text(kOptionServer) << none << false << kSettingsServer << "2"
            << "/run/postgresql" << 2 << "";
        QTest::newRow("--till wins") << none << Text("7") << false << kSettingsServer << "2"
                                     << "db.local" << 7 << "";
        QTest::newRow("both on the command line, no settings file")
            << Text(kOptionServer) << Text("12") << false << ""
            << ""
            << "/run/postgresql" << 12 << "";
        QTest::newRow("--database: the settings file's server is not used")
            << none << none << true << kSettingsServer << "2"
            << "" << 0 << "";
        QTest::newRow("--database with a till code in the settings file only")
            << none << none << true << ""
            << "2"
            << "" << 0 << "";
        QTest::newRow("--till without a server") << none << Text("3") << false << ""
                                                 << ""
                                                 << "" << 0 << "--till";
        QTest::newRow("--till with --database")
            << none << Text("3") << true << kSettingsServer << ""
            << "" << 0 << "--till";
        QTest::newRow("a server without a till code") << Text(kOptionServer) << none << false << ""
                                                      << ""
                                                      << "" << 0 << "--till N";
        QTest::newRow("the settings file's server without a till code")
            << none << none << false << kSettingsServer << ""
            << "" << 0 << "till=N";
        QTest::newRow("till code 0") << Text(kOptionServer) << Text("0") << false << ""
                                     << ""
                                     << "" << 0 << "شماره صندوق باید عددی از 1 تا 99";
        QTest::newRow("till code 100 in the settings file")
            << none << none << false << kSettingsServer << "100"
            << "" << 0 << "شماره صندوق باید عددی از 1 تا 99";
        QTest::newRow("a password in the settings file's URL")
            << none << none << false << "postgresql://till:secret@db.local/cafe"
            << "1"
            << "" << 0 << "رمز عبور را در نشانی ننویسید";
    }

    void command_line_wins_over_the_settings_file() {
        QFETCH(Text, server_option);
        QFETCH(Text, till_option);
        QFETCH(bool, file_given);
        QFETCH(QString, settings_server);
        QFETCH(QString, settings_till);
        QFETCH(QString, host);
        QFETCH(int, till);
        QFETCH(QString, refusal);
        const app::ServerChoice chosen =
            app::choose_server(server_option, till_option, file_given,
                               app::SettingsFile{settings_server, settings_till});
        if (!refusal.isEmpty()) {
            QVERIFY(!chosen.server);
            QVERIFY2(chosen.refusal.contains(refusal), qPrintable(chosen.refusal));
            return;
        }
        QVERIFY2(chosen.refusal.isEmpty(), qPrintable(chosen.refusal));
        QCOMPARE(chosen.server.has_value(), !host.isEmpty());
        if (!chosen.server) return;
        QCOMPARE(chosen.server->location.host, host);
        QCOMPARE(chosen.server->till, till);
    }

    // The actions on a server's dumps sell nothing: they take the server without a till code,
    // from the settings file as from --server.
    void console_actions_need_no_till_code() {
        const app::ServerChoice from_settings =
            app::choose_server({}, {}, false, app::SettingsFile{kSettingsServer, ""}, false);
        QVERIFY2(from_settings.refusal.isEmpty(), qPrintable(from_settings.refusal));
        QCOMPARE(from_settings.url, kSettingsServer);
        QVERIFY(!from_settings.server);
        const app::ServerChoice refused =
            app::choose_server(Text("mysql://db/cafe"), {}, false, app::SettingsFile{}, false);
        QVERIFY(!refused.refusal.isEmpty());
        QVERIFY(refused.url.isEmpty());
    }

    // The file as a user writes it by hand, found in the configuration folder the environment
    // names.
    void settings_file_is_read_from_the_configuration_folder() {
        QTemporaryDir home;
        const QByteArray pinned = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        const QString path = app::settings_file_path();
        QCOMPARE(path, home.filePath(QStringLiteral("cafe-accounting/cafe-accounting.conf")));
        QCOMPARE(app::read_settings_file().server, QString());

        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "; the till at the counter\n"
            "server = postgresql:///cafe?host=/run/postgresql&application_name=till,1\n"
            "till = 3\n");
        file.close();
        const app::SettingsFile read = app::read_settings_file();
        qputenv("XDG_CONFIG_HOME", pinned);
        QCOMPARE(read.server,
                 QStringLiteral("postgresql:///cafe?host=/run/postgresql&application_name=till,1"));
        QCOMPARE(read.till, QStringLiteral("3"));
        const app::ServerChoice chosen = app::choose_server({}, {}, false, read);
        QVERIFY2(chosen.server, qPrintable(chosen.refusal));
        QCOMPARE(chosen.server->till, 3);
    }
};

QTEST_GUILESS_MAIN(TestServerOptions)
#include "tst_server_options.moc"
