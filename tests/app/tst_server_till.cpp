// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program as a till on a real throw-away server: the first start on an empty
// database, a second till refused with the same code, and a sale saved across the server
// ending the till's session: the failed save keeps its lines, the next one reconnects by
// itself, and nothing is half-written; a sale whose commit went unanswered is stored once.
#include "app/accounting_system.h"
#include "sales/product_card.h"
#include "sales/quick_invoice_page.h"
#include "store/date_text.h"
#include "store/password.h"
#include "store/sql.h"
#include "support/fixed_clock.h"
#include "support/postgres_server.h"
#include "support/recording_printers.h"
#include "support/recording_url_opener.h"
#include "support/scripted_dialogs.h"
#include "support/server_link_proxy.h"
#include "support/test_environment.h"
#include "support/widget_driving.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sstream>

namespace {

using Kind = test_support::ScriptedDialogs::Kind;

// The key is one half of a pair: holds_till() looks for it in classid and for the till's code in
// objid, so tills 4 and 5 hold different locks in the same database.
constexpr int kProgramLockKey = 0x63616665;  // the program's advisory lock key, "cafe"

// One running till: the program with recording fakes, on the server.
struct Till {
    // The file path stays empty because the data comes from the server. The till number passed
    // here is the code the program claims at start.
    Till(const store::ServerLocation& address, int till)
        : system(app::Services{dialogs, printers, clock, urls, diagnostics},
                 app::DataSource{QString(), store::ServerTill{address, till}},
                 QStringLiteral("/nonexistent")) {}

    bool start() { return system.start(test_support::kAdminPassword); }
    QSqlDatabase db() { return system.context().db; }
    // The process id names the till's current server session, so a changed id proves a reconnect.
    // The query runs on the till's own connection, so a test that wants to end the session has to
    // read the id first.
    qint64 backend() {
        return store::query_value(db(), QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    }
    // Needs the login screen to be showing, since the lookups by object name are used without a
    // null check. The widgets are looked up afresh on every call, so it can be repeated after a
    // failed login.
    void log_in_admin() {
        system.root()
            ->findChild<QLineEdit*>(QStringLiteral("username_entry"))
            ->setText(QStringLiteral("admin"));
        system.root()
            ->findChild<QLineEdit*>(QStringLiteral("password_entry"))
            ->setText(test_support::kAdminPassword);
        test_support::visible_button(system.root(), QStringLiteral("ورود"))->click();
        test_support::flush_deleted_widgets();
    }

    // Saves the quick screen's lines a second after the last save, declining the receipt.
    void save_quick_invoice(sales::QuickInvoicePage* page) {
        clock.advance_seconds(1);  // invoice numbers carry the second
        // Dropping the record first means that the texts read after a save belong to that save
        // alone: the error of a failed save no longer counts when the next one is expected to show
        // none.
        dialogs.clear();
        dialogs.queue_answer(false);
        page->save_quick_invoice();
    }

    test_support::ScriptedDialogs dialogs;
    test_support::RecordingPrinters printers;
    test_support::FixedClock clock{store::LocalDateTime::at(QDate(2025, 10, 23), 15, 30, 45)};
    test_support::RecordingUrlOpener urls;
    std::ostringstream diagnostics;
    // Declared last on purpose: members are built in order of declaration and destroyed in
    // reverse, so the fakes handed to the constructor exist before the program and outlive it.
    app::AccountingSystem system;
};

}  // namespace

// Each test gets a database of its own and looks at it from two sides: through the till's screens
// and dialogs, and through a separate watcher session. That session sees only what the till has
// committed, and it keeps working when the till's connection is cut.
class TestServerTill : public QObject {
    Q_OBJECT

    struct Server {
        // The watcher connects through the database object, so that member has to be initialised
        // first. The connection name is fixed, so two of these must not be alive at once.
        explicit Server(const test_support::PostgresServer& running,
                        const QString& create_options = QStringLiteral("TEMPLATE cafe_template"))
            : database(running, create_options),
              watcher(database.connect(QStringLiteral("watcher"))) {
            address.host = running.socket_folder;
            address.user = running.user;
            address.database = database.name();
        }
        ~Server() {
            watcher.close();
            // Qt wants no handle left on a connection when it is removed by name, so the member is
            // overwritten with an empty one first. The destructor's body runs before the members
            // go, so the watcher's session is closed before the database object is destroyed.
            watcher = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("watcher"));
        }
        QVariant value(const QString& statement, const QVariantList& values = {}) {
            return store::query_value(watcher, statement, values);
        }
        // True only for a lock that this very session has been granted; a session still waiting
        // for the code has a row too, but with granted false.
        bool holds_till(qint64 backend, int till) {
            return value(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = "
                                        "'advisory' AND classid = ? AND objid = ? AND pid = ? "
                                        "AND granted"),
                         {kProgramLockKey, till, backend})
                       .toInt() == 1;
        }
        // pg_terminate_backend only sends a signal, so the session may live on for a moment after
        // it returns. Polling until the process id is gone makes sure its advisory lock is
        // released as well. A session that has already ended counts as success; false means the
        // wait ran out.
        bool end_session(qint64 backend) {
            value(QStringLiteral("SELECT pg_terminate_backend(?)"), {backend});
            return QTest::qWaitFor([&] {
                return value(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"),
                             {backend})
                           .toInt() == 0;
            });
        }

