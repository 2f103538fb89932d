// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a desktop installation: the menu entry and metainfo pass the freedesktop
// validators, the pictures are found in the build tree and in share/, and the Debian package,
// unpacked into a scratch root, starts on a new database.
#include "app/icon_search.h"
#include "support/process_maps.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The outcome of one finished program run. An exit_code of -1 covers a program that could not be
// started, ran past its time or crashed, so a check for 0 fails in all three cases.
struct Result {
    int exit_code = -1;
    QString out;
};

// Runs a program to its end and blocks until then. A tool that is not installed gives -1 and an
// empty text, so the tests that use it fail instead of being skipped.
Result run(const QString& program, const QStringList& arguments, int timeout_ms = 120000) {
    QProcess process;
    // Complaints may come on either channel; merged, they all reach out, which the checks print
    // when they fail.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Result result;
    if (!process.waitForFinished(timeout_ms)) {
        // After a timeout the process is killed and waited for, so that it is no longer running
        // when the QProcess is destroyed. What it had written is dropped.
        process.kill();
        process.waitForFinished();
        return result;
    }
    // QProcess's exit code means nothing after a crash, so a crash is turned into -1 here.
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAll());
    return result;
}

// Makes an empty file and the folders above it. A failed QVERIFY marks the running test as failed
// but returns only from this function.
void touch(const QString& path) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

const QString kSource = QStringLiteral(CAFE_SOURCE_DIR);

}  // namespace

