// SPDX-License-Identifier: GPL-3.0-or-later
// A till's connection to a real throw-away server: the till code, the password from libpq's
// password file, the message of a server that cannot be reached, the till code's lock, and the
// reconnect after the server ended the till's session.
#include "store/server_connection.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/postgres_server.h"

#include <libpq-fe.h>
#include <sys/stat.h>
#include <QFile>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// pg_try_advisory_lock(key, till) as the program takes it: "cafe" in ASCII.
constexpr int kProgramLockKey = 0x63616665;

const QString kConnectionLostLead = QStringLiteral("ارتباط با سرور قطع شد: ");

store::ServerLocation address_of(const test_support::PostgresServer& server,
                                 const QString& database) {
    store::ServerLocation address;
    address.host = server.socket_folder;
    address.user = server.user;
    address.database = database;
    return address;
}

// The password libpq settled on for the open connection.
QString password_of(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    // Qt's driver names the handle by libpq's struct tag.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return QStringLiteral("no libpq handle: ") + QLatin1String(handle.typeName());
    const char* password = PQpass(*static_cast<PGconn* const*>(handle.data()));
    return password ? QString::fromUtf8(password) : QString();
}

void drop(const QString& connection_name) {
    {
        QSqlDatabase db = QSqlDatabase::database(connection_name, false);
        if (db.isValid()) db.close();
    }
    store::forget_server_database(connection_name);
    QSqlDatabase::removeDatabase(connection_name);
}

}  // namespace

class TestServerConnection : public QObject {
    Q_OBJECT

    // The database of the test, a connection of the test's own to it, and the till's
    // connection under test.
    struct Fixture {
        test_support::PostgresServer server;
        std::unique_ptr<test_support::ServerDatabase> database;
        QSqlDatabase watcher;

