// SPDX-License-Identifier: GPL-3.0-or-later
// The close of the day: a shift's figures, the numbered immutable close, refunds and the edits
// that reach a closed shift, and an older file without the drawer's tables.
#include "shift/day_close.h"
#include "shift/sale_changes.h"
#include "shift/shift_fixture.h"
#include "shift/shift_tables.h"
#include "store/added_tables.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "support/test_environment.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using shift_test::sell;

namespace {
// Tells whether the tests run against the PostgreSQL server, for the test whose trigger is written
// in SQLite's own syntax.
bool env_engine_is_server() { return test_support::test_engine() == store::Engine::Postgres; }
}  // namespace
using test_support::TestEnvironment;

namespace {

// Rewrites the invoice's total and its payment rows as an editor does (the rows written anew,
// or their amounts changed in place), with its change row.
void edit_invoice(TestEnvironment& env, qint64 invoice_id, double cash, double card,
                  bool in_place) {
    // The snapshot has to be taken before the first UPDATE: record_edit at the end is handed this
    // earlier state, and a later snapshot would leave no difference to record.
    const shift::InvoiceSnapshot before = shift::take_snapshot(env.db, invoice_id);
    env.sql(QStringLiteral("UPDATE invoices SET total_amount = ? WHERE id = ?"),
            {cash + card, invoice_id});
    if (in_place) {
        // The row with the smallest id becomes the cash part and the later ones the card part. The
        // invoice therefore needs exactly two payment rows, as a sale with both cash and card has.
        env.sql(QStringLiteral("UPDATE invoice_payments SET method = 'cash', amount = ? "
                               "WHERE id = (SELECT MIN(id) FROM invoice_payments "
                               "WHERE invoice_id = ?)"),
                {cash, invoice_id});
        env.sql(QStringLiteral("UPDATE invoice_payments SET method = 'card', amount = ? "
                               "WHERE invoice_id = ? AND id > (SELECT MIN(id) FROM "
                               "invoice_payments WHERE invoice_id = ?)"),
                {card, invoice_id, invoice_id});
    } else {
        env.sql(QStringLiteral("DELETE FROM invoice_payments WHERE invoice_id = ?"), {invoice_id});
        for (const auto& [method, amount] :
             {std::pair{QStringLiteral("cash"), cash}, std::pair{QStringLiteral("card"), card}}) {
            // A zero amount writes no row, so "edit 1 120000 0" leaves the invoice with a single
            // cash payment.
            if (amount == 0) continue;
            env.sql(QStringLiteral("INSERT INTO invoice_payments (invoice_id, till, method, "
                                   "amount) VALUES (?, 0, ?, ?)"),
                    {invoice_id, method, amount});
        }
    }
    shift::record_edit(env.db, before, *env.session.current_user, 0);
}

// Closes the user's own till: `till` goes both into the input and into the argument for the till
// the user works at, so the rule about other tills does not come into play. A refusal is logged
// and an empty result returned, which callers notice by testing that the close's id is above zero.
shift::WrittenClose close_now(TestEnvironment& env, double counted, double taken_out,
                              int till = 0) {
    shift::CloseInput input;
    input.till = till;
    input.counted_cash = counted;
    input.taken_out = taken_out;
    auto outcome = shift::close_shift(env.db, env.session.current_user, till, env.clock, input);
    // The outcome holds either the refusal's text or the written close; get_if gives null when it
    // is not the text.
    if (const auto* refusal = std::get_if<QString>(&outcome)) {
        qWarning() << "refused:" << *refusal;
        return {};
    }
    return std::get<shift::WrittenClose>(outcome);
}

// The rows of the five tables as text, to show that they were left exactly as they were.
QByteArray five_tables_digest(TestEnvironment& env) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString table :
         {"users", "products", "invoices", "invoice_items", "cafe_settings"}) {
        // The order by id is needed for a repeatable digest, because SQL promises no row order
        // without it.
        QSqlQuery rows = env.sql(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
        while (rows.next()) {
            for (int c = 0; c < rows.record().count(); ++c) {
                hash.addData(rows.value(c).toString().toUtf8());
                // The separator keeps neighbouring values apart: without it "ab" followed by "c"
                // would hash the same as "a" followed by "bc". A NULL and an empty text still hash
                // alike, since both become an empty string.
                hash.addData(QByteArrayView("|"));
            }
        }
    }
    return hash.result();
}

}  // namespace

