// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a server's postgresql:// URL: its parts, the forms refused (a password, an option that
// could add keywords to libpq's connection string), and the connection string made from it.
#include "store/server_database.h"

#include <QTest>

class ServerUrlTest : public QObject {
    Q_OBJECT

  private slots:
    void parts_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("host and port") << "postgresql://cafe@db.local:6543/cafe"
                                       << "db.local" << 6543 << "cafe"
                                       << "cafe" << QStringList{};
        QTest::newRow("no user, no port") << "postgres://10.0.0.5/shop"
                                          << "10.0.0.5" << -1 << "shop"
                                          << "" << QStringList{};
        QTest::newRow("unix socket") << "postgresql:///cafe?host=/run/postgresql"
                                     << "/run/postgresql" << -1 << "cafe"
                                     << "" << QStringList{};
        QTest::newRow("socket with spaces, user and port in the query")
            << "postgresql:///cafe?host=/tmp/my%20sockets&user=till&port=5433"
            << "/tmp/my sockets" << 5433 << "cafe"
            << "till" << QStringList{};
        QTest::newRow("further options")
            << "postgresql://u@h/d?sslmode=require&connect_timeout=5"
            << "h" << -1 << "d"
            << "u" << QStringList{"sslmode=require", "connect_timeout=5"};
        QTest::newRow("encoded database name")
            << "postgresql://u@h/caf%C3%A9"
            << "h" << -1 << QStringLiteral("café") << "u" << QStringList{};
        QTest::newRow("user at host") << "postgresql://cashier@192.168.1.10/cafe"
                                      << "192.168.1.10" << -1 << "cafe"
                                      << "cashier" << QStringList{};
        QTest::newRow("socket folder with user and port in the query")
            << "postgresql:///cafe?host=/tmp/s&user=till&port=6000"
            << "/tmp/s" << 6000 << "cafe"
            << "till" << QStringList{};
        QTest::newRow("libpq options kept in order")
            << "postgresql://cashier@db.local/cafe?sslmode=require&connect_timeout=5"
            << "db.local" << -1 << "cafe"
            << "cashier" << QStringList{"sslmode=require", "connect_timeout=5"};
        QTest::newRow("percent-encoded parts")
            << "postgresql://ca%20shier@db.local/caf%C3%A9?application_name=till1"
            << "db.local" << -1 << QStringLiteral("café") << "ca shier"
            << QStringList{"application_name=till1"};
        QTest::newRow("IPv6 host") << "postgresql://cashier@[::1]:5432/cafe"
                                   << "::1" << 5432 << "cafe"
                                   << "cashier" << QStringList{};
    }
    void parts() {
        QFETCH(QString, url);
        const auto parsed = store::parse_server_url(url);
        if (const QString* refusal = std::get_if<QString>(&parsed)) QFAIL(qPrintable(*refusal));
        const auto& location = std::get<store::ServerLocation>(parsed);
        QTEST(location.host, "host");
        QTEST(location.port, "port");
        QTEST(location.database, "database");
        QTEST(location.user, "user");
        QTEST(location.options, "options");
        // What is shown reads back as the same location.
        const auto again = store::parse_server_url(location.shown());
        QVERIFY(std::holds_alternative<store::ServerLocation>(again));
        const auto& shown = std::get<store::ServerLocation>(again);
        QCOMPARE(shown.host, location.host);
        QCOMPARE(shown.port, location.port);
        QCOMPARE(shown.database, location.database);
        QCOMPARE(shown.user, location.user);
        QCOMPARE(shown.options, location.options);
    }

    void refused_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reason");
        QTest::newRow("password in the authority")
            << "postgresql://cafe:s3cret@db/cafe" << QStringLiteral("رمز عبور");
        QTest::newRow("password as an option")
            << "postgresql://cafe@db/cafe?password=s3cret" << QStringLiteral("رمز عبور");
        QTest::newRow("option adding a keyword")
            << "postgresql://cafe@db/cafe?sslmode=require%20password=x"
            << QStringLiteral("گزینهٔ نادرست");
        QTest::newRow("option with a quote")
            << "postgresql://cafe@db/cafe?application_name=a'b" << QStringLiteral("گزینهٔ نادرست");
        QTest::newRow("option with a semicolon")
            << "postgresql://cafe@db/cafe?application_name=a;b" << QStringLiteral("گزینهٔ نادرست");
        QTest::newRow("no database")
            << "postgresql://cafe@db/" << QStringLiteral("نام پایگاه داده");
        QTest::newRow("path below the database")
            << "postgresql://cafe@db/cafe/x" << QStringLiteral("نام پایگاه داده");
        QTest::newRow("another scheme")
            << "mysql://cafe@db/cafe" << QStringLiteral("postgresql://");
        QTest::newRow("a file path") << "/home/cafe/cafe.db" << QStringLiteral("postgresql://");
        QTest::newRow("bad port") << "postgresql:///cafe?host=/tmp&port=x"
                                  << QStringLiteral("درگاه");
        QTest::newRow("password in the user part")
            << "postgresql://cashier:s3cret@db.local/cafe"
            << QStringLiteral("رمز عبور را در نشانی ننویسید");
        QTest::newRow("password in the query")
            << "postgresql://cashier@db.local/cafe?password=s3cret"
            << QStringLiteral("رمز عبور را در نشانی ننویسید");
        QTest::newRow("password in the query, in capitals")
            << "postgresql://cashier@db.local/cafe?PASSWORD=s3cret"
            << QStringLiteral("رمز عبور را در نشانی ننویسید");
        QTest::newRow("another scheme, with a user") << "mysql://cashier@db.local/cafe"
                                                     << "postgresql://user@host/database";
        QTest::newRow("no database, no slash") << "postgresql://cashier@db.local"
                                               << "نام پایگاه داده";
        QTest::newRow("option that would end the connection string")
            << "postgresql://db.local/cafe?application_name=a;sslmode=disable"
            << "\u2066application_name\u2069";
        QTest::newRow("option not a libpq keyword") << "postgresql://db.local/cafe?Sslkey=/k"
                                                    << "\u2066Sslkey\u2069";
    }
    void refused() {
        QFETCH(QString, url);
        QFETCH(QString, reason);
        const auto parsed = store::parse_server_url(url);
        QVERIFY(std::holds_alternative<QString>(parsed));
        const QString refusal = std::get<QString>(parsed);
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        QVERIFY2(!refusal.contains(QLatin1String("s3cret")), qPrintable(refusal));
    }

    // libpq's quoting: a value with a space or a quote stays one value.
    void connection_string() {
        store::ServerLocation location;
        location.host = QStringLiteral("/tmp/my sockets");
        location.port = 5433;
        location.database = QStringLiteral("it's");
        location.user = QStringLiteral("back\\slash");
        location.options = {QStringLiteral("sslmode=disable")};
        QCOMPARE(location.connection_string(),
                 QStringLiteral("host='/tmp/my sockets' port='5433' dbname='it\\'s' "
                                "user='back\\\\slash' sslmode='disable'"));
    }
};

QTEST_GUILESS_MAIN(ServerUrlTest)
#include "tst_server_url.moc"
