// SPDX-License-Identifier: GPL-3.0-or-later
// Several tills on one database, each with its own connection: till-coded numbers and their
// search, a sale of a product or by a cashier another till deleted, and an edit of an invoice
// another till changed or deleted. Every refusal leaves the other till's rows as they were.
#include "administration/user_accounts.h"
#include "catalog/catalog.h"
#include "records/invoice_list_reads.h"
#include "records/invoice_records.h"
#include "sales/invoice_store.h"
#include "store/bidi_text.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "support/test_environment.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <optional>

using records::EditedLine;
using records::InvoiceRecords;
using records::SavedEdit;
using sales::InvoiceLine;
using test_support::TestEnvironment;

namespace {

// A second connection to the test's database, as another till has.
class OtherTill {
  public:
    explicit OtherTill(const TestEnvironment& env)
        : m_name(QUuid::createUuid().toString()), m_db(env.open_another_connection(m_name)) {}
    ~OtherTill() {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    OtherTill(const OtherTill&) = delete;
    OtherTill& operator=(const OtherTill&) = delete;

    const QSqlDatabase& db() const { return m_db; }
    void run(const QString& statement, const QVariantList& values = {}) const {
        store::run_query(m_db, statement, values);
    }

  private:
    QString m_name;
    QSqlDatabase m_db;
};

struct Shop {
    Shop() {
        env.log_in_admin();
        tea = env.add_product("چای", 12500.5, env.admin_id());
        cake = env.add_product("کیک", 80000, env.admin_id());
        coffee = env.add_product("قهوه", 60000, env.admin_id());
    }
    InvoiceRecords records() { return InvoiceRecords(env.db, env.session); }
    // A sale on this till: an empty text, or the text of its refusal.
    QString sell(const QList<InvoiceLine>& lines, int till = 2) {
        try {
            sales::store_invoice(env.db, env.session.current_user, env.clock, till, "INV-", "علی",
                                 QString("0912"), lines, *sales::lines_total(lines));
            return {};
        } catch (const sales::SaleRefused& refusal) {
            return refusal.text();
        }
    }
    qint64 sold_invoice(const QList<InvoiceLine>& lines) {
        return sales::store_invoice(env.db, env.session.current_user, env.clock, 1, "INV-", "علی",
                                    QString("0912"), lines, *sales::lines_total(lines))
            .id;
    }
    // Every stored row of the invoice tables as text, to see that a refusal changed nothing.
    QStringList stored_rows() {
        QStringList rows;
        QSqlQuery header = env.sql(
            "SELECT id, invoice_number, customer_name, customer_phone, total_amount, created_by "
            "FROM invoices ORDER BY id");
        while (header.next()) {
            QStringList cells;
            for (int c = 0; c < 6; ++c) cells << header.value(c).toString();
            rows << cells.join('|');
        }
        QSqlQuery lines = env.sql(
            "SELECT id, invoice_id, product_id, quantity, unit_price, total_price "
            "FROM invoice_items ORDER BY id");
        while (lines.next()) {
            QStringList cells;
            for (int c = 0; c < 6; ++c) cells << lines.value(c).toString();
            rows << cells.join('|');
        }
        return rows;
    }

    TestEnvironment env;
    qint64 tea = 0;
    qint64 cake = 0;
    qint64 coffee = 0;
};

// How many locks of the kind the connections to the test's database wait for (of the advisory
// ones, those on the key 4242).
qint64 waiting_locks(const QSqlDatabase& db, const QString& kind) {
    return store::query_value(db,
                              "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a "
                              "ON a.pid = l.pid WHERE a.datname = current_database() "
                              "AND l.locktype = ? AND NOT l.granted "
                              "AND (l.locktype <> 'advisory' OR l.objid = 4242)",
                              {kind})
        .toLongLong();
}

QStringList numbers_of(const QList<records::ListedInvoice>& invoices) {
    QStringList numbers;
    for (const auto& invoice : invoices) numbers << invoice.invoice_number;
    return numbers;
}

}  // namespace

class TestConcurrentTills : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void till_code_stands_in_the_number() {
        Shop f;
        const QList<InvoiceLine> lines{{f.tea, "چای", 1, 12500.5, 12500.5}};
        OtherTill other(f.env);
        // Tills selling in the same second, each on its connection, each keep their sale.
        QStringList numbers;
        for (const int till : {1, 2, 12}) {
            for (const QString& prefix : {QStringLiteral("INV-"), QStringLiteral("QINV-")}) {
                const QSqlDatabase& db = till == 2 ? other.db() : f.env.db;
                numbers << sales::store_invoice(db, f.env.session.current_user, f.env.clock, till,
                                                prefix, "a", std::nullopt, lines, 12500.5)
                               .invoice_number;
            }
        }
        QCOMPARE(numbers, (QStringList{"INV-1-14040801-153045", "QINV-1-14040801-153045",
                                       "INV-2-14040801-153045", "QINV-2-14040801-153045",
                                       "INV-12-14040801-153045", "QINV-12-14040801-153045"}));
        QCOMPARE(f.env.count("invoices"), qint64(6));
        QCOMPARE(f.env.count("invoice_items"), qint64(6));
        // One till twice in one second is still one number, and the second sale leaves nothing.
        QVERIFY_THROWS_EXCEPTION(store::SqlError, f.sell(lines, 12));
        QCOMPARE(f.env.count("invoices"), qint64(6));
        QCOMPARE(f.env.count("invoice_items"), qint64(6));
    }