// Each test builds its own TestEnvironment, so invoice ids, close numbers and the open shift do
// not carry over from one test to the next.
class DayCloseTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shift_figures_data();
    void shift_figures();
    void nothing_since_the_previous_close_is_refused();
    void closes_in_one_second_are_numbered_apart();
    void numbers_continue_per_till_from_the_highest();
    void another_till_is_closed_by_administrators_only();
    void a_close_made_meanwhile_elsewhere_is_told();
    void typed_amounts_are_checked();
    void closes_and_changes_are_never_rewritten();
    void an_older_file_counts_its_sales_as_cash_and_keeps_its_tables();
    void refund_is_checked_and_written_once();
    void tables_join_a_payments_table_made_before();
};

// Each step: "sell CASH CARD", "unpaid TOTAL", "close COUNTED TAKEN", "refund N",
// "edit N CASH CARD" (payments written anew), "edit-in-place N CASH CARD", "tamper N TOTAL"
// (another program changes the total); N counts the sales from 1. The figures are those of
// the shift open after the last step.
void DayCloseTest::shift_figures_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("opening_float");
    QTest::addColumn<double>("cash_sales");
    QTest::addColumn<double>("card_sales");
    QTest::addColumn<double>("cash_refunds");
    QTest::addColumn<double>("card_refunds");
    QTest::addColumn<double>("expected_cash");
    QTest::addColumn<int>("counted_as_cash");

    // Cash is 100000 + 20000 and card is 45000 + 30000. The card amounts stay out of the expected
    // cash, which is the drawer's content alone.
    QTest::newRow("first shift, cash and card")
        << QStringList{"sell 100000 0", "sell 0 45000", "sell 20000 30000"} << 0.0 << 120000.0
        << 75000.0 << 0.0 << 0.0 << 120000.0 << 0;
    // The float is what was counted less what was taken out, 250000 - 180000 = 70000, although
    // only 50000 was expected at that close. With the later sale of 30000 the drawer should hold
    // 100000.
    QTest::newRow("float from the previous close")
        << QStringList{"sell 50000 0", "close 250000 180000", "sell 30000 0"} << 70000.0 << 30000.0
        << 0.0 << 0.0 << 0.0 << 100000.0 << 0;
    // Refunds are kept beside the sales and not subtracted from them: cash sales stay at 40000,
    // and only the expected cash falls, 40000 - 40000 = 0.
    QTest::newRow("refund in the same shift")
        << QStringList{"sell 40000 0", "sell 0 25000", "refund 1", "refund 2"} << 0.0 << 40000.0
        << 25000.0 << 40000.0 << 25000.0 << 0.0 << 0;
    // The numbering of sales runs on across a close, so both refunds reach sales of the closed
    // shift. The drawer should hold 15000 + 10000 - 15000 = 10000; the 60000 refunded to a card
    // does not touch it.
    QTest::newRow("refund of a closed shift's sale")
        << QStringList{"sell 0 60000", "sell 15000 0", "close 15000 0",
                       "sell 10000 0", "refund 1",     "refund 2"}
        << 15000.0 << 10000.0 << 0.0 << 15000.0 << 60000.0 << 10000.0 << 0;
    // The closed shift already counted 100000 of this sale, so only the 20000 added by the edit
    // joins the new 5000, giving 25000. The expected cash is the float of 100000 plus that.
    QTest::newRow("edit of a closed sale counts its difference")
        << QStringList{"sell 100000 0", "close 100000 0", "sell 5000 0", "edit 1 120000 0"}
        << 100000.0 << 25000.0 << 0.0 << 0.0 << 0.0 << 125000.0 << 0;
    // The edit takes 80000 out of cash and puts it on the card, so cash sales are 1000 - 80000 =
    // -79000. A negative figure is right here: with the float of 80000 the drawer should hold
    // 1000.
    QTest::newRow("edit of a closed sale from cash to card")
        << QStringList{"sell 80000 0", "close 80000 0", "sell 1000 0", "edit 1 0 80000"} << 80000.0
        << -79000.0 << 80000.0 << 0.0 << 0.0 << 1000.0 << 0;
    // Cash changes by 10000 - 30000 = -20000 and card by 40000 - 20000 = 20000. With the new sale
    // cash is -19000, and the expected cash is 30000 - 19000 = 11000. The result must not depend
    // on whether an editor rewrites the payment rows or updates them.
    QTest::newRow("edit in place of a closed sale, split")
        << QStringList{"sell 30000 20000", "close 30000 0", "sell 1000 0",
                       "edit-in-place 1 10000 40000"}
        << 30000.0 << -19000.0 << 20000.0 << 0.0 << 0.0 << 11000.0 << 0;
    // The sale is still in the open shift, so its present payments are the whole truth. Adding the
    // recorded difference as well would give -30000 cash and 70000 card.
    QTest::newRow("edit of an open sale changes only its payments")
        << QStringList{"sell 30000 0", "edit 1 0 35000"} << 0.0 << 0.0 << 35000.0 << 0.0 << 0.0
        << 0.0 << 0;
    // 12000 + 3000 have no payment rows and are counted as cash; counted_as_cash says how many
    // invoices that concerned, here 2.
    QTest::newRow("sales without payment rows count as cash")
        << QStringList{"unpaid 12000", "sell 0 8000", "unpaid 3000"} << 0.0 << 15000.0 << 8000.0
        << 0.0 << 0.0 << 15000.0 << 2;
    // The payments add up to 20000 and the total says 26000, so the whole 26000 is taken as cash
    // and the invoice's card part is dropped. The 5000 of card sales comes from the second sale
    // alone.
    QTest::newRow("payments that no longer add up count the total as cash")
        << QStringList{"sell 10000 10000", "tamper 1 26000", "sell 0 5000"} << 0.0 << 26000.0
        << 5000.0 << 0.0 << 0.0 << 26000.0 << 1;
    // The 7000 went into the first close and must not return merely because no payment row marks
    // it as counted. The float is 7000 - 2000 = 5000, and with 4000 more the drawer should hold
    // 9000.
    QTest::newRow("unpaid sales of a closed shift are not counted again")
        << QStringList{"unpaid 7000", "close 7000 2000", "unpaid 4000"} << 5000.0 << 4000.0 << 0.0
        << 0.0 << 0.0 << 9000.0 << 1;
}

