// SPDX-License-Identifier: GPL-3.0-or-later
// A till or a report reader as a process of its own, for the load test and the tills benchmark:
//   till_driver sell SOCKET_FOLDER USER DATABASE TILL COUNT START GAP SEED
// stores COUNT five-line invoices through store_invoice as till TILL on the server database,
// standard and quick in turn, with its clock starting at START (yyyy-MM-ddTHH:mm:ss, local) and
// moving one second per save (GAP "lockstep") or one to three seconds, drawn from SEED (GAP
// "random"); it prints "stored=N refused=N failed=N slowest_ms=X" and the first failure.
//   till_driver report SOCKET_FOLDER USER DATABASE STOP_FILE
// reads the ten-year period report again and again until STOP_FILE exists, and prints
// "runs=N failed=N" and the first failure.
#include "reports/period_report.h"
#include "reports/report_periods.h"
#include "sales/invoice_store.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "support/fixed_clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimeZone>
#include <cstdio>
#include <random>

namespace {

QSqlDatabase connect(const QStringList& arguments) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("till"));
    db.setHostName(arguments[0]);
    db.setUserName(arguments[1]);
    db.setDatabaseName(arguments[2]);
    if (!db.open()) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(db.lastError().text()));
        std::exit(2);
    }
    store::Dialect::of(db).prepare_connection(db);
    return db;
}

QList<sales::InvoiceLine> five_lines(const QSqlDatabase& db) {
    QSqlQuery products = store::run_query(
        db, QStringLiteral("SELECT id, name, price FROM products ORDER BY id LIMIT 5"));
    QList<sales::InvoiceLine> lines;
    qint64 quantity = 1;
    while (products.next()) {
        const double price = products.value(2).toDouble();
        lines.append({products.value(0).toLongLong(), products.value(1).toString(), quantity, price,
                      price * double(quantity)});
        ++quantity;
    }
    return lines;
}

int sell(const QStringList& arguments) {
    if (arguments.size() != 8) return 2;
    const QSqlDatabase db = connect(arguments);
    const int till = arguments[3].toInt();
    const int count = arguments[4].toInt();
    const QDateTime start = QDateTime::fromString(arguments[5], Qt::ISODate);
    const bool random_gaps = arguments[6] == QLatin1String("random");
    std::mt19937 gaps(arguments[7].toUInt());
    std::uniform_int_distribution<int> gap(1, 3);

    const store::CurrentUser admin{
        store::query_value(db, QStringLiteral("SELECT id FROM users WHERE username = 'admin'"))
            .toLongLong(),
        QStringLiteral("admin"), 1};
    const QList<sales::InvoiceLine> lines = five_lines(db);
    const double total = *sales::lines_total(lines);
    test_support::FixedClock clock(store::LocalDateTime::at(
        start.date(), start.time().hour(), start.time().minute(), start.time().second()));

    int stored = 0;
    int refused = 0;
    int failed = 0;
    double slowest_ms = 0;
    QString first_failure;
    for (int i = 0; i < count; ++i) {
        clock.advance_seconds(random_gaps ? gap(gaps) : 1);
        QElapsedTimer timer;
        timer.start();
        try {
            sales::store_invoice(db, admin, clock, till,
                                 i % 2 ? QStringLiteral("QINV-") : QStringLiteral("INV-"),
                                 QStringLiteral("مشتری"), std::nullopt, lines, total);
            ++stored;
        } catch (const sales::SaleRefused& refusal) {
            ++refused;
            if (first_failure.isEmpty()) first_failure = refusal.text();
        } catch (const std::exception& failure) {
            ++failed;
            if (first_failure.isEmpty()) first_failure = QString::fromUtf8(failure.what());
        }
        slowest_ms = std::max(slowest_ms, timer.nsecsElapsed() / 1e6);
    }
    std::printf("stored=%d refused=%d failed=%d slowest_ms=%.1f\n%s\n", stored, refused, failed,
                slowest_ms, qPrintable(first_failure));
    return 0;
}

int report(const QStringList& arguments) {
    if (arguments.size() != 4) return 2;
    const QSqlDatabase db = connect(arguments);
    const reports::StoredRange ten_years =
        reports::stored_range(store::LocalDateTime::at(QDate(2016, 1, 1), 0, 0, 0),
                              store::LocalDateTime::at(QDate(2026, 1, 1), 0, 0, 0));
    int runs = 0;
    int failed = 0;
    QString first_failure;
    while (!QFile::exists(arguments[3])) {
        try {
            reports::read_period_report(db, ten_years);
            ++runs;
        } catch (const std::exception& failure) {
            ++failed;
            if (first_failure.isEmpty()) first_failure = QString::fromUtf8(failure.what());
        }
    }
    std::printf("runs=%d failed=%d\n%s\n", runs, failed, qPrintable(first_failure));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.value(0) == QLatin1String("sell")) return sell(arguments.mid(1));
    if (arguments.value(0) == QLatin1String("report")) return report(arguments.mid(1));
    std::fprintf(stderr, "usage: till_driver sell|report ...\n");
    return 2;
}
