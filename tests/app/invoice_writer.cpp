// SPDX-License-Identifier: GPL-3.0-or-later
// A helper for the crash test: `invoice_writer DATABASE` saves three-line invoices through
// store_invoice as fast as it can, printing each invoice number once its commit returned, until
// it is killed.
#include "sales/invoice_store.h"
#include "store/database.h"
#include "store/sql.h"
#include "support/fixed_clock.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 2) return 2;
    QSqlDatabase db =
        store::open_database(QStringLiteral("writer"), QString::fromLocal8Bit(argv[1]));
    store::init_database(db, [] { return std::optional<QString>(QStringLiteral("x")); });
    const qint64 product =
        store::query_value(db, QStringLiteral("SELECT min(id) FROM products")).toLongLong();

    store::Session session;
    session.current_user = store::CurrentUser{1, QStringLiteral("admin"), 1};
    // Each invoice one second after the last one stored, so numbers never repeat across runs.
    const qint64 stored =
        store::query_value(db, QStringLiteral("SELECT count(*) FROM invoices")).toLongLong();
    test_support::FixedClock clock(store::LocalDateTime::at(QDate(2025, 1, 1), 0, 0, 0));
    clock.advance_seconds(int(stored));

    QList<sales::InvoiceLine> lines;
    for (int i = 1; i <= 3; ++i) {
        lines.append(
            sales::InvoiceLine{product, QStringLiteral("کالا"), i, 1000.0 * i, 1000.0 * i * i});
    }
    for (;;) {
        const double total = *sales::lines_total(lines);
        const sales::StoredInvoice saved =
            sales::store_invoice(db, session.current_user, clock, 0, QStringLiteral("INV-"),
                                 QStringLiteral("مشتری"), QStringLiteral("0912"), lines, total);
        std::printf("%s\n", saved.invoice_number.toUtf8().constData());
        std::fflush(stdout);
        clock.advance_seconds(1);
    }
}