// Plays the row's steps on a fresh database, compares the figures of the shift left open, then
// closes that shift and checks that the stored close repeats those figures.
void DayCloseTest::shift_figures() {
    QFETCH(QStringList, steps);
    TestEnvironment env;
    env.log_in_admin();
    const qint64 cashier = env.admin_id();
    QList<qint64> invoices;
    for (const QString& step : steps) {
        const QStringList word = step.split(QLatin1Char(' '));
        const auto number = [&](int i) { return word.at(i).toDouble(); };
        // The steps count sales from 1 and the list from 0. Sales made before a close stay in the
        // list, which lets later steps refund or edit them.
        const auto invoice = [&](int i) { return invoices.at(word.at(i).toInt() - 1); };
        if (word[0] == "sell") {
            invoices << sell(env, number(1), number(2), cashier);
        } else if (word[0] == "unpaid") {
            // The last argument leaves out the payment rows, so the invoice has a total and
            // nothing that says how it was paid.
            invoices << sell(env, number(1), 0, cashier, 0, false);
        } else if (word[0] == "close") {
            QVERIFY(close_now(env, number(1), number(2)).close.id > 0);
            // A minute passes after a close made by a step;
            // closes_in_one_second_are_numbered_apart covers the case of the clock standing still.
            env.clock.advance_seconds(60);
        } else if (word[0] == "refund") {
            // nullopt stands for a refund that was written; anything else would be the text of the
            // refusal.
            QCOMPARE(shift::refund_invoice(env.db, env.session.current_user, 0, invoice(1),
                                           QStringLiteral("مشتری پشیمان شد")),
                     std::nullopt);
        } else if (word[0] == "edit" || word[0] == "edit-in-place") {
            edit_invoice(env, invoice(1), number(2), number(3), word[0] == "edit-in-place");
        } else if (word[0] == "tamper") {
            // The total changes without record_edit, so no change row tells of it and only the sum
            // of the payments shows the mismatch.
            env.sql(QStringLiteral("UPDATE invoices SET total_amount = ? WHERE id = ?"),
                    {number(2), invoice(1)});
        } else {
            // A misspelt step fails the row instead of being passed over, which would leave the
            // figures to be compared against another story.
            QFAIL(qPrintable(step));
        }
    }
    const shift::ShiftFigures figures = shift::read_open_shift(env.db, 0);
    QTEST(figures.opening_float, "opening_float");
    QTEST(figures.sales.cash, "cash_sales");
    QTEST(figures.sales.card, "card_sales");
    QTEST(figures.refunds.cash, "cash_refunds");
    QTEST(figures.refunds.card, "card_refunds");
    QTEST(figures.expected_cash(figures.opening_float), "expected_cash");
    QTEST(figures.counted_as_cash, "counted_as_cash");

    // The close writes what was read, and the counted cash against it.
    const double expected = figures.expected_cash(figures.opening_float);
    // Counting 2500 more than expected fixes the sign: the difference is counted less expected, so
    // a surplus is positive. The sum is not negative in any of the rows, as a counted amount must
    // be.
    const shift::WrittenClose written = close_now(env, expected + 2500, 0);
    QVERIFY(written.close.id > 0);
    QCOMPARE(written.close.expected_cash, expected);
    QCOMPARE(written.close.difference, 2500.0);
    QCOMPARE(shift::difference_word(written.close.difference), QStringLiteral("اضافه"));
    // The row is read back because the returned close could be right while the stored one is not.
    QSqlQuery stored = env.sql(QStringLiteral("SELECT cash_sales, card_sales, expected_cash, "
                                              "difference FROM day_closes WHERE id = ?"),
                               {written.close.id});
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toDouble(), figures.sales.cash);
    QCOMPARE(stored.value(1).toDouble(), figures.sales.card);
    QCOMPARE(stored.value(2).toDouble(), expected);
    QCOMPARE(stored.value(3).toDouble(), 2500.0);
    // The next shift starts empty.
    QVERIFY(shift::read_open_shift(env.db, 0).empty());
}

