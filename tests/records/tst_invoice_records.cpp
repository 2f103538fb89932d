// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice records rules: the list read in batches, the search, who may edit, and the
// rewriting of an edited invoice in one transaction.
#include "records/invoice_list_model.h"
#include "records/invoice_records.h"
#include "records_fixture.h"
#include "shift/sale_changes.h"
#include "store/database.h"
#include "store/sql.h"
#include "support/payment_rows.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace records_test;
using records::EditedLine;
using records::InvoiceRecords;
using records::SavedEdit;
using test_support::TestEnvironment;

namespace {

// Keeps the order of the batch, so a comparison with an expected list checks the sorting as well
// as which invoices came back.
QList<qint64> ids_of(const QList<records::ListedInvoice>& invoices) {
    QList<qint64> ids;
    for (const auto& invoice : invoices) ids << invoice.id;
    return ids;
}

// Every id the model lists once its background read has ended.
QList<qint64> listed_ids(records::InvoiceListModel& model) {
    // The wait runs the event loop, which lets the background result arrive. If the model is not
    // complete within the default timeout the list comes back empty, and the comparison with a
    // non-empty expected list fails instead of the test hanging.
    if (!QTest::qWaitFor([&] { return model.complete(); })) return {};
    QList<qint64> ids;
    // Completeness gives the number of rows, not their contents: a page that is not held yet is
    // read when row_texts asks for one of its rows. Walking all the rows therefore exercises the
    // paging too. Cell 0 holds the id as text.
    for (int row = 0; row < model.rowCount(); ++row) ids << model.row_texts(row)[0].toLongLong();
    return ids;
}

// The ids of the payment rows, in order.
QString payment_ids(TestEnvironment& env) {
    // The same question in two SQL dialects, answered as one comma-separated text. With no payment
    // rows the aggregate is NULL, which reads as an empty text, so a table that gains its first
    // row compares as different.
    return env
        .value(env.engine_says(
            "SELECT group_concat(id) FROM invoice_payments",
            "SELECT string_agg(CAST(id AS text), ',' ORDER BY id) FROM invoice_payments"))
        .toString();
}

// The ground each test starts from: a logged-in administrator, two ordinary users to own invoices,
// and two products. The prices are chosen for the sums below: two teas at 12500.5 make 25001, and
// one cake more makes 105001.
struct Invoices {
    Invoices() {
        env.log_in_admin();
        cashier = env.add_user("cashier", "pw");
        other = env.add_user("other", "pw");
        tea = env.add_product("چای", 12500.5, env.admin_id());
        cake = env.add_product("کیک", 80000, env.admin_id());
    }
    // Each call builds a new object over the same database and session. A read and the save that
    // follows it usually go through different objects, so what links them is the LoadedInvoice
    // handed from one to the other and the stored rows.
    InvoiceRecords records() { return InvoiceRecords(env.db, env.session); }

    TestEnvironment env;
    qint64 cashier = 0;
    qint64 other = 0;
    qint64 tea = 0;
    qint64 cake = 0;
};

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills a table first, and the
// test of that name then runs once for each row. Every run builds its own Invoices, so no rows or
// logins pass from one test to the next.
class TestInvoiceRecords : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The eight listed invoices fall into the pairs (c, b), (s4, s3), (s2, s1), (s0, a). Two of
    // the boundaries between pairs lie inside the group of equal times, where a batch that
    // continued by time alone would skip or repeat invoices.
    void batches_list_every_invoice_newest_first_across_equal_times() {
        Invoices f;
        const qint64 admin = f.env.admin_id();
        // Five invoices in one second straddle the batches of two; the later id comes first.
        const qint64 a = add_invoice(f.env, "INV-A", "x", "1", 1, admin, "2025-10-20 10:00:00");
        // Added before the five equal ones but dated a day after them, so it has a smaller id and
        // must still be listed above them. The time decides first, and the id only between equal
        // times.
        const qint64 b = add_invoice(f.env, "INV-B", "x", "1", 1, admin, "2025-10-22 10:00:00");
        QList<qint64> same;
        for (int i = 0; i < 5; ++i) {
            same << add_invoice(f.env, QStringLiteral("INV-S%1").arg(i), "x", "1", 1, admin,
                                "2025-10-21 10:00:00");
        }
        const qint64 c = add_invoice(f.env, "INV-C", "x", "1", 1, admin, "2025-10-23 09:00:00");
        // A creator row that is gone: the invoice is not listed.
        add_invoice(f.env, "INV-GONE", "x", "1", 1, 999, "2025-10-23 11:00:00");
        const QList<qint64> expected{c, b, same[4], same[3], same[2], same[1], same[0], a};

        // The last argument makes the page two rows, small enough for eight invoices to need
        // several reads.
        records::InvoiceListModel model(f.records(), nullptr, 2);
        model.show_all();
        // The first page is there at once; the rest comes with the count.
        QCOMPARE(model.rowCount(), 2);
        // Has to be checked before listed_ids, which waits until the model is complete.
        QVERIFY(!model.complete());
        QCOMPARE(listed_ids(model), expected);
        // The count has to leave out the same invoices as the pages do. Were the invoice with the
        // missing creator counted, the model would claim nine rows and have nothing to show in the
        // last.
        QCOMPARE(model.rowCount(), expected.size());

        // One batch larger than the list ends it at once.
        QCOMPARE(ids_of(f.records().read_batch(std::nullopt, std::nullopt, 100)), expected);
        // The text occurs in all nine numbers, INV-GONE included. The search must still give the
        // same eight ids in the same order, and the model that held the full list is reused for
        // it.
        model.show_search(QStringLiteral("INV-"));
        QCOMPARE(listed_ids(model), expected);
    }

