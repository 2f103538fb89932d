// SPDX-License-Identifier: GPL-3.0-or-later
// The day's backup of a run on a server: till 1 dumps the server once a day on a worker, the
// other tills and the close make none, and a dump that fails is reported once.
#include "app/backup_schedule.h"
#include "store/migration.h"
#include "store/server_backup.h"
#include "support/fixed_clock.h"
#include "support/postgres_server.h"
#include "support/scripted_dialogs.h"
#include "support/server_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sstream>

namespace {

using test_support::Connections;
using test_support::location_of;
using test_support::ServerSide;

const store::LocalDateTime kMorning = store::LocalDateTime::at(QDate(2026, 12, 21), 8, 0, 0);

// A server database holding a cafe.
struct Cafe {
    Cafe(Connections& connections, const QString& file_path) : server(connections) {
        const QSqlDatabase file = test_support::new_cafe_file(connections, file_path);
        test_support::fill_every_kind_of_row(file);
        store::copy_file_to_server(file, server.db);
    }
    ServerSide server;
};

struct Schedule {
    explicit Schedule(const QString& folder, const store::LocalDateTime& now = kMorning)
        : clock(now), schedule(dialogs, clock, errors) {
        schedule.set_folder(folder);
    }
    test_support::ScriptedDialogs dialogs;
    test_support::FixedClock clock;
    std::ostringstream errors;
    app::BackupSchedule schedule;
};

}  // namespace

class ServerBackupScheduleTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { REQUIRE_POSTGRES_SERVER(); }

    void till_one_dumps_the_server_once_a_day() {
        Connections connections;
        Cafe cafe(connections, m_dir.filePath("daily.db"));
        const QString folder = m_dir.filePath("daily");
        const store::ServerLocation server = location_of(*cafe.server.database);
        {
            Schedule first(folder);
            first.schedule.at_start_on_server(server, {}, 1);
            QVERIFY(first.schedule.running());
            QTRY_VERIFY_WITH_TIMEOUT(!first.schedule.running(), 60000);
            const QList<store::BackupFile> dumps = store::list_dumps(folder, server.database);
            QCOMPARE(dumps.size(), 1);
            QCOMPARE(dumps[0].moment, kMorning);
            QCOMPARE(store::check_dump(dumps[0].path), std::nullopt);
            // The close of a run on a server makes no backup of its own.
            first.schedule.at_close(cafe.server.db);
            QCOMPARE(first.dialogs.shown().size(), 0);
            QCOMPARE(QString::fromStdString(first.errors.str()), QString());
        }
        Schedule later_that_day(folder, kMorning);
        later_that_day.clock.advance_seconds(4 * 3600);
        later_that_day.schedule.at_start_on_server(server, {}, 1);
        QVERIFY(!later_that_day.schedule.running());
        QCOMPARE(store::list_dumps(folder, server.database).size(), 1);

        Schedule next_day(folder, kMorning.plus_days(1));
        next_day.schedule.at_start_on_server(server, {}, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!next_day.schedule.running(), 60000);
        QCOMPARE(store::list_dumps(folder, server.database).size(), 2);
    }

    void other_tills_make_no_dump_data() {
        QTest::addColumn<int>("till");
        QTest::newRow("till 2") << 2;
        QTest::newRow("till 99") << 99;
    }
    void other_tills_make_no_dump() {
        QFETCH(int, till);
        Connections connections;
        Cafe cafe(connections, m_dir.filePath(QStringLiteral("till-%1.db").arg(till)));
        const QString folder = m_dir.filePath(QStringLiteral("till-%1").arg(till));
        Schedule run(folder);
        run.schedule.at_start_on_server(location_of(*cafe.server.database), {}, till);
        QVERIFY(!run.schedule.running());
        run.schedule.at_close(cafe.server.db);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(run.dialogs.shown().size(), 0);
    }

    void a_failed_dump_is_reported_once() {
        Connections connections;
        ServerSide server(connections);
        store::ServerLocation missing = location_of(*server.database);
        missing.database = QStringLiteral("no_such_database");
        const QString folder = m_dir.filePath("failing");
        Schedule run(folder);
        run.schedule.at_start_on_server(missing, {}, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!run.schedule.running(), 60000);
        const QStringList warnings =
            run.dialogs.texts(test_support::ScriptedDialogs::Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(app::backup_failed_text({})), qPrintable(warnings[0]));
        QVERIFY2(warnings[0].contains("no_such_database"), qPrintable(warnings[0]));
        QVERIFY(QString::fromStdString(run.errors.str()).contains("no_such_database"));
        QCOMPARE(store::list_dumps(folder, missing.database).size(), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

  private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(ServerBackupScheduleTest)
#include "tst_server_backup_schedule.moc"