// A close needs something to count, both in a new database and right after another close. Without
// this rule a second press of the button would use up a number on an empty shift.
void DayCloseTest::nothing_since_the_previous_close_is_refused() {
    TestEnvironment env;
    env.log_in_admin();
    shift::CloseInput input;
    auto fresh = shift::close_shift(env.db, env.session.current_user, 0, env.clock, input);
    QCOMPARE(std::get<QString>(fresh), shift::kNothingToClose);
    sell(env, 1000, 0, env.admin_id());
    input.counted_cash = 1000;
    QVERIFY(std::holds_alternative<shift::WrittenClose>(
        shift::close_shift(env.db, env.session.current_user, 0, env.clock, input)));
    // The same input was accepted a moment ago, so only the empty shift can be the reason for this
    // refusal.
    auto again = shift::close_shift(env.db, env.session.current_user, 0, env.clock, input);
    QCOMPARE(std::get<QString>(again), shift::kNothingToClose);
    // One row shows that the refused attempts wrote nothing.
    QCOMPARE(env.count(QStringLiteral("day_closes")), 1);
}

// The clock is not advanced between the two closes, so their times are equal and cannot tell the
// shifts apart. The second sale must still fall into the second shift and no other.
void DayCloseTest::closes_in_one_second_are_numbered_apart() {
    TestEnvironment env;
    env.log_in_admin();
    sell(env, 1000, 0, env.admin_id());
    const shift::WrittenClose first = close_now(env, 1000, 0);
    sell(env, 2000, 0, env.admin_id());
    // The 3000 counted are the 1000 left by the first close and the new sale of 2000.
    const shift::WrittenClose second = close_now(env, 3000, 0);
    QCOMPARE(first.close.closed_at, second.close.closed_at);
    QCOMPARE(first.close.number, 1);
    QCOMPARE(second.close.number, 2);
    QCOMPARE(second.close.opening_float, 1000.0);
    QCOMPARE(second.close.sales.cash, 2000.0);
}