// Qt Test runs each test once per row of the function with the same name and _data at its end. The
// tests share only kSource; what they write goes into temporary folders of their own.
class TestInstallation : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void validators_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry")
            << "desktop-file-validate"
            << QStringList{kSource + QStringLiteral("/packaging/cafe-accounting.desktop")};
        // With --nonet the validator does not go out to the network, so the result does not depend
        // on a connection.
        QTest::newRow("metainfo")
            << "appstream-util"
            << QStringList{QStringLiteral("validate-relax"), QStringLiteral("--nonet"),
                           kSource + QStringLiteral("/packaging/cafe-accounting.metainfo.xml")};
    }
    void validators() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const Result result = run(program, arguments);
        QVERIFY2(result.exit_code == 0, qPrintable(result.out));
    }

    // The files are made under a scratch root, and expected is the folder, relative to that root,
    // which the search must name when it starts from bin.
    void resource_folder_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        // Pictures lie in both places here, and the one beside the program wins: the result is
        // bin, not share/cafe-accounting.
        QTest::newRow("build tree")
            << QStringList{"bin/A_Logo.ico", "share/cafe-accounting/logo.png"} << "bin";
        QTest::newRow("installed") << QStringList{"bin/cafe", "share/cafe-accounting/A_Logo.png"}
                                   << "share/cafe-accounting";
        // With no picture anywhere the search still gives a folder, the one it was started from.
        QTest::newRow("no pictures") << QStringList{"bin/cafe"} << "bin";
    }
    void resource_folder() {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QTemporaryDir root;
        for (const QString& file : files) touch(root.filePath(file));
        // Both sides go through absolutePath, which removes "." and ".." steps, so a result such
        // as bin/../share/cafe-accounting equals the expected share/cafe-accounting.
        QCOMPARE(
            QDir(app::find_resource_folder(root.filePath(QStringLiteral("bin")))).absolutePath(),
            QDir(root.filePath(expected)).absolutePath());
    }

    // Works in stages that build on each other: pack, read the control fields, unpack, check the
    // files, start the program, then look at what it wrote. A failed check ends the test there,
    // since the later stages need the earlier ones.
    void package_unpacked_and_started() {
        QTemporaryDir scratch;
        const QString output = scratch.filePath(QStringLiteral("package"));
        // The package is made from the build's own CPack configuration, but -B sends it into the
        // scratch folder, so that folder holds only this run's package.
        const Result packed = run(
            QStringLiteral(CAFE_CPACK),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
             QStringLiteral(CAFE_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), output});
        QVERIFY2(packed.exit_code == 0, qPrintable(packed.out));
        const QStringList debs = QDir(output).entryList({QStringLiteral("cafe-accounting_*.deb")});
        // Exactly one package must match; this also guarantees that debs[0] below exists.
        QCOMPARE(debs.size(), 1);
        const QString deb = QDir(output).filePath(debs[0]);

        // Asked for several fields, dpkg-deb prints each with its name in front, which the cutting
        // below relies on; for a single field it would print the bare value.
        const Result control = run(QStringLiteral("dpkg-deb"),
                                   {QStringLiteral("--field"), deb, QStringLiteral("Package"),
                                    QStringLiteral("Depends"), QStringLiteral("Recommends")});
        QCOMPARE(control.exit_code, 0);
        QVERIFY(control.out.contains(QStringLiteral("Package: cafe-accounting")));
        // Takes what stands between the two field names. From "Depends: libpq5 Recommends: cups"
        // the first section leaves " libpq5 Recommends: cups" and the second " libpq5 ", so a
        // package that is merely recommended cannot pass as a dependency.
        const QString depends = control.out.section(QStringLiteral("Depends:"), 1, 1)
                                    .section(QStringLiteral("Recommends:"), 0, 0);
        const QString recommends = control.out.section(QStringLiteral("Recommends:"), 1, 1);
        // Names are looked for as parts of the text, so a version condition after a name does not
        // matter.
        for (const char* dependency :
             {"libqt6widgets6", "libqt6sql6-sqlite", "libqt6sql6-psql", "libsqlite3-0", "libpq5",
              "libxlsxwriter4", "fonts-noto-core", "fonts-noto-cjk"})
            QVERIFY2(depends.contains(QLatin1String(dependency)), dependency);
        for (const char* recommended : {"cups", "postgresql-client-15"})
            QVERIFY2(recommends.contains(QLatin1String(recommended)), recommended);

        const QString root = scratch.filePath(QStringLiteral("root"));
        // dpkg -x only extracts the files: it needs no root rights, runs no installation scripts
        // and leaves the system's package database alone.
        QCOMPARE(run(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb, root}).exit_code, 0);
        const QDir usr(root + QStringLiteral("/usr"));
        for (const char* file :
             {"bin/cafe", "share/applications/cafe-accounting.desktop",
              "share/metainfo/cafe-accounting.metainfo.xml",
              "share/icons/hicolor/48x48/apps/cafe-accounting.png",
              "share/icons/hicolor/128x128/apps/cafe-accounting.png",
              "share/icons/hicolor/256x256/apps/cafe-accounting.png",
              "share/icons/hicolor/scalable/apps/cafe-accounting.svg",
              "share/cafe-accounting/A_Logo.ico", "share/cafe-accounting/A_Logo.png",
              "share/cafe-accounting/logo.png", "lib/cafe-accounting/libcafe_print.so",
              "lib/cafe-accounting/libcafe_charts.so", "lib/cafe-accounting/libcafe_workbook.so"})
            QVERIFY2(QFileInfo::exists(usr.filePath(QLatin1String(file))), file);
        for (int size : {48, 128, 256}) {
            // Both %1 marks take the same number, so 48 gives 48x48. A picture that cannot be read
            // has size 0x0 and fails the comparison too.
            const QImage icon(usr.filePath(
                QStringLiteral("share/icons/hicolor/%1x%1/apps/cafe-accounting.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
        }
        // The validators test checks the entry in the source tree; this checks the copy that the
        // package delivers.
        const Result entry = run(QStringLiteral("desktop-file-validate"),
                                 {usr.filePath(QStringLiteral("share/applications/"
                                                              "cafe-accounting.desktop"))});
        QVERIFY2(entry.exit_code == 0, qPrintable(entry.out));

        // The installed program started as its menu entry starts it, from a scratch home folder,
        // on a new database in a scratch per-user data folder.
        QSettings entry_file(
            usr.filePath(QStringLiteral("share/applications/cafe-accounting.desktop")),
            QSettings::IniFormat);
        // A desktop entry has the shape of an INI file, so QSettings can read it: the group comes
        // before the slash, the key after it.
        QStringList command = entry_file.value(QStringLiteral("Desktop Entry/Exec"))
                                  .toString()
                                  .split(QLatin1Char(' '));
        // Splitting at blanks knows nothing of quoting, which is enough for exactly these two
        // words. A changed Exec line stops the test here, before it is started.
        QCOMPARE(command, (QStringList{QStringLiteral("cafe"), QStringLiteral("--user-data")}));
        const QString home = scratch.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("CAFE_ADMIN_PASSWORD"), QStringLiteral("installed"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.remove(
            QStringLiteral("QT_PLUGIN_PATH"));  // the tests' way to the build's modules
        // Set as well as HOME, because a value inherited from the user's session would otherwise
        // lead the program to the real data folder.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home);
        // takeFirst removes "cafe" and leaves "--user-data" as the only argument. start takes the
        // list by reference, so it sees the shortened list whichever argument is evaluated first.
        program.start(usr.filePath(QStringLiteral("bin/") + command.takeFirst()), command);
        QVERIFY(program.waitForStarted(10000));
        QByteArray lines;
        // Each read empties the process's buffer, so the pieces are added up; the marker may
        // arrive in parts, and the lines before it are needed again below.
        QTRY_VERIFY_WITH_TIMEOUT(
            (lines += program.readAllStandardOutput()).contains("\xf0\x9f\x8e\x89"), 20000);
        // Printing, the charts and the workbook files come from the installed modules once the
        // login window is shown.
        for (const char* module :
             {"lib/cafe-accounting/libcafe_print.so", "lib/cafe-accounting/libcafe_charts.so",
              "lib/cafe-accounting/libcafe_workbook.so"}) {
            // The whole path under the scratch root is compared, so a module of the same name
            // loaded from elsewhere does not count. The list is read anew on each try, as the
            // modules arrive one after another.
            QTRY_VERIFY2_WITH_TIMEOUT(test_support::mapped_shared_objects(program.processId())
                                          .contains(usr.filePath(QLatin1String(module))),
                                      module, 20000);
        }
        QCOMPARE(program.state(), QProcess::Running);
        // The program is killed, not closed, so the database and backup checked below must already
        // have been written while it ran.
        program.kill();
        program.waitForFinished(5000);
        const QString pictures = usr.filePath(QStringLiteral("share/cafe-accounting"));
        const QString text = QString::fromUtf8(lines);
        QVERIFY2(text.contains(QStringLiteral("مسیر پایه: ") + pictures), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("✅ آیکون از مسیر زیر بارگیری شد: ") + pictures),
                 qPrintable(text));
        const QDir data(home + QStringLiteral("/.local/share/cafe-accounting"));
        // QFileInfo gives size 0 for a missing file, so this one check covers both a missing and
        // an empty database.
        QVERIFY(QFileInfo(data.filePath(QStringLiteral("cafe_accounting.db"))).size() > 0);
        // The first start on a new database must leave exactly one backup, neither none nor two.
        QCOMPARE(QDir(data.filePath(QStringLiteral("backups")))
                     .entryList({QStringLiteral("cafe_accounting-*.db")})
                     .size(),
                 1);
    }
};

// No QApplication is needed: the windows belong to the started program, and QImage reads files
// without one.
QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
