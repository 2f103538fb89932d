// SPDX-License-Identifier: GPL-3.0-or-later
// The generator of a long sales history.
#include "sales_history.h"

#include "store/database.h"
#include "store/password.h"
#include "store/sql.h"
#include "store/transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace bench_support {
namespace {

// Fills a database with repeatable sales data and keeps the finished file for later runs.
// sales_history_file() creates and initialises the database under a temporary name, has
// generate_sales_history() fill it, and then moves it to its final path. Every value is computed
// from loop counters, so the same SalesHistory gives the same users, products and sales.
// prepared() and run() turn a failed statement into store::SqlError, which ends the generation.
QSqlQuery prepared(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.prepare(statement)) throw store::SqlError(query.lastError().databaseText());
    return query;
}

void run(QSqlQuery& query) {
    if (!query.exec()) throw store::SqlError(query.lastError().databaseText());
}

}  // namespace

void generate_sales_history(const QSqlDatabase& db, const SalesHistory& history) {
    store::Transaction transaction(db);
    QSqlQuery user = prepared(db, QStringLiteral("INSERT INTO users (username, password, is_admin) "
                                                 "VALUES (?, ?, 0)"));
    // Hashed once and shared by all the generated users, so their number does not multiply the
    // cost of hashing.
    const QString digest = store::hash_password(QStringLiteral("cashier"));
    for (int u = 1; u <= history.users; ++u) {
        user.bindValue(0, QStringLiteral("cashier%1").arg(u));
        user.bindValue(1, digest);
        run(user);
    }
    QSqlQuery product = prepared(
        db, QStringLiteral("INSERT INTO products (name, price, created_by) VALUES (?, ?, ?)"));
    for (int p = 1; p <= history.products; ++p) {
        product.bindValue(0, QStringLiteral("محصول %1").arg(p));
        product.bindValue(1, 10000.0 + 500.0 * p);
        // Creators cycle through ids 1 to users + 1, which relies on the seeded user and the new
        // ones having just those ids. With 20 users, product 20 gets creator 21 and product 21
        // gets creator 1.
        product.bindValue(2, 1 + p % (history.users + 1));
        run(product);
    }
    QSqlQuery invoice = prepared(
        db, QStringLiteral("INSERT INTO invoices (invoice_number, customer_name, customer_phone, "
                           "total_amount, created_by, created_date) VALUES (?, ?, ?, ?, ?, ?)"));
    QSqlQuery line =
        prepared(db, QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, "
                                    "unit_price, total_price) VALUES (?, ?, ?, ?, ?)"));
    const QDateTime oldest = history.newest_utc.addDays(-history.days);
    const qint64 span = oldest.secsTo(history.newest_utc);
    for (int i = 0; i < history.invoices; ++i) {
        // The first invoice gets offset 0 and the last the whole span; a single invoice lands on
        // the newest moment, which also avoids dividing by zero. The product needs 64 bits: 3,652
        // days are 315,532,800 seconds, multiplied by up to the invoice count.
        const qint64 offset = history.invoices > 1 ? span * i / (history.invoices - 1) : span;
        const QString created =
            oldest.addSecs(offset).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        double total = 0;
        struct Line {
            int product;
            int quantity;
            double price;
        };
        Line lines[8];
        // The array holds eight lines, so a larger request is cut to eight.
        const int count = std::min(history.lines_per_invoice, 8);
        for (int k = 0; k < count; ++k) {
            // For i = 1 and k = 2 this is 1 + 69 % 200 = 70, priced 45,000 with quantity 1. The
            // price formula must match the one used for the products above.
            const int p = 1 + (i * 7 + k * 31) % history.products;
            lines[k] = {p, 1 + (i + k) % 3, 10000.0 + 500.0 * p};
            total += lines[k].price * lines[k].quantity;
        }
        invoice.bindValue(0, QStringLiteral("GEN-%1").arg(i + 1));
        invoice.bindValue(1, i % 5 == 0 ? QStringLiteral("مشتری ناشناس")
                                        : QStringLiteral("مشتری %1").arg(i % 997));
        invoice.bindValue(
            2, i % 2 == 0 ? QString(QLatin1String(""))
                          : QStringLiteral("0912%1").arg(i % 1000000, 7, 10, QLatin1Char('0')));
        invoice.bindValue(3, total);
        invoice.bindValue(4, 1 + i % (history.users + 1));
        invoice.bindValue(5, created);
        run(invoice);
        // Read before the next invoice is inserted, as the lines below refer to this id.
        const qint64 invoice_id = invoice.lastInsertId().toLongLong();
        for (int k = 0; k < count; ++k) {
            line.bindValue(0, invoice_id);
            line.bindValue(1, lines[k].product);
            line.bindValue(2, lines[k].quantity);
            line.bindValue(3, lines[k].price);
            line.bindValue(4, lines[k].price * lines[k].quantity);
            run(line);
        }
    }
    transaction.commit();
}

QString sales_history_file(const QString& path, const SalesHistory& history) {
    if (QFileInfo::exists(path)) return path;
    const QString building = path + QStringLiteral(".part");
    // A leftover from an interrupted run would otherwise be opened with its old contents.
    QFile::remove(building);
    const QString connection = QStringLiteral("sales_history_generator");
    {
        QSqlDatabase db = store::open_database(connection, building);
        store::init_database(db, [] { return std::optional<QString>(QStringLiteral("admin")); });
        generate_sales_history(db, history);
        db.close();
    }
    // The inner scope has destroyed the QSqlDatabase handle by now; Qt requires that before a
    // connection is removed.
    QSqlDatabase::removeDatabase(connection);
    // Renaming comes last, so an unfinished database never stands at the path that the check at
    // the top accepts.
    QFile::rename(building, path);
    return path;
}

}  // namespace bench_support