void DayCloseTest::numbers_continue_per_till_from_the_highest() {
    TestEnvironment env;
    env.log_in_admin();
    // The tables have to be made by hand here, because no close has run yet in this environment
    // and the INSERT below writes to day_closes directly.
    shift::ensure_shift_tables(env.db);
    // A restored older backup may hold fewer closes than the till printed since, and a close
    // written by another copy may carry a higher number than its id suggests.
    env.sql(QStringLiteral(
        "INSERT INTO day_closes (till, number, closed_at, username, opening_float, cash_sales, "
        "card_sales, cash_refunds, card_refunds, expected_cash, counted_cash, taken_out, "
        "difference, last_payment_id, last_invoice_id, last_change_id) "
        "VALUES (0, 41, '2025-10-22 20:00:00', 'admin', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
        "(0, 7, '2025-10-22 21:00:00', 'admin', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
    sell(env, 500, 0, env.admin_id(), 0);
    sell(env, 700, 0, env.admin_id(), 3);
    // The next number is one above the highest, 41 + 1 = 42. Going by the row written last would
    // give 8, and by the count of rows 3, and such a number could be printed twice.
    QCOMPARE(close_now(env, 500, 0, 0).close.number, 42);
    const shift::WrittenClose other_till = close_now(env, 700, 0, 3);
    // The numbers of till 0 have no effect on till 3, whose first close is 1 and whose figures
    // hold only its own sale.
    QCOMPARE(other_till.close.number, 1);
    QCOMPARE(other_till.close.sales.cash, 700.0);
}

// The third argument of close_shift is the till the user works at, and input.till the one to be
// closed. Where the two differ, the user must be an administrator.
void DayCloseTest::another_till_is_closed_by_administrators_only() {
    TestEnvironment env;
    env.add_user(QStringLiteral("cashier"), QStringLiteral("pw"));
    env.log_in(QStringLiteral("cashier"));
    const qint64 cashier = env.session.current_user->id;
    sell(env, 900, 0, cashier, 2);
    sell(env, 800, 0, cashier, 5);
    shift::CloseInput input;
    input.till = 5;
    input.counted_cash = 800;
    auto refused = shift::close_shift(env.db, env.session.current_user, 2, env.clock, input);
    QCOMPARE(std::get<QString>(refused), shift::kOtherTillAdminsOnly);
    // Till 5 has a sale waiting, yet a cashier is offered only the till they work at.
    QCOMPARE(shift::closable_tills(env.db, *env.session.current_user, 2), QList<int>{2});
    input.till = 2;
    input.counted_cash = 900;
    QVERIFY(std::holds_alternative<shift::WrittenClose>(
        shift::close_shift(env.db, env.session.current_user, 2, env.clock, input)));

    env.log_in_admin();
    // An administrator is offered their own till 0, which has no sales, and till 2, which was
    // closed just above. Being in the list does not mean that there is something to close.
    QCOMPARE(shift::closable_tills(env.db, *env.session.current_user, 0), (QList<int>{0, 2, 5}));
    input.till = 5;
    input.counted_cash = 800;
    // The administrator works at till 0 and closes till 5, which the cashier was refused.
    QVERIFY(std::holds_alternative<shift::WrittenClose>(
        shift::close_shift(env.db, env.session.current_user, 0, env.clock, input)));
}

void DayCloseTest::a_close_made_meanwhile_elsewhere_is_told() {
    if (env_engine_is_server()) QSKIP("the stand-in for the other copy is an SQLite trigger");
    TestEnvironment env;
    env.log_in_admin();
    sell(env, 1000, 0, env.admin_id());
    // Another copy's close of the same till lands between the reading and the writing.
    env.sql(QStringLiteral(
        "CREATE TRIGGER other_copy BEFORE INSERT ON day_closes WHEN NEW.note = '' BEGIN "
        "INSERT INTO day_closes (till, number, closed_at, username, opening_float, cash_sales, "
        "card_sales, cash_refunds, card_refunds, expected_cash, counted_cash, taken_out, "
        "difference, note, last_payment_id, last_invoice_id, last_change_id) VALUES (NEW.till, "
        "NEW.number, NEW.closed_at, 'other', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'elsewhere', 0, 0, 0); "
        "END"));
    shift::CloseInput input;
    input.counted_cash = 1000;
    const auto outcome = shift::close_shift(env.db, env.session.current_user, 0, env.clock, input);
    QCOMPARE(std::get<QString>(outcome), shift::kClosedElsewhere);
    // The trigger's row belongs to the same statement as the refused insert and is undone with it,
    // so neither row remains.
    QCOMPARE(env.count(QStringLiteral("day_closes")), 0);
}

// One input goes through the refusals in turn and is corrected after each, so that every attempt
// has a single reason to fail. The last one is accepted with an opening float typed by the user.
void DayCloseTest::typed_amounts_are_checked() {
    TestEnvironment env;
    env.log_in_admin();
    sell(env, 1000, 0, env.admin_id());
    shift::CloseInput input;
    input.counted_cash = -1;
    QCOMPARE(std::get<QString>(
                 shift::close_shift(env.db, env.session.current_user, 0, env.clock, input)),
             shift::kNegativeAmount);
    input.counted_cash = 1000;
    // Taking out 1500 is refused because only 1000 was counted; the drawer cannot be left with
    // less than nothing.
    input.taken_out = 1500;
    QCOMPARE(std::get<QString>(
                 shift::close_shift(env.db, env.session.current_user, 0, env.clock, input)),
             shift::kTakenOutTooMuch);
    input.taken_out = 0;
    // The typed float takes the place of the one carried over: 200 + 1000 = 1200 expected, and
    // 1000 counted leaves -200.
    input.opening_float = 200;
    const auto written = std::get<shift::WrittenClose>(
        shift::close_shift(env.db, env.session.current_user, 0, env.clock, input));
    QCOMPARE(written.close.expected_cash, 1200.0);
    QCOMPARE(written.close.difference, -200.0);
    QCOMPARE(shift::difference_word(written.close.difference), QStringLiteral("کسری"));
    // An amount this small counts as no difference, so remainders of floating-point arithmetic are
    // not announced as a surplus.
    QCOMPARE(shift::difference_word(0.001), QString());
}

// The statements are sent straight to the database, past the functions of the shift code, so it is
// the database itself that has to refuse them.
void DayCloseTest::closes_and_changes_are_never_rewritten() {
    TestEnvironment env;
    env.log_in_admin();
    // The refund puts a row into invoice_changes and the close one into day_closes. On an empty
    // table an UPDATE or DELETE would have nothing to change and would prove nothing.
    const qint64 invoice = sell(env, 1000, 0, env.admin_id());
    QCOMPARE(shift::refund_invoice(env.db, env.session.current_user, 0, invoice,
                                   QStringLiteral("خطای صندوق")),
             std::nullopt);
    // The sale of 1000 was refunded in cash, so nothing is expected and a count of 0 is correct.
    QVERIFY(close_now(env, 0, 0).close.id > 0);
    for (const QString statement :
         {"UPDATE day_closes SET counted_cash = 5", "DELETE FROM day_closes",
          "UPDATE invoice_changes SET reason = 'x'", "DELETE FROM invoice_changes"}) {
        bool refused = false;
        try {
            store::run_query(env.db, statement);
        } catch (const store::SqlError&) {
            refused = true;
        }
        QVERIFY2(refused, qPrintable(statement));
    }
    // A refusal that came too late would show here: the stored amount and the change row have to
    // be as they were.
    QCOMPARE(env.value(QStringLiteral("SELECT counted_cash FROM day_closes")).toDouble(), 0.0);
    QCOMPARE(env.count(QStringLiteral("invoice_changes")), 1);
}

void DayCloseTest::an_older_file_counts_its_sales_as_cash_and_keeps_its_tables() {
    TestEnvironment env;
    env.log_in_admin();
    // Logging in does not make the shift tables, so the environment stands for an older file as it
    // is.
    QVERIFY(!shift::shift_tables_exist(env.db));
    // Yesterday's sale lies before the older file's first shift, today's two inside it.
    env.sql(
        QStringLiteral("INSERT INTO invoices (invoice_number, customer_name, total_amount, "
                       "created_by, created_date) VALUES ('OLD-1', 'a', 5000, 1, "
                       "'2025-10-22 08:00:00'), ('OLD-2', 'b', 7000, 1, "
                       "'2025-10-23 09:00:00'), ('OLD-3', 'c', 8000, 1, "
                       "'2025-10-23 11:00:00')"));
    // The digest is taken after the sales are in and before the first reading, so it covers both
    // the reading and the close.
    const QByteArray before = five_tables_digest(env);
    const shift::ShiftFigures figures = shift::read_open_shift(env.db, 0);
    // 7000 + 8000 = 15000; the 5000 of the day before stays out, and the two invoices are reported
    // as counted as cash.
    QCOMPARE(figures.sales.cash, 15000.0);
    QCOMPARE(figures.counted_as_cash, 2);
    QVERIFY(!shift::shift_tables_exist(env.db));  // reading writes nothing
    const shift::WrittenClose written = close_now(env, 15000, 0);
    QCOMPARE(written.close.sales.cash, 15000.0);
    QCOMPARE(written.close.counted_as_cash, 2);
    QVERIFY(shift::shift_tables_exist(env.db));
    // Writing the close made new tables, and the five older ones must still hold the same rows and
    // values.
    QCOMPARE(five_tables_digest(env), before);
    // The old sales have no payment rows, and the close must still mark them as counted, or the
    // next shift would count them again.
    QVERIFY(shift::read_open_shift(env.db, 0).empty());
}

// The attempts differ in one point each: first the user, then the reason, then a correct one, and
// last a repetition. Only the correct one may leave a row.
void DayCloseTest::refund_is_checked_and_written_once() {
    TestEnvironment env;
    env.add_user(QStringLiteral("cashier"), QStringLiteral("pw"));
    env.log_in(QStringLiteral("cashier"));
    const qint64 invoice = sell(env, 6000, 4000, env.session.current_user->id);
    QCOMPARE(
        shift::refund_invoice(env.db, env.session.current_user, 0, invoice, QStringLiteral("دلیل")),
        shift::kRefundAdminsOnly);
    env.log_in_admin();
    // A reason made of spaces counts as missing.
    QCOMPARE(shift::refund_invoice(env.db, env.session.current_user, 0, invoice, "  "),
             shift::kRefundNeedsReason);
    QCOMPARE(shift::refund_invoice(env.db, env.session.current_user, 0, invoice,
                                   QStringLiteral(" سفارش اشتباه ")),
             std::nullopt);
    QCOMPARE(shift::refund_invoice(env.db, env.session.current_user, 0, invoice,
                                   QStringLiteral("دوباره")),
             shift::kAlreadyRefunded);
    // One row after four attempts; its reason is stored without the spaces typed around it.
    const QList<shift::RecordedChange> changes = shift::read_invoice_changes(env.db, invoice);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0].kind, shift::kRefundKind);
    QCOMPARE(changes[0].reason, QStringLiteral("سفارش اشتباه"));
    // The refund is recorded per payment method and with a minus sign, so 6000 in cash and 4000 by
    // card leave the drawer as they came in.
    QCOMPARE(changes[0].drawer, (shift::MethodAmounts{-6000, -4000}));
    QCOMPARE(changes[0].username, QStringLiteral("admin"));
    // The second id has had no refund; asking for several invoices at once must still give the
    // reason for the one that has.
    QCOMPARE(shift::refund_reasons(env.db, {invoice, invoice + 1}).value(invoice),
             QStringLiteral("سفارش اشتباه"));
    // The invoice itself stays as it was.
    QCOMPARE(env.value(QStringLiteral("SELECT total_amount FROM invoices WHERE id = ?"), {invoice})
                 .toDouble(),
             10000.0);
}

