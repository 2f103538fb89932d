// SPDX-License-Identifier: GPL-3.0-or-later
// Stored invoices for the invoice records tests, written with the values a test needs.
#pragma once

#include "support/widget_driving.h"

#include "store/sql.h"
#include "support/refusing_trigger.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>
#include <QVariant>
#include <memory>

namespace records_test {

struct StoredLine {
    qint64 product_id;
    qint64 quantity;
    double unit_price;
    double total_price;
};

// Writes an invoice row as given (a null phone stays NULL) and its lines; returns its id.
inline qint64 add_invoice(test_support::TestEnvironment& env, const QString& number,
                          const QVariant& name, const QVariant& phone, double total,
                          qint64 created_by, const QString& created_date,
                          const QList<StoredLine>& lines = {}) {
    const qint64 id = store::insert_returning_id(
        env.db,
        QStringLiteral("INSERT INTO invoices (invoice_number, customer_name, customer_phone, "
                       "total_amount, created_by, created_date) VALUES (?, ?, ?, ?, ?, ?)"),
        {number, name, phone, total, created_by, created_date});
    for (const StoredLine& line : lines) {
        env.sql(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, "
                               "unit_price, total_price) VALUES (?, ?, ?, ?, ?)"),
                {id, line.product_id, line.quantity, line.unit_price, line.total_price});
    }
    return id;
}

// The file's typeof() of a column: on a server the column's type fixes the kind of every value
// but NULL, so the same word is told from the type the file's column declares.
inline QString stored_kind(const test_support::TestEnvironment& env, const QString& column,
                           const QString& kind) {
    if (env.engine() == store::Engine::Sqlite) return QStringLiteral("typeof(%1)").arg(column);
    return QStringLiteral("CASE WHEN %1 IS NULL THEN 'null' ELSE '%2' END").arg(column, kind);
}

// The rows of an invoice's lines as text, "product_id|quantity|unit_price|total_price", in
// stored order; and their ids.
inline QStringList stored_lines(test_support::TestEnvironment& env, qint64 invoice_id) {
    QSqlQuery query = env.sql(
        QStringLiteral("SELECT product_id, quantity, unit_price, "
                       "total_price, %1, %2 "
                       "FROM invoice_items WHERE invoice_id = ? ORDER BY id")
            .arg(stored_kind(env, "unit_price", "real"), stored_kind(env, "total_price", "real")),
        {invoice_id});
    QStringList rows;
    while (query.next()) {
        QStringList cells;
        for (int c = 0; c < 6; ++c) cells << query.value(c).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

inline QList<qint64> line_ids(test_support::TestEnvironment& env, qint64 invoice_id) {
    QSqlQuery query =
        env.sql(QStringLiteral("SELECT id FROM invoice_items WHERE invoice_id = ? ORDER BY id"),
                {invoice_id});
    QList<qint64> ids;
    while (query.next()) ids << query.value(0).toLongLong();
    return ids;
}

// "name|phone (typeof)|total|created_by|created_date|number" of the stored header.
inline QString stored_header(test_support::TestEnvironment& env, qint64 invoice_id) {
    QSqlQuery query = env.sql(
        QStringLiteral("SELECT customer_name, customer_phone, %1, "
                       "total_amount, created_by, created_date, invoice_number FROM invoices "
                       "WHERE id = ?")
            .arg(stored_kind(env, "customer_phone", "text")),
        {invoice_id});
    if (!query.next()) return QStringLiteral("(none)");
    QStringList cells;
    for (int c = 0; c < 7; ++c) cells << query.value(c).toString();
    return cells.join(QLatin1Char('|'));
}

// Keeps every thread of the global pool busy until released, so a test sees what the screen
// shows before a background read has run. The tasks share the gates with it, so they may still
// be leaving when it is gone.
class HeldPool {
  public:
    HeldPool()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount()),
          m_gates(std::make_shared<Gates>()) {
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start([gates = m_gates] {
                gates->started.release();
                gates->open.acquire();
            });
        }
        m_gates->started.acquire(m_threads);
    }
    ~HeldPool() { release(); }
    void release() {
        if (m_released) return;
        m_released = true;
        m_gates->open.release(m_threads);
    }

  private:
    struct Gates {
        QSemaphore started;
        QSemaphore open;
    };
    int m_threads;
    std::shared_ptr<Gates> m_gates;
    bool m_released = false;
};

using test_support::button;
using test_support::click;

// The visible dialog of the given object name over the main window, if any.
template <typename Dialog>
Dialog* open_dialog(QWidget* main_window) {
    for (auto* dialog : main_window->findChildren<Dialog*>()) {
        if (dialog->isVisible()) return dialog;
    }
    return nullptr;
}

}  // namespace records_test
