// SPDX-License-Identifier: GPL-3.0-or-later
// A move onto a server takes the drawer's changes and closes with it, ids and guards included.
#include "shift/shift_tables.h"
#include "store/dialect.h"
#include "store/migration.h"
#include "store/sql.h"
#include "support/postgres_server.h"
#include "support/server_fixture.h"
#include "support/test_environment.h"

#include <QTest>

// Fills a local database with one changed invoice and one day close, copies it to a PostgreSQL
// server and checks both tables row for row. It then writes to the server directly, since equal
// rows alone would not show that new ids follow the copied ones or that deletes are still refused.
// The order matters: the comparison comes before the insert of a second close, which would make
// the two sides differ.
class TestMovedDrawer : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void changes_and_closes_move_with_the_sales() {
        REQUIRE_POSTGRES_SERVER();
        test_support::TestEnvironment env;
        shift::ensure_shift_tables(env.db);
        env.sql(QStringLiteral(
            "INSERT INTO invoice_changes (invoice_id, changed_at, user_id, username, till, kind, "
            "before_json, after_json, cash_amount, card_amount, sale_closed, reason) VALUES "
            "(1, '2025-10-23 12:00:00', 1, 'admin', 0, 'refund', '{\"total_amount\":5}', "
            "'{\"total_amount\":0}', -5, 0, 0, 'مشتری پس داد')"));
        // The half amounts and the Persian note make rounding or an encoding loss during the copy
        // show up in the row comparison below.
        env.sql(QStringLiteral(
            "INSERT INTO day_closes (till, number, opened_at, closed_at, user_id, username, "
            "opening_float, cash_sales, card_sales, cash_refunds, card_refunds, expected_cash, "
            "counted_cash, taken_out, difference, note, last_payment_id, last_invoice_id, "
            "last_change_id, counted_as_cash) VALUES (0, 1, '2025-10-23 08:00:00', "
            "'2025-10-23 20:00:00', 1, 'admin', 100000, 250000.5, 80000, 5, 0, 350000.5, "
            "349000, 50000, -1000.5, 'کسری', 7, 9, 1, 2)"));

        // Declared before the server side that is built from it, so it is destroyed after it.
        test_support::Connections connections;
        test_support::ServerSide server(connections);
        store::copy_file_to_server(env.db, server.db, {}, shift::moved_tables());
        for (const char* table : {"invoice_changes", "day_closes"}) {
            QCOMPARE(test_support::rows_of(server.db, QString::fromLatin1(table)),
                     test_support::rows_of(env.db, QString::fromLatin1(table)));
        }
        // The next close gets a new id, and the server keeps the rows as the file does.
        QCOMPARE(store::query_value(
                     server.db,
                     QStringLiteral(
                         "INSERT INTO day_closes (till, number, closed_at, username, "
                         "opening_float, cash_sales, card_sales, cash_refunds, card_refunds, "
                         "expected_cash, counted_cash, taken_out, difference, last_payment_id, "
                         "last_invoice_id, last_change_id) VALUES (0, 2, 'x', 'admin', 0, 0, 0, "
                         "0, 0, 0, 0, 0, 0, 8, 9, 1) RETURNING id"))
                     .toLongLong(),
                 2);
        // The copied change is still in the table, so this delete has a row to hit. Without the
        // guard it would succeed and the expected SqlError would not come.
        QVERIFY_THROWS_EXCEPTION(
            store::SqlError,
            store::run_query(server.db, QStringLiteral("DELETE FROM invoice_changes")));
    }
};

QTEST_MAIN(TestMovedDrawer)
#include "tst_moved_drawer.moc"
