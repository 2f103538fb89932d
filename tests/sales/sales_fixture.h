// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the sales screen tests: finding buttons and answering the printer dialog.
#pragma once

#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/widget_driving.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

namespace sales_test {

// Another connection that holds the products table so that no reader gets through until
// release(): on the file an exclusive lock, held whatever the journal mode; on a server a
// table lock in an open transaction.
class HeldProducts {
  public:
    explicit HeldProducts(const test_support::TestEnvironment& env) {
        if (env.engine() == store::Engine::Sqlite) {
            m_writer = QSqlDatabase::addDatabase("QSQLITE", kName);
            m_writer.setDatabaseName(env.database_path());
            QVERIFY(m_writer.open());
            m_lock = QSqlQuery(m_writer);
            QVERIFY(m_lock.exec("PRAGMA locking_mode = EXCLUSIVE"));
            QVERIFY(m_lock.exec("BEGIN EXCLUSIVE"));
            QVERIFY(m_lock.exec("UPDATE products SET price = price"));
        } else {
            m_writer = env.open_another_connection(kName);
            m_lock = QSqlQuery(m_writer);
            QVERIFY(m_lock.exec("BEGIN"));
            QVERIFY(m_lock.exec("LOCK TABLE products IN ACCESS EXCLUSIVE MODE"));
        }
    }
    ~HeldProducts() {
        release();
        m_writer = QSqlDatabase();
        QSqlDatabase::removeDatabase(kName);
    }
    void release() {
        m_lock = QSqlQuery();
        m_writer.close();
    }

  private:
    static constexpr const char* kName = "writer";
    QSqlDatabase m_writer;
    QSqlQuery m_lock;
};

using test_support::button;
using test_support::click;
using test_support::row_texts;
using test_support::type_text;

// The printer dialog opened over the main window, if any.
inline QDialog* printer_dialog(QWidget* main_window) {
    for (QDialog* dialog : main_window->findChildren<QDialog*>()) {
        if (dialog->isVisible() && dialog->windowTitle() == QStringLiteral("انتخاب پرینتر")) {
            return dialog;
        }
    }
    return nullptr;
}

// The boxes shown were the one question before leaving an invoice with lines, or none.
inline bool asked_only_leave_question(const test_support::ScriptedDialogs& dialogs, bool asked) {
    if (!asked) return dialogs.shown().isEmpty();
    return dialogs.shown().size() == 1 &&
           dialogs.last().kind == test_support::ScriptedDialogs::Kind::Question &&
           dialogs.last().title == QStringLiteral("تأیید خروج") &&
           dialogs.last().text ==
               QStringLiteral(
                   "فاکتور ذخیره نشده است. خارج می‌شوید؟") &&
           dialogs.last().default_answer == ui::DefaultAnswer::No;
}

}  // namespace sales_test