    // With pages of two, the five rows lie in pages 0-1, 2-3 and 4. The dates rise with i, so
    // ids[4] is the newest and stands in row 0, while row 3 belongs to a page that nothing has
    // asked for before the table is moved.
    void failed_page_leaves_the_rows_read() {
        Invoices f;
        QList<qint64> ids;
        for (int i = 0; i < 5; ++i) {
            ids << add_invoice(f.env, QStringLiteral("INV-%1").arg(i), "x", "1", 1,
                               f.env.admin_id(), QStringLiteral("2025-10-2%1 10:00:00").arg(i));
        }
        records::InvoiceListModel model(f.records(), nullptr, 2);
        model.show_all();
        QTRY_VERIFY(model.complete());
        QCOMPARE(model.rowCount(), 5);
        // Renaming the table makes each later read of invoices fail, while the page already held
        // stays in memory.
        f.env.sql("ALTER TABLE invoices RENAME TO invoices_moved");
        // The first page is held; a page not yet read shows empty cells instead of wrong ones.
        QCOMPARE(model.row_texts(0)[0], QString::number(ids[4]));
        QCOMPARE(model.row_texts(3)[0], QString());
        QCOMPARE(model.index(3, 1).data().toString(), QString());
        // A list that cannot be read at all is left empty and says why.
        QVERIFY_THROWS_EXCEPTION(store::SqlError, model.show_all());
        // The five rows counted earlier must go even though show_all left by an exception;
        // otherwise a view would keep asking for rows of a list that was not read.
        QCOMPARE(model.rowCount(), 0);
    }

    void search_matches_by_like_with_the_text_bound_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("numbers");
        // In the order the batch returns them, newest first, since the found numbers are compared
        // as a list.
        const QStringList all{"QINV-3", "INV-2", "INV-1"};
        QTest::newRow("inv, any case") << "inv" << all;
        // The search text is not escaped for LIKE, so an underscore stands for one character and a
        // percent sign for any run of them. Each matches every invoice here, because each has a
        // number that is not empty.
        QTest::newRow("underscore") << "_" << all;
        QTest::newRow("percent") << "%" << all;
        QTest::newRow("quick only") << "QINV" << QStringList{"QINV-3"};
        // The two forms of the letter are different code points and are not folded together: one
        // occurs in the customer name of INV-2, the other in that of INV-1, and each search finds
        // its own alone.
        QTest::newRow("Persian letter, exactly") << "ك" << QStringList{"INV-2"};
        QTest::newRow("Persian letter, other form") << "ک" << QStringList{"INV-1"};
        // Two blanks are searched for as they are, not trimmed away. INV-1 is the one match
        // because its customer name has two blanks side by side; trimming would turn this into an
        // empty search.
        QTest::newRow("blanks") << "  " << QStringList{"INV-1"};
        QTest::newRow("phone digits") << "0912" << QStringList{"INV-2"};
        // As a bound value the text is looked for literally and no field contains it. Pasted into
        // the statement, its quote would end the string and the condition after it would match
        // every row.
        QTest::newRow("quote") << "' OR 1=1 --" << QStringList{};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void search_matches_by_like_with_the_text_bound() {
        QFETCH(QString, search);
        QFETCH(QStringList, numbers);
        Invoices f;
        const qint64 admin = f.env.admin_id();
        add_invoice(f.env, "INV-1", "کیک  و چای", "", 1, admin, "2025-10-21 10:00:00");
        add_invoice(f.env, "INV-2", "كاظم", "09121234567", 1, admin, "2025-10-22 10:00:00");
        // The phone is NULL here, not empty. A LIKE on NULL is not true, yet the invoice must
        // still be found by its number, as the "inv" row of the table expects.
        add_invoice(f.env, "QINV-3", "مشتری عمومی", QVariant(), 1, admin, "2025-10-23 10:00:00");
        QStringList found;
        for (const auto& invoice : f.records().read_batch(search, std::nullopt, 100))
            found << invoice.invoice_number;
        QCOMPARE(found, numbers);
        QCOMPARE(f.env.count("invoices"), 3);
    }