        explicit Fixture(const test_support::PostgresServer& running)
            : server(running),
              database(std::make_unique<test_support::ServerDatabase>(running)),
              watcher(database->connect(QStringLiteral("watcher"))) {}
        ~Fixture() {
            for (const QString& name : {QStringLiteral("till"), QStringLiteral("other-till")})
                drop(name);
            watcher.close();
            watcher = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("watcher"));
        }
        store::ServerLocation address() const { return address_of(server, database->name()); }
        QSqlDatabase open_till(const QString& name, int till) {
            const auto db = store::open_till_connection(name, address(), till,
                                                        [] { return std::optional<QString>(); });
            if (!db) throw store::SqlError(QStringLiteral("the prompt was asked"));
            return *db;
        }
        // Whether the till's advisory lock is held by the session with this backend id.
        bool holds_till(qint64 backend, int till) {
            return store::query_value(
                       watcher,
                       QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = "
                                      "'advisory' AND classid = ? AND objid = ? AND pid = ? "
                                      "AND granted"),
                       {kProgramLockKey, till, backend})
                       .toInt() == 1;
        }
        // Ends the till's session from the server's side and waits until it is gone.
        bool end_session(qint64 backend) {
            store::query_value(watcher, QStringLiteral("SELECT pg_terminate_backend(?)"),
                               {backend});
            return QTest::qWaitFor([&] {
                return store::query_value(
                           watcher,
                           QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"),
                           {backend})
                           .toInt() == 0;
            });
        }
    };

    std::unique_ptr<Fixture> fixture() {
        const auto server = test_support::postgres_server();
        if (!server) return nullptr;
        return std::make_unique<Fixture>(*server);
    }

  private Q_SLOTS:
    void till_codes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("till");  // 0: refused
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("ninety-nine") << "99" << 99;
        QTest::newRow("spaces around") << " 7 " << 7;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("a hundred") << "100" << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("fraction") << "2.5" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("letters") << "A" << 0;
    }

    void till_codes() {
        QFETCH(QString, text);
        QFETCH(int, till);
        const std::optional<int> parsed = store::parse_till(text);
        QCOMPARE(parsed.value_or(0), till);
    }

    // libpq reads the password file itself (PGPASSFILE here), and only one its owner alone can
    // read; the server of the tests trusts every local login, so nobody is asked.
    void password_comes_from_the_password_file_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("password");
        QTest::newRow("owner only") << 0600 << "from-the-file";
        QTest::newRow("readable by others: ignored") << 0644 << "";
    }

    void password_comes_from_the_password_file() {
        REQUIRE_POSTGRES_SERVER();
        QFETCH(int, mode);
        QFETCH(QString, password);
        auto f = fixture();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pgpass"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("*:*:*:*:from-the-file\n");
        }
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        qputenv("PGPASSFILE", QFile::encodeName(path));
        int prompts = 0;
        const auto db = store::open_till_connection(QStringLiteral("till"), f->address(), 3, [&] {
            ++prompts;
            return std::optional<QString>();
        });
        qunsetenv("PGPASSFILE");
        QVERIFY(db);
        QCOMPARE(prompts, 0);
        QCOMPARE(password_of(*db), password);
        QCOMPARE(db->password(), QString());  // nothing of it kept by the program
    }

    // A role the server asks a password of, with no password file: the prompt is asked once,
    // and what it gives opens the connection, or a cancel opens nothing.
    void password_is_asked_when_the_server_wants_one_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the right password") << true << test_support::kPasswordRolePassword << true;
        QTest::newRow("a wrong password") << true << "not-it" << false;
        QTest::newRow("cancelled") << false << "" << false;
    }

    void password_is_asked_when_the_server_wants_one() {
        REQUIRE_POSTGRES_SERVER();
        QFETCH(bool, answered);
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        auto f = fixture();
        QTemporaryDir empty_home;
        qputenv("PGPASSFILE", QFile::encodeName(empty_home.filePath(QStringLiteral("none"))));
        store::ServerLocation address = f->address();
        address.user = test_support::kPasswordRole;
        QVERIFY(store::server_wants_password(address));
        int prompts = 0;
        std::optional<QSqlDatabase> db;
        QString failure;
        try {
            db = store::open_till_connection(QStringLiteral("till"), address, 3, [&] {
                ++prompts;
                return answered ? std::optional<QString>(typed) : std::nullopt;
            });
        } catch (const store::SqlError& error) {
            failure = error.text();
        }
        qunsetenv("PGPASSFILE");
        QCOMPARE(prompts, 1);
        QCOMPARE(db.has_value() && db->isOpen(), opens);
        if (opens) {
            QCOMPARE(store::query_value(*db, QStringLiteral("SELECT current_user")).toString(),
                     test_support::kPasswordRole);
        } else if (answered) {
            QVERIFY2(failure.startsWith(QStringLiteral("اتصال به سرور برقرار نشد: ")),
                     qPrintable(failure));
        }
        // The role the tests otherwise use is trusted: nobody is asked.
        QVERIFY(!store::server_wants_password(f->address()));
    }

    // libpq's own view of the open connection: the till's defaults, and the URL's own values
    // where it gives them.
    void connection_gives_up_on_a_silent_server() {
        REQUIRE_POSTGRES_SERVER();
        auto f = fixture();
        store::ServerLocation address = f->address();
        const auto setting = [](const QSqlDatabase& db, const char* keyword) {
            const QVariant handle = db.driver()->handle();
            PQconninfoOption* options = PQconninfo(*static_cast<PGconn* const*>(handle.data()));
            QString value;
            for (PQconninfoOption* option = options; option && option->keyword; ++option) {
                if (qstrcmp(option->keyword, keyword) == 0 && option->val)
                    value = QString::fromUtf8(option->val);
            }
            PQconninfoFree(options);
            return value;
        };
        {
            const auto db = store::open_till_connection(QStringLiteral("till"), address, 1, {});
            QVERIFY(db);
            QCOMPARE(setting(*db, "connect_timeout"), QStringLiteral("10"));
            QCOMPARE(setting(*db, "keepalives_idle"), QStringLiteral("30"));
        }
        drop(QStringLiteral("till"));
        address.options = {QStringLiteral("connect_timeout=3")};
        const auto db = store::open_till_connection(QStringLiteral("till"), address, 1, {});
        QVERIFY(db);
        QCOMPARE(setting(*db, "connect_timeout"), QStringLiteral("3"));
    }

    // A role the server asks a password of (a line of its own at the top of the server's
    // pg_hba.conf, which trusts everyone else): the prompt is asked once, its answer logs in,
    // a cancel ends the start, a wrong one is the server's refusal.
    void prompt_is_asked_when_the_server_wants_a_password() {
        REQUIRE_POSTGRES_SERVER();
        auto f = fixture();
        const QString role = QStringLiteral("cashier_") + f->database->name().mid(5, 12);
        store::run_unprepared(
            f->watcher, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'counter-pass'").arg(role));
        const QString hba_path =
            store::query_value(f->watcher, QStringLiteral("SELECT current_setting('hba_file')"))
                .toString();
        QFile hba(hba_path);
        QVERIFY2(hba.open(QIODevice::ReadOnly), qPrintable(hba_path));
        const QByteArray trusted = hba.readAll();
        hba.close();
        const auto write_hba = [&](const QByteArray& text) {
            QFile file(hba_path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
            file.write(text);
            file.close();
            store::query_value(f->watcher, QStringLiteral("SELECT pg_reload_conf()"));
            return true;
        };
        const auto restore = qScopeGuard([&] {
            write_hba(trusted);
            store::run_unprepared(f->watcher, QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        });
        QVERIFY(write_hba("local all " + role.toUtf8() + " scram-sha-256\n" + trusted));
        store::ServerLocation address = f->address();
        address.user = role;
        const auto open = [&](std::optional<QString> answer, int& asked) {
            asked = 0;
            return store::open_till_connection(QStringLiteral("till"), address, 11, [&] {
                ++asked;
                return answer;
            });
        };
        int asked = 0;
        // The server reads its new rules a moment after the reload.
        QTRY_VERIFY([&] {
            try {
                return !open(std::nullopt, asked) && asked == 1;
            } catch (const store::SqlError&) {
                return false;
            }
        }());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("till")));
        try {
            open(QStringLiteral("wrong"), asked);
            QFAIL("a wrong password logged in");
        } catch (const store::SqlError& refusal) {
            QVERIFY2(refusal.text().contains(QStringLiteral("اتصال به سرور برقرار نشد: ")),
                     qPrintable(refusal.text()));
            QVERIFY(!refusal.text().contains(QLatin1String("wrong")));
        }
        const auto db = open(QStringLiteral("counter-pass"), asked);
        QVERIFY(db);
        QCOMPARE(asked, 1);
        QCOMPARE(store::query_value(*db, QStringLiteral("SELECT current_user")).toString(), role);
        drop(QStringLiteral("till"));
    }

    void unreachable_server_is_said() {
        QTemporaryDir folder;  // no server listens here
        store::ServerLocation address;
        address.host = folder.filePath(QStringLiteral("nothing"));
        address.database = QStringLiteral("cafe");
        try {
            store::open_till_connection(QStringLiteral("till"), address, 1,
                                        [] { return std::optional<QString>(); });
            QFAIL("a server that is not there was reached");
        } catch (const store::SqlError& failure) {
            QVERIFY2(failure.text().startsWith(QStringLiteral("اتصال به سرور برقرار نشد: ")),
                     qPrintable(failure.text()));
            QVERIFY(!dynamic_cast<const store::TillInUse*>(&failure));
            QVERIFY2(failure.text().contains(address.host), qPrintable(failure.text()));
        }
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("till")));
    }

    void till_code_is_held_for_the_connection() {
        REQUIRE_POSTGRES_SERVER();
        auto f = fixture();
        const qint64 backend = store::query_value(f->open_till(QStringLiteral("till"), 5),
                                                  QStringLiteral("SELECT pg_backend_pid()"))
                                   .toLongLong();
        QVERIFY(f->holds_till(backend, 5));
        try {
            f->open_till(QStringLiteral("other-till"), 5);
            QFAIL("a second till opened with the same code");
        } catch (const store::TillInUse& refusal) {
            QCOMPARE(refusal.text(),
                     QStringLiteral(
                         "صندوق شماره 5 هم‌اکنون در حال کار است."));
        }
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("other-till")));
        // Another code is free, and the code is free again once its till has closed.
        QVERIFY(f->open_till(QStringLiteral("other-till"), 6).isOpen());
        drop(QStringLiteral("other-till"));
        drop(QStringLiteral("till"));
        QVERIFY(f->open_till(QStringLiteral("other-till"), 5).isOpen());
    }

    void lost_connection_is_opened_again_with_its_till_code() {
        REQUIRE_POSTGRES_SERVER();
        auto f = fixture();
        const QSqlDatabase till = f->open_till(QStringLiteral("till"), 8);
        const auto backend = [&] {
            return store::query_value(till, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        };
        const qint64 first = backend();
        QVERIFY(f->end_session(first));
        // The statement that finds the server gone fails with the message; the next one
        // reconnects by itself, with the till code taken again and the lock timeout set.
        try {
            backend();
            QFAIL("a statement on an ended session succeeded");
        } catch (const store::SqlError& failure) {
            QVERIFY2(failure.text().startsWith(kConnectionLostLead), qPrintable(failure.text()));
        }
        const qint64 second = backend();
        QVERIFY(second != first);
        QVERIFY(f->holds_till(second, 8));
        QCOMPARE(store::query_value(till, QStringLiteral("SELECT current_setting('lock_timeout')"))
                     .toString(),
                 QStringLiteral("5s"));
    }

    void reconnect_refused_while_another_till_holds_the_code() {
        REQUIRE_POSTGRES_SERVER();
        auto f = fixture();
        const QSqlDatabase till = f->open_till(QStringLiteral("till"), 9);
        const qint64 backend =
            store::query_value(till, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        QVERIFY(f->end_session(backend));
        QVERIFY_THROWS_EXCEPTION(store::SqlError,
                                 store::query_value(till, QStringLiteral("SELECT 1")));
        // Meanwhile another till started with the same code.
        QVERIFY(store::query_value(f->watcher, QStringLiteral("SELECT pg_try_advisory_lock(?, ?)"),
                                   {kProgramLockKey, 9})
                    .toBool());
        try {
            store::Transaction transaction(till);
            QFAIL("a till sold without its code's lock");
        } catch (const store::TillInUse& refusal) {
            QCOMPARE(refusal.text(), store::till_in_use_text(9));
        }
        QVERIFY(!till.isOpen());
        store::query_value(f->watcher, QStringLiteral("SELECT pg_advisory_unlock(?, ?)"),
                           {kProgramLockKey, 9});
        store::Transaction transaction(till);
        QCOMPARE(store::query_value(till, QStringLiteral("SELECT 1")).toInt(), 1);
    }

    // Inside a transaction nothing reconnects: the statements after the loss fail too, and none
    // of them is written on a new session of its own.
    void no_reconnect_inside_a_transaction() {
        REQUIRE_POSTGRES_SERVER();
        auto f = fixture();
        store::run_unprepared(f->watcher, QStringLiteral("CREATE TABLE rows (n bigint)"));
        const QSqlDatabase till = f->open_till(QStringLiteral("till"), 4);
        const QString insert = QStringLiteral("INSERT INTO rows (n) VALUES (?)");
        {
            store::Transaction transaction(till);
            store::run_query(till, insert, {1});
            QVERIFY(f->end_session(
                store::query_value(till, QStringLiteral("SELECT pg_backend_pid()")).toLongLong()));
            for (int n : {2, 3}) {
                try {
                    store::run_query(till, insert, {n});
                    QFAIL("a row was written after the connection was lost");
                } catch (const store::SqlError& failure) {
                    QVERIFY2(failure.text().startsWith(kConnectionLostLead) || !till.isOpen(),
                             qPrintable(failure.text()));
                }
            }
            QVERIFY(!till.isOpen());
        }
        QCOMPARE(
            store::query_value(f->watcher, QStringLiteral("SELECT count(*) FROM rows")).toInt(), 0);
        // After the transaction the next statement reconnects.
        store::run_query(till, insert, {4});
        QCOMPARE(store::query_value(f->watcher, QStringLiteral("SELECT sum(n) FROM rows")).toInt(),
                 4);
    }
};

QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_server_connection.moc"