    // The search of the invoice list finds a number with its till code, or typed without one
    // (then from every till), from the number indexes and from the list's own search alike.
    void till_coded_numbers_are_searched_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("with the till")
            << "INV-3-14040801-153045"
            << QStringList{"QINV-3-14040801-153045", "INV-3-14040801-153045"};
        QTest::newRow("two-digit till")
            << "INV-12-14040801" << QStringList{"INV-12-14040801-153045"};
        QTest::newRow("without the till")
            << "INV-14040801-153045"
            << QStringList{"INV-12-14040801-153045", "QINV-3-14040801-153045",
                           "INV-3-14040801-153045", "INV-14040801-153045"};
        QTest::newRow("quick, without the till")
            << "QINV-14040801-153045" << QStringList{"QINV-3-14040801-153045"};
        QTest::newRow("day, without the till")
            << "INV-14040801"
            << QStringList{"INV-7-14040801-153046", "INV-12-14040801-153045",
                           "QINV-3-14040801-153045", "INV-3-14040801-153045",
                           "INV-14040801-153045"};
        QTest::newRow("six-digit tail")
            << "153045"
            << QStringList{"INV-12-14040801-153045", "QINV-3-14040801-153045",
                           "INV-3-14040801-153045", "INV-14040801-153045"};
        QTest::newRow("other second") << "INV-14040801-153047" << QStringList{};
    }
    void till_coded_numbers_are_searched() {
        QFETCH(QString, search);
        QFETCH(QStringList, numbers);
        Shop f;
        const QList<InvoiceLine> lines{{f.tea, "چای", 1, 12500.5, 12500.5}};
        // One second, newest last: a file's number among the tills' numbers; then another day.
        const auto sell = [&](int till, const char* prefix) {
            sales::store_invoice(f.env.db, f.env.session.current_user, f.env.clock, till, prefix,
                                 "a", std::nullopt, lines, 12500.5);
        };
        sell(0, "INV-");
        sell(3, "INV-");
        sell(3, "QINV-");
        sell(12, "INV-");
        f.env.clock.advance_seconds(1);
        sell(7, "INV-");
        f.env.clock.advance_seconds(86400);
        sell(3, "INV-");
        QCOMPARE(numbers_of(records::read_number_matches(f.env.db, search, 10)), numbers);
        QCOMPARE(numbers_of(f.records().read_batch(search, std::nullopt, 100)), numbers);
    }

    // Another till deletes a product while this one composes a sale of it.
    void product_deleted_elsewhere_is_refused_data() {
        QTest::addColumn<int>("gone_line");
        QTest::newRow("first line") << 0;
        QTest::newRow("last line") << 2;
    }
    void product_deleted_elsewhere_is_refused() {
        QFETCH(int, gone_line);
        Shop f;
        const QList<InvoiceLine> lines{{f.tea, "چای", 1, 12500.5, 12500.5},
                                       {f.cake, "کیک", 2, 80000, 160000},
                                       {f.coffee, "قهوه", 1, 60000, 60000}};
        f.sold_invoice({lines[1]});
        f.env.clock.advance_seconds(1);
        OtherTill(f.env).run("DELETE FROM products WHERE id = ?", {lines[gone_line].product_id});
        const QStringList before = f.stored_rows();
        QCOMPARE(f.sell(lines), QStringLiteral("این محصول دیگر وجود ندارد: ") +
                                    store::isolate_auto(lines[gone_line].product_name));
        QCOMPARE(f.stored_rows(), before);
        // Without that line the sale goes through: no transaction was left open.
        QList<InvoiceLine> kept = lines;
        kept.removeAt(gone_line);
        QCOMPARE(f.sell(kept), QString());
        QCOMPARE(f.env.count("invoices"), qint64(2));
        QCOMPARE(f.env.count("invoice_items"), qint64(3));
    }

    // Another till deletes the cashier's account while the cashier is still logged in here.
    void cashier_deleted_elsewhere_is_refused() {
        Shop f;
        const qint64 cashier = f.env.add_user("sara", "pw");
        f.env.log_in("sara");
        const QList<InvoiceLine> lines{{f.tea, "چای", 1, 12500.5, 12500.5}};
        QCOMPARE(f.sell(lines), QString());
        f.env.clock.advance_seconds(1);
        OtherTill(f.env).run("DELETE FROM users WHERE id = ?", {cashier});
        const QStringList before = f.stored_rows();
        QCOMPARE(f.sell(lines), QStringLiteral("این کاربر دیگر وجود ندارد"));
        QCOMPARE(f.stored_rows(), before);
        QCOMPARE(f.env.count("invoices"), qint64(1));
    }

    // A sale and another till's delete of its product or its cashier, the one stopped at a gate
    // (a trigger waiting for an advisory lock) while the other begins: the later one waits for
    // the earlier to commit, then sees it. A delete after the sale refuses to remove what the
    // sale used; a sale after the delete refuses the row that is gone. Nothing comes between.
    // On the file the write lock already keeps every other writer out.
    void sale_and_delete_come_one_after_the_other_data() {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("sale_first");
        QTest::newRow("product, the sale first") << "product" << true;
        QTest::newRow("product, the delete first") << "product" << false;
        QTest::newRow("cashier, the sale first") << "cashier" << true;
        QTest::newRow("cashier, the delete first") << "cashier" << false;
    }
    void sale_and_delete_come_one_after_the_other() {
        QFETCH(QString, deleted);
        QFETCH(bool, sale_first);
        Shop f;
        if (f.env.engine() != store::Engine::Postgres)
            QSKIP("the file's write lock serialises the tills");
        const qint64 cashier = f.env.add_user("sara", "pw");
        const store::CurrentUser seller_account{cashier, QStringLiteral("sara"), 0};
        const QString gated_table =
            sale_first ? "invoices" : (deleted == "product" ? "products" : "users");
        store::run_unprepared(f.env.db, R"(
            CREATE FUNCTION wait_at_gate() RETURNS trigger LANGUAGE plpgsql AS
            $$ BEGIN PERFORM pg_advisory_xact_lock(4242); RETURN COALESCE(NEW, OLD); END $$)");
        store::run_unprepared(f.env.db, QStringLiteral("CREATE TRIGGER gate BEFORE INSERT OR "
                                                       "DELETE ON %1 FOR EACH ROW EXECUTE "
                                                       "FUNCTION wait_at_gate()")
                                            .arg(gated_table));
        OtherTill gate(f.env);
        QSqlDatabase gate_db = gate.db();
        QVERIFY(gate_db.transaction());
        gate.run("SELECT pg_advisory_xact_lock(4242)");

        const QList<InvoiceLine> lines{{f.cake, "کیک", 1, 80000, 80000}};
        std::atomic<qint64> sale_backend = 0;
        QString sale_outcome = QStringLiteral("not run");
        QThread* sale = QThread::create([&] {
            OtherTill till(f.env);
            sale_backend = store::query_value(till.db(), "SELECT pg_backend_pid()").toLongLong();
            try {
                sales::store_invoice(till.db(), seller_account, f.env.clock, 5, "INV-", "a",
                                     std::nullopt, lines, 80000);
                sale_outcome.clear();
            } catch (const sales::SaleRefused& refusal) {
                sale_outcome = refusal.text();
            } catch (const std::exception& failure) {
                sale_outcome = QString::fromUtf8(failure.what());
            }
        });
        std::atomic<qint64> delete_backend = 0;
        QString delete_outcome = QStringLiteral("not run");
        const store::CurrentUser admin = *f.env.session.current_user;
        QThread* removal = QThread::create([&] {
            OtherTill till(f.env);
            delete_backend = store::query_value(till.db(), "SELECT pg_backend_pid()").toLongLong();
            try {
                const std::optional<QString> refusal =
                    deleted == "product"
                        ? catalog::Catalog(till.db()).remove(f.cake, admin)
                        : administration::UserAccounts(till.db()).remove(cashier, admin);
                delete_outcome = refusal.value_or(QString());
            } catch (const std::exception& failure) {
                delete_outcome = QString::fromUtf8(failure.what());
            }
        });
        QThread* first = sale_first ? sale : removal;
        QThread* second = sale_first ? removal : sale;
        std::atomic<qint64>& second_backend = sale_first ? delete_backend : sale_backend;
        const auto ungranted_locks = [&](const QString& where) {
            return store::query_value(
                       f.env.db, "SELECT count(*) FROM pg_locks WHERE NOT granted AND " + where)
                .toLongLong();
        };
        first->start();
        // The first waits at the gate, the second behind it.
        QTRY_COMPARE(ungranted_locks("locktype = 'advisory' AND objid = 4242"), qint64(1));
        second->start();
        QTRY_VERIFY(second_backend != 0);
        QTRY_COMPARE(ungranted_locks(QStringLiteral("pid = %1").arg(second_backend.load())),
                     qint64(1));
        QVERIFY(gate_db.commit());
        QVERIFY(first->wait(60000));
        QVERIFY(second->wait(60000));
        delete sale;
        delete removal;

        const QString gone_text = deleted == "product"
                                      ? QStringLiteral("این محصول دیگر وجود ندارد: ") +
                                            store::isolate_auto(QStringLiteral("کیک"))
                                      : QStringLiteral("این کاربر دیگر وجود ندارد");
        const QString in_use_text =
            deleted == "product" ? catalog::kUsedInInvoices : administration::kHasInvoices;
        QCOMPARE(sale_outcome, sale_first ? QString() : gone_text);
        QCOMPARE(delete_outcome, sale_first ? in_use_text : QString());
        QCOMPARE(f.env.count("invoices"), qint64(sale_first ? 1 : 0));
        QCOMPARE(f.env.count("invoice_items"), qint64(sale_first ? 1 : 0));
        QCOMPARE(f.env.count(deleted == "product" ? "products" : "users"),
                 qint64(deleted == "product" ? 3 : 2) - (sale_first ? 0 : 1));
    }

    // A sale saved again after its commit went unanswered keeps its number; when that first
    // commit is still under way on the server, the save waits for it on the number's index and
    // then gives back the invoice it stored, or stores its own when it was rolled back.
    void unconfirmed_sale_saved_again_waits_for_its_first_commit_data() {
        QTest::addColumn<bool>("first_commits");
        QTest::newRow("the first commit stores it") << true;
        QTest::newRow("the first commit is rolled back") << false;
    }

    void unconfirmed_sale_saved_again_waits_for_its_first_commit() {
        QFETCH(bool, first_commits);
        Shop f;
        if (f.env.engine() != store::Engine::Postgres)
            QSKIP("a file's commit is never left unanswered");
        const QString number = QStringLiteral("INV-2-14040801-153045");
        OtherTill first(f.env);
        QSqlDatabase first_db = first.db();
        QVERIFY(first_db.transaction());
        const qint64 first_id = store::insert_returning_id(
            first_db,
            "INSERT INTO invoices (invoice_number, customer_name, total_amount, created_by) "
            "VALUES (?, 'علی', 80000, ?)",
            {number, f.env.admin_id()});

        const QList<InvoiceLine> lines{{f.cake, "کیک", 1, 80000, 80000}};
        std::optional<sales::StoredInvoice> stored;
        QString failure_text;
        QThread* again = QThread::create([&] {
            OtherTill till(f.env);
            try {
                stored =
                    sales::store_invoice(till.db(), f.env.session.current_user, f.env.clock, 2,
                                         "INV-", "علی", std::nullopt, lines, 80000, {}, number);
            } catch (const std::exception& failure) {
                failure_text = QString::fromUtf8(failure.what());
            }
        });
        again->start();
        OtherTill watcher(f.env);
        // The second save waits on the first's transaction, behind the number's index entry.
        QTRY_COMPARE(waiting_locks(watcher.db(), "transactionid"), qint64(1));
        QVERIFY(first_commits ? first_db.commit() : first_db.rollback());
        QVERIFY(again->wait(60000));
        delete again;
        QCOMPARE(failure_text, QString());
        QVERIFY(stored);
        QCOMPARE(stored->invoice_number, number);
        QCOMPARE(f.env.count("invoices"), qint64(1));
        if (first_commits) {
            QCOMPARE(stored->id, first_id);
            QCOMPARE(f.env.count("invoice_items"), qint64(0));
        } else {
            QVERIFY(stored->id != first_id);
            QCOMPARE(f.env.count("invoice_items"), qint64(1));
        }
    }

    // This till opens the editor; another till changes or deletes the invoice before it saves.
    void edit_changed_elsewhere_is_refused_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("customer renamed") << "rename";
        QTest::newRow("a line's quantity") << "quantity";
        QTest::newRow("saved there unchanged") << "resave";
        QTest::newRow("a line removed") << "remove line";
        QTest::newRow("deleted") << "delete";
    }
    void edit_changed_elsewhere_is_refused() {
        QFETCH(QString, change);
        Shop f;
        const qint64 id = f.sold_invoice(
            {{f.tea, "چای", 2, 12500.5, 25001.0}, {f.cake, "کیک", 1, 80000.0, 80000.0}});
        auto opened = f.records().read_for_edit(id);
        opened.lines.append({{f.coffee, "قهوه", 1, 60000.0, 60000.0}, std::nullopt, false});
        {
            const OtherTill other(f.env);
            if (change == "rename") {
                other.run("UPDATE invoices SET customer_name = 'حسن' WHERE id = ?", {id});
            } else if (change == "quantity") {
                other.run(
                    "UPDATE invoice_items SET quantity = 3 WHERE invoice_id = ? "
                    "AND product_id = ?",
                    {id, f.tea});
            } else if (change == "resave") {
                const InvoiceRecords there(other.db(), f.env.session);
                const auto read = there.read_for_edit(id);
                QVERIFY(std::holds_alternative<SavedEdit>(there.save_edited_invoice(
                    id, read.loaded, read.customer_name, read.customer_phone, read.lines)));
            } else if (change == "remove line") {
                other.run("DELETE FROM invoice_items WHERE invoice_id = ? AND product_id = ?",
                          {id, f.cake});
            } else {
                other.run("DELETE FROM invoice_items WHERE invoice_id = ?", {id});
                other.run("DELETE FROM invoices WHERE id = ?", {id});
            }
        }
        const QStringList before = f.stored_rows();
        const auto outcome =
            f.records().save_edited_invoice(id, opened.loaded, "مریم", "0935", opened.lines);
        QVERIFY(std::holds_alternative<QString>(outcome));
        QCOMPARE(std::get<QString>(outcome),
                 QStringLiteral("این فاکتور در صندوق دیگری تغییر کرده است؛ "
                                "آن را دوباره باز کنید"));
        // The other till's invoice stands as it left it.
        QCOMPARE(f.stored_rows(), before);
        if (change == "delete") {
            QCOMPARE(f.env.count("invoices"), qint64(0));
            QCOMPARE(f.env.count("invoice_items"), qint64(0));
            return;
        }
        // Opened again, the edit goes through on what the other till saved.
        const auto reopened = f.records().read_for_edit(id);
        QVERIFY(std::holds_alternative<SavedEdit>(
            f.records().save_edited_invoice(id, reopened.loaded, "مریم", "0935", reopened.lines)));
        QCOMPARE(f.env.value("SELECT customer_name FROM invoices WHERE id = ?", {id}).toString(),
                 QStringLiteral("مریم"));
    }

    // An edit opened and saved with nobody else in between is not refused.
    void edit_without_another_till_goes_through() {
        Shop f;
        const qint64 id = f.sold_invoice({{f.tea, "چای", 2, 12500.5, 25001.0}});
        const auto opened = f.records().read_for_edit(id);
        QList<EditedLine> lines = opened.lines;
        lines[0].line.quantity = 4;
        lines[0].line.total_price = 50002.0;
        const auto outcome = f.records().save_edited_invoice(id, opened.loaded, "", "", lines);
        QCOMPARE(std::get<SavedEdit>(outcome).total_amount, 50002.0);
        QCOMPARE(f.env.value("SELECT quantity FROM invoice_items WHERE invoice_id = ?", {id})
                     .toLongLong(),
                 qint64(4));
    }
};

QTEST_MAIN(TestConcurrentTills)
#include "tst_concurrent_tills.moc"