    void ownership_decides_who_edits_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("own_invoice");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("cashier, own") << "cashier" << true << true;
        QTest::newRow("cashier, another's") << "cashier" << false << false;
        QTest::newRow("admin, another's") << "admin" << false << true;
    }
    // Checks the right to edit twice: as the question asked before an editor opens, and inside the
    // save. A refused save must leave both the header and the single tea line unchanged.
    void ownership_decides_who_edits() {
        QFETCH(QString, user);
        QFETCH(bool, own_invoice);
        QFETCH(bool, allowed);
        Invoices f;
        // Replaces the administrator logged in by the fixture, so the creator of an own invoice is
        // taken from the session after this line.
        f.env.log_in(user);
        const qint64 creator = own_invoice ? f.env.session.current_user->id : f.other;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 25001.0, creator,
                                      "2025-10-21 10:00:00", {{f.tea, 2, 12500.5, 25001.0}});
        const QString before = stored_header(f.env, id);
        QCOMPARE(f.records().edit_refusal(id).isEmpty(), allowed);

        // The save refuses by itself, whoever calls it.
        const records::LoadedInvoice loaded = f.records().read_for_edit(id).loaded;
        // An empty list of lines is refused before ownership is looked at: the message is the same
        // in all three cases, even for the cashier on another user's invoice. Nothing is written,
        // so the same loaded state serves the next save.
        const auto outcome = f.records().save_edited_invoice(id, loaded, "حسن", "", {});
        QCOMPARE(std::get<QString>(outcome), QStringLiteral("فاکتور خالی است"));
        const auto saved = f.records().save_edited_invoice(
            id, loaded, "حسن", "", {{{f.cake, "کیک", 1, 80000.0, 80000.0}, std::nullopt, false}});
        if (allowed) {
            // std::get throws when the outcome holds the other alternative, so reading the result
            // also checks that the save was accepted. The total is now 80000 instead of 25001
            // because the given lines replace the stored ones rather than adding to them.
            QCOMPARE(std::get<SavedEdit>(saved).total_amount, 80000.0);
            QVERIFY(stored_header(f.env, id).startsWith("حسن|"));
        } else {
            QCOMPARE(std::get<QString>(saved),
                     QStringLiteral("شما فقط می‌توانید فاکتورهای خود "
                                    "را ویرایش کنید"));
            QCOMPARE(stored_header(f.env, id), before);
            QCOMPARE(stored_lines(f.env, id).size(), 1);
        }
    }

    // Another copy of the program on the same file deletes the administrator, or takes the
    // right away, while this one is still logged in: the session's word no longer counts.
    void an_administrator_changed_elsewhere_edits_nothing_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("account deleted") << "DELETE FROM users WHERE id = ?";
        QTest::newRow("right taken away") << "UPDATE users SET is_admin = 0 WHERE id = ?";
    }
    void an_administrator_changed_elsewhere_edits_nothing() {
        QFETCH(QString, change);
        Invoices f;
        // A second administrator, so that the change made elsewhere strikes the account that is
        // logged in and leaves the fixture's own one alone.
        const qint64 boss = f.env.add_user("boss", "pw", true);
        f.env.log_in("boss");
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 25001.0, f.other,
                                      "2025-10-21 10:00:00", {{f.tea, 2, 12500.5, 25001.0}});
        // Shows that the right was there before the change. The invoice belongs to another user,
        // so being an administrator is the sole ground for it.
        QVERIFY(f.records().edit_refusal(id).isEmpty());
        const records::LoadedInvoice loaded = f.records().read_for_edit(id).loaded;
        {
            // The block ends the life of this connection object before removeDatabase is called.
            // Qt expects no QSqlDatabase or query on a connection to be left when it is removed,
            // and warns otherwise.
            const QSqlDatabase elsewhere =
                f.env.open_another_connection(QStringLiteral("elsewhere"));
            store::run_query(elsewhere, change, {boss});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
        // The session in memory still says administrator, so the refusals below can come only from
        // asking the database again, both in edit_refusal and in the save.
        QVERIFY(f.env.session.current_user->admin());

        const QString refusal = QStringLiteral(
            "شما فقط می‌توانید فاکتورهای خود را ویرایش "
            "کنید");
        const QString before = stored_header(f.env, id);
        QCOMPARE(f.records().edit_refusal(id), refusal);
        const auto saved = f.records().save_edited_invoice(
            id, loaded, "حسن", "", {{{f.cake, "کیک", 1, 80000.0, 80000.0}, std::nullopt, false}});
        QCOMPARE(std::get<QString>(saved), refusal);
        QCOMPARE(stored_header(f.env, id), before);
        QCOMPARE(stored_lines(f.env, id).size(), 1);
    }

    // The header is stored with a total of 1.0 although its lines add up to 25001 + 80000 =
    // 105001. The total read back at the end can therefore come only from adding the lines up, not
    // from keeping the old figure.
    void unchanged_save_rewrites_the_same_values_under_new_ids() {
        Invoices f;
        // A quick invoice: no phone stored.
        const qint64 id = add_invoice(
            f.env, "QINV-1", "مشتری عمومی", QVariant(), 1.0, f.env.admin_id(),
            "2025-10-21 10:00:00", {{f.tea, 2, 12500.5, 25001.0}, {f.cake, 1, 80000.0, 80000.0}});
        const QStringList lines_before = stored_lines(f.env, id);
        const QList<qint64> ids_before = line_ids(f.env, id);
        const records::EditableInvoice invoice = f.records().read_for_edit(id);
        // A NULL phone reaches the editor as an empty text, and it is this empty text that the
        // save writes back.
        QCOMPARE(invoice.customer_phone, QString());
        QCOMPARE(invoice.lines.size(), 2);
        QCOMPARE(invoice.lines[0].item_id, ids_before[0]);
        QCOMPARE(invoice.lines[0].line.unit_price, 12500.5);

        const auto outcome = f.records().save_edited_invoice(
            id, invoice.loaded, invoice.customer_name, invoice.customer_phone, invoice.lines);
        QCOMPARE(std::get<SavedEdit>(outcome).customer_name, QStringLiteral("مشتری عمومی"));
        QCOMPARE(stored_lines(f.env, id), lines_before);
        // The fields are product, quantity, unit price, line total and the storage types of the
        // two prices. Spelling one line out guards against both reads being wrong in the same way,
        // and shows that the whole number 25001 is still stored as a real.
        QCOMPARE(lines_before[0], QStringLiteral("%1|2|12500.5|25001|real|real").arg(f.tea));
        const QList<qint64> ids_after = line_ids(f.env, id);
        QCOMPARE(ids_after.size(), 2);
        // The lines are written as new rows, and the first new id lies beyond the last old one, so
        // no old line id is used again. Code that holds an item_id from before a save must read
        // the invoice again.
        QVERIFY(ids_after[0] > ids_before[1]);
        // Number, creator and time stay; the phone becomes an empty text; the total is the
        // lines' sum.
        QCOMPARE(stored_header(f.env, id),
                 QStringLiteral("مشتری عمومی||text|105001|%1|2025-10-21 10:00:00|QINV-1")
                     .arg(f.env.admin_id()));
    }

    void empty_name_stores_the_default() {
        Invoices f;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 80000, f.env.admin_id(),
                                      "2025-10-21 10:00:00", {{f.cake, 1, 80000.0, 80000.0}});
        const auto invoice = f.records().read_for_edit(id);
        const auto outcome =
            f.records().save_edited_invoice(id, invoice.loaded, "", "0912", invoice.lines);
        // The default is both reported and stored, so what the caller shows agrees with the row.
        QCOMPARE(std::get<SavedEdit>(outcome).customer_name, QStringLiteral("مشتری ناشناس"));
        QVERIFY(stored_header(f.env, id).startsWith("مشتری ناشناس|0912|text|80000|"));
    }

    void failing_insert_leaves_the_invoice_as_it_was() {
        Invoices f;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 25001.0, f.env.admin_id(),
                                      "2025-10-21 10:00:00", {{f.tea, 2, 12500.5, 25001.0}});
        const QString header = stored_header(f.env, id);
        const QStringList lines = stored_lines(f.env, id);
        const QList<qint64> ids = line_ids(f.env, id);
        test_support::refuse_rows(f.env.db, "refuse", "invoice_items", "INSERT", "disk full");
        auto invoice = f.records().read_for_edit(id);
        // A line the user has added: no item id, because no stored row stands behind it, and the
        // product is not missing. The save has to insert it, which the refusal set up above
        // prevents.
        invoice.lines.append({{f.cake, "کیک", 1, 80000.0, 80000.0}, std::nullopt, false});
        try {
            f.records().save_edited_invoice(id, invoice.loaded, "حسن", "", invoice.lines);
            // QFAIL leaves the test, so a save that wrongly succeeds is not mistaken for a
            // rollback by the checks that follow the catch.
            QFAIL("the save went through");
        } catch (const store::SqlError& failure) {
            QCOMPARE(failure.text(), QStringLiteral("disk full"));
        }
        QCOMPARE(stored_header(f.env, id), header);
        QCOMPARE(stored_lines(f.env, id), lines);
        // Equal values would not be enough: lines deleted and written again would carry new ids.
        // The same ids mean that the transaction was rolled back and the old rows themselves
        // remain.
        QCOMPARE(line_ids(f.env, id), ids);
    }

    void line_of_a_deleted_product_is_kept_on_save() {
        Invoices f;
        const qint64 gone = f.env.add_product("قهوه", 50000, f.env.admin_id());
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 130000, f.env.admin_id(),
                                      "2025-10-21 10:00:00",
                                      {{gone, 1, 50000.0, 50000.0}, {f.cake, 1, 80000.0, 80000.0}});
        // The invoice line stays behind with its product_id, quantity and prices; what is lost is
        // the product row that gave it a name.
        f.env.sql("DELETE FROM products WHERE id = ?", {gone});

        // The details read every line, as the editor does, under the same placeholder name.
        const auto details = f.records().read_detail_lines(id);
        // Two lines, not one: a read that dropped lines without a product would show an invoice
        // whose lines no longer add up to its total.
        QCOMPARE(details.size(), 2);
        QCOMPARE(details[0].product_name, QStringLiteral("(محصول حذف شده)"));
        QCOMPARE(details[0].product_id, gone);
        QCOMPARE(details[0].total_price, 50000.0);
        QCOMPARE(details[1].product_name, QStringLiteral("کیک"));
        const auto invoice = f.records().read_for_edit(id);
        QCOMPARE(invoice.lines.size(), 2);
        QCOMPARE(invoice.lines[0].line.product_name, QStringLiteral("(محصول حذف شده)"));
        QVERIFY(invoice.lines[0].product_missing);
        QCOMPARE(invoice.lines[0].line.product_id, gone);

        // The save takes a product_id that no product has and keeps the line's own price. The
        // total remains 50000 + 80000 = 130000, so editing something else does not make the
        // invoice cheaper.
        const auto outcome =
            f.records().save_edited_invoice(id, invoice.loaded, "علی", "0912", invoice.lines);
        QCOMPARE(std::get<SavedEdit>(outcome).total_amount, 130000.0);
        QCOMPARE(stored_lines(f.env, id),
                 (QStringList{QStringLiteral("%1|1|50000|50000|real|real").arg(gone),
                              QStringLiteral("%1|1|80000|80000|real|real").arg(f.cake)}));
    }

    void overflowing_total_is_refused_with_nothing_written() {
        Invoices f;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 1e308, f.env.admin_id(),
                                      "2025-10-21 10:00:00", {{f.cake, 1, 1e308, 1e308}});
        const QStringList lines = stored_lines(f.env, id);
        auto invoice = f.records().read_for_edit(id);
        // Each line is finite by itself, but 1e308 + 1e308 is past the largest double, about
        // 1.8e308, and becomes infinity. The check therefore has to look at the sum and not just
        // at the separate lines.
        invoice.lines.append(invoice.lines.first());
        const auto outcome =
            f.records().save_edited_invoice(id, invoice.loaded, "حسن", "", invoice.lines);
        QCOMPARE(std::get<QString>(outcome), QStringLiteral("مبلغ خیلی بزرگ است"));
        QCOMPARE(stored_lines(f.env, id), lines);
        QVERIFY(stored_header(f.env, id).startsWith("علی|"));
    }

    // Another till deleted the invoice after this one opened it, or before.
    void save_of_a_vanished_invoice_writes_no_lines() {
        Invoices f;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 80000, f.env.admin_id(),
                                      "2025-10-21 10:00:00", {{f.cake, 1, 80000.0, 80000.0}});
        // Read while the invoice still exists, as an editor left open on this till would hold it.
        const records::LoadedInvoice loaded = f.records().read_for_edit(id).loaded;
        f.env.sql("DELETE FROM invoice_items WHERE invoice_id = ?", {id});
        f.env.sql("DELETE FROM invoices WHERE id = ?", {id});
        const QList<EditedLine> lines{{{f.cake, "کیک", 1, 80000.0, 80000.0}, std::nullopt, false}};
        // The second id never had an invoice. read_for_edit does not throw for it, and what it
        // returns as loaded must lead the save to the same answer as an invoice deleted after
        // opening.
        for (const qint64 gone : {id, qint64(4242)}) {
            const records::LoadedInvoice opened =
                gone == id ? loaded : f.records().read_for_edit(gone).loaded;
            const auto outcome = f.records().save_edited_invoice(gone, opened, "x", "", lines);
            QCOMPARE(std::get<QString>(outcome), records::kChangedElsewhere);
        }
        // Lines inserted before the header was found missing would be left here without an
        // invoice.
        QCOMPARE(f.env.count("invoice_items"), 0);
        QCOMPARE(f.env.count("invoices"), 0);
    }

    // An edit that changes the total rewrites the payments to add up to it, in the same
    // transaction; a row whose method stays keeps its id. The old rows are "method amount" each;
    // the new total is 25001 plus a cake's 80000.
    void changed_total_keeps_the_payments_in_step_data() {
        QTest::addColumn<QStringList>("old_rows");
        QTest::addColumn<int>("choice");  // -1: the editor's default, the old methods
        QTest::addColumn<double>("card");
        QTest::addColumn<QStringList>("new_rows");
        QTest::addColumn<bool>("same_ids");
        // The new rows read "method amount received", with a dash where no received cash is
        // stored.
        QTest::newRow("cash stays cash")
            << QStringList{"cash 25001"} << -1 << 0.0 << QStringList{"cash 105001 -"} << true;
        QTest::newRow("card stays card")
            << QStringList{"card 25001"} << -1 << 0.0 << QStringList{"card 105001 -"} << true;
        // The card part is held and the cash takes up the difference: 105001 - 20000 = 85001.
        QTest::newRow("split keeps its card part")
            << QStringList{"cash 5001", "card 20000"} << -1 << 0.0
            << QStringList{"cash 85001 -", "card 20000 -"} << true;
        QTest::newRow("an invoice from before payments gains its row")
            << QStringList{} << -1 << 0.0 << QStringList{"cash 105001 -"} << false;
        QTest::newRow("paid again by card")
            << QStringList{"cash 25001"} << int(sales::PaymentChoice::Card) << 0.0
            << QStringList{"card 105001 -"} << false;
        // The new card part is 100000 and cash pays the other 5001. The ids are compared as one
        // list, which grows from one id to two, so it differs even if the card row keeps its own.
        QTest::newRow("split anew")
            << QStringList{"card 25001"} << int(sales::PaymentChoice::Split) << 100000.0
            << QStringList{"card 100000 -", "cash 5001 -"} << false;
    }
    void changed_total_keeps_the_payments_in_step() {
        QFETCH(QStringList, old_rows);
        QFETCH(int, choice);
        QFETCH(double, card);
        QFETCH(QStringList, new_rows);
        QFETCH(bool, same_ids);
        Invoices f;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 25001.0, f.env.admin_id(),
                                      "2025-10-21 10:00:00", {{f.tea, 2, 12500.5, 25001.0}});
        for (const QString& row : old_rows) {
            f.env.sql(
                "INSERT INTO invoice_payments (invoice_id, till, method, amount) "
                "VALUES (?, 0, ?, ?)",
                {id, row.section(' ', 0, 0), row.section(' ', 1).toDouble()});
        }
        const QString old_ids = payment_ids(f.env);
        auto invoice = f.records().read_for_edit(id);
        invoice.lines.append({{f.cake, "کیک", 1, 80000.0, 80000.0}, std::nullopt, false});
        // Left empty when choice is -1, which makes the save work from the stored methods. The
        // card amount matters for the split alone; the other choices are given zero.
        std::optional<sales::Payment> payment;
        if (choice >= 0) payment = sales::Payment{sales::PaymentChoice(choice), card, {}};
        const auto outcome =
            f.records().save_edited_invoice(id, invoice.loaded, "علی", "0912", invoice.lines,
                                            payment);
        QVERIFY(std::holds_alternative<SavedEdit>(outcome));
        QCOMPARE(test_support::stored_payment_rows(f.env), new_rows);
        // Compares two yes-or-no answers, since some cases require the ids to change. Only one
        // invoice exists, so the ids of the whole table are the ids of its payments.
        QCOMPARE(payment_ids(f.env) == old_ids, same_ids);
        QVERIFY(store::read_invoice_payments(f.env.db, id, 105001.0).recorded);
    }

    // Only a new total asks for the payment again: an edit of the name or of lines that add up
    // to the same total leaves the rows, the cash received among them, as they were.
    void same_total_leaves_the_payments() {
        Invoices f;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 25001.0, f.env.admin_id(),
                                      "2025-10-21 10:00:00", {{f.tea, 2, 12500.5, 25001.0}});
        f.env.sql(
            "INSERT INTO invoice_payments (invoice_id, till, method, amount, received) "
            "VALUES (?, 0, 'cash', 25001, 30000)",
            {id});
        const auto invoice = f.records().read_for_edit(id);
        QCOMPARE(invoice.total_amount, 25001.0);
        QCOMPARE(invoice.payment.choice, sales::PaymentChoice::Cash);
        // The card payment passed here would turn the cash row into a card row if it were used.
        // The lines still add up to 25001, so it is set aside, and the 30000 received is not lost
        // to a change of name.
        const auto outcome =
            f.records().save_edited_invoice(id, invoice.loaded, "حسن", "", invoice.lines,
                                            sales::Payment{sales::PaymentChoice::Card, 0, {}});
        QVERIFY(std::holds_alternative<SavedEdit>(outcome));
        QCOMPARE(test_support::stored_payment_rows(f.env), QStringList{"cash 25001 30000"});
    }

    // A new total the old split cannot pay (its card part is now the whole of it) is refused,
    // and so is a failure writing the payments: either way the invoice stays as it was.
    void payments_that_cannot_follow_leave_the_invoice_as_it_was() {
        Invoices f;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 105001.0, f.env.admin_id(),
                                      "2025-10-21 10:00:00",
                                      {{f.tea, 2, 12500.5, 25001.0}, {f.cake, 1, 80000, 80000}});
        f.env.sql(
            "INSERT INTO invoice_payments (invoice_id, till, method, amount) VALUES "
            "(?, 0, 'cash', 5001), (?, 0, 'card', 100000)",
            {id, id});
        const QStringList lines = stored_lines(f.env, id);
        const QString header = stored_header(f.env, id);
        auto invoice = f.records().read_for_edit(id);
        QCOMPARE(invoice.payment.choice, sales::PaymentChoice::Split);
        QCOMPARE(invoice.payment.card_amount, 100000.0);
        invoice.lines.removeFirst();  // 80000 left, less than the card part
        // With no payment given, the save tries the stored split. A card part of 100000 against a
        // total of 80000 would need a negative cash part, so the answer is a refusal text rather
        // than an exception.
        const auto refused = f.records().save_edited_invoice(id, invoice.loaded, "حسن", "", invoice.lines);
        QCOMPARE(std::get<QString>(refused), sales::kCardAmountTooLarge);
        QCOMPARE(stored_lines(f.env, id), lines);
        QCOMPARE(stored_header(f.env, id), header);
        QCOMPARE(test_support::stored_payment_rows(f.env),
                 (QStringList{"cash 5001 -", "card 100000 -"}));

        // Paying all in cash keeps the cash row and raises it from 5001 to 80000, which is an
        // UPDATE and meets this refusal. Both old payment rows must still be there afterwards,
        // along with the tea line taken out of the edit.
        test_support::refuse_rows(f.env.db, "refuse_payment", "invoice_payments", "UPDATE",
                                  "payment refused");
        QVERIFY_THROWS_EXCEPTION(
            store::SqlError,
            f.records().save_edited_invoice(id, invoice.loaded, "حسن", "", invoice.lines,
                                            sales::Payment{sales::PaymentChoice::Cash, 0, {}}));
        QCOMPARE(stored_lines(f.env, id), lines);
        QCOMPARE(stored_header(f.env, id), header);
        QCOMPARE(test_support::stored_payment_rows(f.env),
                 (QStringList{"cash 5001 -", "card 100000 -"}));
    }

    void an_edit_leaves_its_change_row_with_the_invoice_before_and_after() {
        Invoices f;
        // Set before the save, because the change row records the till of the session that made
        // the edit.
        f.env.session.till = 4;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", QVariant(), 25001.0, f.env.admin_id(),
                                      "2025-10-21 10:00:00", {{f.tea, 2, 12500.5, 25001.0}});
        auto invoice = f.records().read_for_edit(id);
        invoice.lines.append({{f.cake, "کیک", 1, 80000.0, 80000.0}, std::nullopt, false});
        QVERIFY(std::holds_alternative<SavedEdit>(
            f.records().save_edited_invoice(id, invoice.loaded, "حسن", "0912", invoice.lines)));
        QSqlQuery row = f.env.sql(
            "SELECT kind, till, username, user_id, before_json, after_json "
            "FROM invoice_changes WHERE invoice_id = ?",
            {id});
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("edit"));
        QCOMPARE(row.value(1).toInt(), 4);
        QCOMPARE(row.value(2).toString(), QStringLiteral("admin"));
        QCOMPARE(row.value(3).toLongLong(), f.env.admin_id());
        const QJsonObject before = QJsonDocument::fromJson(row.value(4).toByteArray()).object();
        const QJsonObject after = QJsonDocument::fromJson(row.value(5).toByteArray()).object();
        // QJsonObject gives its keys in sorted order, so these lists are alphabetical; a new key
        // in the change row has to be put in its sorted place here.
        const QStringList keys{"customer_name", "customer_phone", "lines", "total_amount"};
        QCOMPARE(before.keys(), keys);
        QCOMPARE(after.keys(), keys);
        QCOMPARE(before["customer_name"].toString(), QStringLiteral("علی"));
        // The key is present with a JSON null, which keeps a phone that was never stored apart
        // from an empty one. A missing key would be undefined, and isNull would be false for it.
        QVERIFY(before["customer_phone"].isNull());
        QCOMPARE(before["total_amount"].toDouble(), 25001.0);
        QCOMPARE(after["customer_phone"].toString(), QStringLiteral("0912"));
        QCOMPARE(after["total_amount"].toDouble(), 105001.0);
        const QJsonArray lines = after["lines"].toArray();
        QCOMPARE(lines.size(), 2);
        const QJsonObject first = lines[0].toObject();
        QCOMPARE(first.keys(),
                 (QStringList{"name", "product_id", "quantity", "total_price", "unit_price"}));
        QCOMPARE(first["name"].toString(), QStringLiteral("چای"));
        QCOMPARE(first["product_id"].toInteger(), f.tea);
        QCOMPARE(first["quantity"].toInteger(), 2);
        QCOMPARE(first["unit_price"].toDouble(), 12500.5);
        QVERIFY(!row.next());
        QCOMPARE(shift::read_invoice_changes(f.env.db, id).size(), 1);
    }

    void a_failed_edit_leaves_no_change_row() {
        Invoices f;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 25001.0, f.env.admin_id(),
                                      "2025-10-21 10:00:00", {{f.tea, 2, 12500.5, 25001.0}});
        // The change row is written last: a failure there rolls the edit back as well.
        auto invoice = f.records().read_for_edit(id);
        QVERIFY(std::holds_alternative<SavedEdit>(
            f.records().save_edited_invoice(id, invoice.loaded, "حسن", "", invoice.lines)));
        const QString header = stored_header(f.env, id);
        // Reads the invoice again because the first edit changed it. The second save should start
        // from the present state and get as far as the change row, rather than being turned down
        // for starting from an old one.
        invoice = f.records().read_for_edit(id);
        test_support::refuse_rows(f.env.db, "refuse", "invoice_changes", "INSERT", "disk full");
        QVERIFY_THROWS_EXCEPTION(
            store::SqlError,
            f.records().save_edited_invoice(id, invoice.loaded, "رضا", "", invoice.lines));
        QCOMPARE(stored_header(f.env, id), header);
        // The one row left belongs to the first, successful edit.
        QCOMPARE(f.env.count("invoice_changes"), 1);
    }

    void a_refunded_invoice_is_not_edited() {
        Invoices f;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 25001.0, f.env.admin_id(),
                                      "2025-10-21 10:00:00", {{f.tea, 2, 12500.5, 25001.0}});
        // No value means the refund was accepted; the row it writes is the one counted at the end.
        QCOMPARE(shift::refund_invoice(f.env.db, f.env.session.current_user, 0, id, "خراب بود"),
                 std::nullopt);
        const QString header = stored_header(f.env, id);
        // A refunded invoice can still be opened for reading. The save is what refuses, and it
        // does so even for an administrator, who could otherwise edit any invoice.
        const auto opened = f.records().read_for_edit(id);
        const auto outcome =
            f.records().save_edited_invoice(id, opened.loaded, "حسن", "", opened.lines);
        QCOMPARE(std::get<QString>(outcome), shift::kRefundedNotEditable);
        QCOMPARE(stored_header(f.env, id), header);
        QCOMPARE(f.env.count("invoice_changes"), 1);
    }

    // The program changes a stored sale in one place only, the editor's save, whose change row
    // the tests above show; a refund writes its row and leaves the invoice as it is. A new
    // statement that rewrites or deletes a stored invoice or its lines anywhere else fails here
    // until it writes its change row and is named below.
    void every_path_that_changes_an_invoice_leaves_a_change_row() {
        // The word boundary after the table name keeps other tables out: in invoice_payments an
        // underscore follows "invoice", which is no boundary, so a statement on the payments does
        // not count. The whole text of a file is matched, comments included.
        const QRegularExpression change(
            QStringLiteral(R"((UPDATE\s+invoices?\b|UPDATE\s+invoice_items\b|)"
                           R"(DELETE\s+FROM\s+invoices?\b|DELETE\s+FROM\s+invoice_items\b))"),
            QRegularExpression::CaseInsensitiveOption);
        const QStringList with_change_rows{QStringLiteral("records/invoice_records.cpp")};
        QStringList found;
        QDirIterator files(QStringLiteral(CAFE_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The path is cut down to what follows src/, the form in which with_change_rows names
            // its files.
            if (change.match(QString::fromUtf8(file.readAll())).hasMatch())
                found << path.mid(QStringLiteral(CAFE_SOURCE_DIR "/src/").size());
        }
        // Without this, a wrong source directory or a pattern that matches nothing would leave the
        // loop below with nothing to check, and the test would pass.
        QVERIFY(!found.isEmpty());
        for (const QString& path : found)
            QVERIFY2(with_change_rows.contains(path), qPrintable(path));

        Invoices f;
        const qint64 id = add_invoice(f.env, "INV-1", "علی", "0912", 25001.0, f.env.admin_id(),
                                      "2025-10-21 10:00:00", {{f.tea, 2, 12500.5, 25001.0}});
        const auto opened = f.records().read_for_edit(id);
        QVERIFY(std::holds_alternative<SavedEdit>(
            f.records().save_edited_invoice(id, opened.loaded, "حسن", "", opened.lines)));
        // The refund has to come after the edit, since a refunded invoice can no longer be edited.
        // The changes are read back oldest first, so the edit stands at index 0 and the refund at
        // 1.
        QCOMPARE(shift::refund_invoice(f.env.db, f.env.session.current_user, 0, id, "اشتباه"),
                 std::nullopt);
        const QList<shift::RecordedChange> changes = shift::read_invoice_changes(f.env.db, id);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[0].kind, shift::kEditKind);
        QCOMPARE(changes[1].kind, shift::kRefundKind);
    }
};

// Supplies main and runs the slots of the class. The .moc file included after it holds the
// meta-object code, which a Q_OBJECT class defined in a .cpp file needs in order to link.
QTEST_MAIN(TestInvoiceRecords)
#include "tst_invoice_records.moc"