        test_support::ServerDatabase database;
        QSqlDatabase watcher;
        store::ServerLocation address;
    };

    // The till logged in on its quick screen, with tea for sale; null when it does not get there.
    static sales::QuickInvoicePage* quick_page_selling_tea(Server& s, Till& till) {
        store::run_query(s.watcher, QStringLiteral("INSERT INTO products (name, price, created_by) "
                                                   "VALUES ('چای', 50000, 1)"));
        till.log_in_admin();
        till.system.show_quick_invoice_page();
        // The cast gives null when another screen is still showing, for example the login page
        // after a failed login.
        auto* page = qobject_cast<sales::QuickInvoicePage*>(till.system.root()->centralWidget());
        // The products come from a worker's own copy of the till's connection.
        if (!page ||
            !QTest::qWaitFor([&] { return !page->findChildren<sales::ProductCard*>().isEmpty(); }))
            return nullptr;
        return page;
    }

    // Null when no server is available. The tests dereference the result unchecked, so
    // REQUIRE_POSTGRES_SERVER has to come before this call.
    std::unique_ptr<Server> server() {
        const auto running = test_support::postgres_server();
        return running ? std::make_unique<Server>(*running) : nullptr;
    }

  private Q_SLOTS:
    void first_start_on_an_empty_database_seeds_the_admin() {
        REQUIRE_POSTGRES_SERVER();
        auto s = server();
        Till till(s->address, 3);
        QVERIFY(till.start());
        QCOMPARE(till.system.session().till, 3);
        QVERIFY(till.dialogs.shown().isEmpty());
        QVERIFY(till.system.root()->findChild<QLineEdit*>(QStringLiteral("username_entry")));
        // Read through the watcher, so the seeded row is known to be committed and not just
        // visible inside the till's own transaction.
        QCOMPARE(s->value(QStringLiteral("SELECT password FROM users WHERE username = 'admin' "
                                         "AND is_admin = 1"))
                     .toString(),
                 store::hash_password(test_support::kAdminPassword));
        QCOMPARE(s->value(QStringLiteral("SELECT count(*) FROM cafe_settings")).toInt(), 1);
        QVERIFY(s->holds_till(till.backend(), 3));
        till.log_in_admin();
        QVERIFY(till.system.session().current_user);
    }

    // A database whose names would order unlike the file's is refused before anything is
    // written to it.
    void database_of_another_collation_is_refused() {
        REQUIRE_POSTGRES_SERVER();
        // PostgreSQL accepts a locale different from the template's only when copying template0,
        // so this database cannot come from server() with its default options.
        Server s(*test_support::postgres_server(),
                 QStringLiteral("TEMPLATE template0 LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'"));
        Till till(s.address, 1);
        // This refusal is both thrown and shown, unlike a till code already in use, where start()
        // returns false.
        QVERIFY_THROWS_EXCEPTION(store::SqlError, till.start());
        const QStringList errors = till.dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(
            errors[0].contains(QStringLiteral("LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0")),
            qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(s.address.database), qPrintable(errors[0]));
        QCOMPARE(s.value(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = "
                                        "current_schema()"))
                     .toInt(),
                 0);
    }

    // The login screen waits through a break too: the press that finds the server gone says so,
    // the next one logs in.
    void login_after_the_connection_was_lost() {
        REQUIRE_POSTGRES_SERVER();
        auto s = server();
        Till till(s->address, 6);
        QVERIFY(till.start());
        // The session is ended while the login screen waits, so the till learns of it only when
        // the login button sends its first query.
        QVERIFY(s->end_session(till.backend()));
        till.log_in_admin();
        QVERIFY(!till.system.session().current_user);
        const QStringList errors = till.dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("ارتباط با سرور قطع شد: ")),
                 qPrintable(errors[0]));
        till.log_in_admin();
        QVERIFY(till.system.session().current_user);
        // The lock died with the old session, so the new one must have claimed code 6 again.
        QVERIFY(s->holds_till(till.backend(), 6));
    }

    // Till 1 alone dumps the server's database at its first start of the day.
    void first_till_makes_the_day_dump() {
        REQUIRE_POSTGRES_SERVER();
        auto s = server();
        QTemporaryDir folder;
        // Till 2 goes first, while the folder is empty, so a count of 0 proves it made no dump. In
        // the other order, till 1's dump would already be lying there when till 2 is checked.
        for (int code : {2, 1}) {
            Till till(s->address, code);
            // Set before start(), because the day's dump is begun from there.
            till.system.set_backup_folder(folder.path());
            QVERIFY(till.start());
            QTRY_VERIFY_WITH_TIMEOUT(!till.system.backup_running(), 60000);
            const QStringList dumps = QDir(folder.path()).entryList({QStringLiteral("*.dump")});
            QCOMPARE(dumps.size(), code == 1 ? 1 : 0);
            QVERIFY2(till.dialogs.texts(Kind::Warning).isEmpty(),
                     qPrintable(till.dialogs.texts(Kind::Warning).join('\n')));
            till.system.close_run();
        }
    }

    void second_till_with_the_same_code_is_refused() {
        REQUIRE_POSTGRES_SERVER();
        auto s = server();
        Till first(s->address, 4);
        QVERIFY(first.start());
        // The first till stays alive to the end of the test, so its session still holds code 4
        // here.
        Till second(s->address, 4);
        QVERIFY(!second.start());
        QCOMPARE(second.dialogs.texts(Kind::Error),
                 QStringList{QStringLiteral(
                     "صندوق شماره 4 هم‌اکنون در حال کار است.")});
        QVERIFY(!second.system.root()->centralWidget());
        // Another code starts beside it.
        Till other(s->address, 5);
        QVERIFY(other.start());
    }

    void sale_survives_the_connection_lost_between_two_saves() {
        REQUIRE_POSTGRES_SERVER();
        auto s = server();
        Till till(s->address, 2);
        QVERIFY(till.start());
        sales::QuickInvoicePage* page = quick_page_selling_tea(*s, till);
        QVERIFY(page);
        sales::ProductCard* card = page->findChildren<sales::ProductCard*>().first();
        const auto save = [&] { till.save_quick_invoice(page); };

        test_support::click(card, QStringLiteral("➕"));
        save();
        QVERIFY2(till.dialogs.texts(Kind::Error).isEmpty(),
                 qPrintable(till.dialogs.texts(Kind::Error).join('\n')));
        QVERIFY(page->quick_invoice_items().isEmpty());

        const qint64 first_backend = till.backend();
        QVERIFY(s->end_session(first_backend));
        // Two presses on the same card make one line with quantity 2, which the failed save must
        // leave on the page as it was.
        test_support::click(card, QStringLiteral("➕"));
        test_support::click(card, QStringLiteral("➕"));
        save();
        const QStringList errors = till.dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("خطا در ثبت فاکتور: ارتباط با سرور قطع شد: ")),
                 qPrintable(errors[0]));
        QVERIFY(till.dialogs.texts(Kind::Information).isEmpty());
        QCOMPARE(page->quick_invoice_items().size(), 1);
        QCOMPARE(page->quick_invoice_items()[0].quantity, 2);
        // Still only the first sale: nothing of the failed save reached the table.
        QCOMPARE(s->value(QStringLiteral("SELECT count(*) FROM invoices")).toInt(), 1);

        // Pressed again, the save reconnects by itself and goes through, the till code taken
        // again.
        save();
        QVERIFY2(till.dialogs.texts(Kind::Error).isEmpty(),
                 qPrintable(till.dialogs.texts(Kind::Error).join('\n')));
        QVERIFY(page->quick_invoice_items().isEmpty());
        const qint64 second_backend = till.backend();
        QVERIFY(second_backend != first_backend);
        QVERIFY(s->holds_till(second_backend, 2));
        QCOMPARE(s->value(QStringLiteral("SELECT count(*) FROM invoices")).toInt(), 2);
        // One tea from the first sale and two from the repeated one make 3; a failed save that had
        // left its lines behind would push the sum to 5.
        QCOMPARE(s->value(QStringLiteral("SELECT sum(quantity) FROM invoice_items")).toInt(), 3);
        // The two counts look for half-written sales from both ends: lines without an invoice,
        // then invoices without lines.
        QCOMPARE(s->value(QStringLiteral("SELECT count(*) FROM invoice_items WHERE invoice_id "
                                         "NOT IN (SELECT id FROM invoices)"))
                     .toInt(),
                 0);
        QCOMPARE(s->value(QStringLiteral("SELECT count(*) FROM invoices i WHERE NOT EXISTS "
                                         "(SELECT 1 FROM invoice_items l WHERE l.invoice_id = "
                                         "i.id)"))
                     .toInt(),
                 0);
    }

    void sale_whose_commit_went_unanswered_is_stored_once_data() {
        // The till sees the same broken connection in both rows and cannot tell them apart; only
        // the server knows whether the first save is stored. The retry has to end with one invoice
        // either way.
        QTest::addColumn<test_support::ServerLinkProxy::Loss>("loss");
        QTest::addColumn<int>("stored_by_the_first_save");
        QTest::newRow("the answer lost, the sale stored")
            << test_support::ServerLinkProxy::Loss::AnswerOfCommit << 1;
        QTest::newRow("the commit lost, the sale rolled back")
            << test_support::ServerLinkProxy::Loss::CommitItself << 0;
    }

    void sale_whose_commit_went_unanswered_is_stored_once() {
        QFETCH(test_support::ServerLinkProxy::Loss, loss);
        QFETCH(int, stored_by_the_first_save);
        REQUIRE_POSTGRES_SERVER();
        auto s = server();
        // Only the till goes through the proxy. The watcher keeps its direct connection, so it can
        // count invoices while the till's link is down.
        test_support::ServerLinkProxy link(s->address.host);
        store::ServerLocation through_link = s->address;
        through_link.host = link.socket_folder();
        Till till(through_link, 2);
        QVERIFY(till.start());
        sales::QuickInvoicePage* page = quick_page_selling_tea(*s, till);
        QVERIFY(page);
        test_support::click(page->findChildren<sales::ProductCard*>().first(), QStringLiteral("➕"));
        // Numbers carry the second: one made again would differ from the first.
        const auto save = [&] { till.save_quick_invoice(page); };
        const auto invoices = [&] {
            return s->value(QStringLiteral("SELECT count(*) FROM invoices")).toInt();
        };

        const qint64 first_backend = till.backend();
        // Armed only after the login and the loading of the products, so that the commit it
        // catches is the sale's.
        link.lose_next_commit(loss);
        save();
        // Worked out before the clock moves again. The save advanced it from 15:30:45 to 15:30:46,
        // and the retry will run at 15:30:47, so a number made anew there could not match this
        // one.
        const QString first_number =
            store::make_invoice_number(QStringLiteral("QINV-"), till.clock.now(), 2);
        QVERIFY(link.lost());
        const QStringList errors = till.dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("خطا در ثبت فاکتور: ارتباط با سرور قطع شد: ")),
                 qPrintable(errors[0]));
        QCOMPARE(page->quick_invoice_items().size(), 1);
        QCOMPARE(invoices(), stored_by_the_first_save);
        // The server lets the till's code go when it sees the connection gone.
        QVERIFY(s->end_session(first_backend));

        save();
        QVERIFY2(till.dialogs.texts(Kind::Error).isEmpty(),
                 qPrintable(till.dialogs.texts(Kind::Error).join('\n')));
        const QStringList told = till.dialogs.texts(Kind::Information);
        QCOMPARE(told.size(), 1);
        // The retry reports the first number in both rows, even where the first attempt was rolled
        // back: the page's pending sale keeps its number until it is known to be stored.
        QVERIFY2(told[0].startsWith(
                     QStringLiteral("فاکتور با شماره %1 با موفقیت ثبت شد\n").arg(first_number)),
                 qPrintable(told[0]));
        QVERIFY(page->quick_invoice_items().isEmpty());
        QCOMPARE(invoices(), 1);
        QCOMPARE(s->value(QStringLiteral("SELECT invoice_number FROM invoices")).toString(),
                 first_number);
        // One line and one payment show that the retry did not add a second set to an invoice that
        // was already there.
        QCOMPARE(s->value(QStringLiteral("SELECT count(*) FROM invoice_items")).toInt(), 1);
        QCOMPARE(s->value(QStringLiteral("SELECT count(*) FROM invoice_payments")).toInt(), 1);

        // The next sale takes a number of its own again.
        test_support::click(page->findChildren<sales::ProductCard*>().first(), QStringLiteral("➕"));
        save();
        QVERIFY(till.dialogs.texts(Kind::Error).isEmpty());
        QCOMPARE(invoices(), 2);
    }
};

// The test drives widgets, so the main made here sets up a full QApplication. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestServerTill)
#include "tst_server_till.moc"