void DayCloseTest::tables_join_a_payments_table_made_before() {
    TestEnvironment env;
    env.log_in_admin();
    // Opening the file made the payments table already; the sale screens put rows in it.
    QVERIFY(store::has_table(env.db, QStringLiteral("invoice_payments")));
    // Starts with an invoice without payments, so that the total and the payment row can be
    // written by hand before the shift tables exist.
    const qint64 invoice = sell(env, 0, 0, env.admin_id(), 0, false);
    env.sql(QStringLiteral("UPDATE invoices SET total_amount = 3000 WHERE id = ?"), {invoice});
    env.sql(QStringLiteral("INSERT INTO invoice_payments (id, invoice_id, till, method, amount) "
                           "VALUES (1, ?, 0, 'card', 3000)"),
            {invoice});
    QVERIFY(!shift::shift_tables_exist(env.db));
    shift::ensure_shift_tables(env.db);
    // The second call finds everything in place and must pass without an error.
    shift::ensure_shift_tables(env.db);
    QVERIFY(shift::shift_tables_exist(env.db));
    const store::Dialect& dialect = store::Dialect::of(env.db);
    // The first index belongs to a table that existed before the shift tables, so it has to be
    // added even though that table is not created anew.
    for (const QString index : {"idx_invoice_payments_till", "idx_invoice_changes_till"})
        QVERIFY2(dialect.has_index(env.db, index), qPrintable(index));
    // The payment written before the shift tables existed is used: the 3000 appear as card sales
    // and not as cash by default.
    QCOMPARE(shift::read_open_shift(env.db, 0).sales.card, 3000.0);
}

QTEST_MAIN(DayCloseTest)
#include "tst_day_close.moc"
