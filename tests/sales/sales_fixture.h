// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the sales screen tests: finding buttons and answering the printer dialog.
#pragma once

#include "sales/payment_box.h"
#include "support/keyboard.h"
#include "support/payment_rows.h"
#include "support/picture_checks.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/widget_driving.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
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

// The payment box's choice with this text ("نقدی", "کارت", "ترکیبی"); ends the test when none.
inline QRadioButton* payment_choice(const QWidget* root, const QString& text) {
    for (QRadioButton* choice : root->findChildren<QRadioButton*>()) {
        if (choice->text() == text) return choice;
    }
    qFatal("no payment choice %s", qPrintable(text));
}

// The payment box's entries: the card amount of a split and the cash received.
inline QLineEdit* card_amount_entry(const QWidget* root) {
    return root->findChild<QLineEdit*>(QStringLiteral("card_amount_entry"));
}
inline QLineEdit* received_entry(const QWidget* root) {
    return root->findChild<QLineEdit*>(QStringLiteral("received_entry"));
}

// Presses Tab until `target` has the focus, at most `limit` times; whether it got there.
inline bool tab_to(QWidget* target, int limit = 30) {
    for (int i = 0; i < limit && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// The ways of paying the sale-by-keyboard tests go through: the method's key (0 for none, the
// cashier who does nothing), the card amount typed, the cash received typed, and the change
// and rows that follow ("method amount received" each).
inline void add_keyboard_payments() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("nothing chosen") << 0 << ""
                                    << ""
                                    << "" << QStringList{"cash 300000 -"};
    QTest::newRow("cash with change")
        << 1 << ""
        << "۵۰۰۰۰۰"
        << "باقی‌مانده: 200,000" << QStringList{"cash 300000 500000"};
    QTest::newRow("card") << 2 << ""
                          << ""
                          << "" << QStringList{"card 300000 -"};
    QTest::newRow("split with change")
        << 3 << "100000"
        << "250000"
        << "باقی‌مانده: 50,000" << QStringList{"cash 200000 250000", "card 100000 -"};
}

// The payment states the screens are drawn in at the common window sizes: a split with its
// change, and a refusal shown as it is typed.
inline void add_payment_pictures() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("received");
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QTest::newRow(qPrintable("split_" + at)) << size << 3 << "100000"
                                                 << "1000000";
        QTest::newRow(qPrintable("refused_" + at)) << size << 1 << ""
                                                   << "1000";
    }
}

// Chooses and types the payment of add_keyboard_payments() by keys alone, the focus starting
// wherever it is on `page`.
inline void pay_by_keyboard(QWidget* page, int key, const QString& card, const QString& received) {
    QWidget* focused = QApplication::focusWidget();
    if (key > 0)
        QTest::keySequence(focused ? focused : page, QKeySequence(sales::kPaymentKeys[key - 1]));
    if (!card.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), card_amount_entry(page));
        type_text(card_amount_entry(page), card);
        QTest::keyClick(card_amount_entry(page), Qt::Key_Tab);
    }
    if (!received.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), received_entry(page));
        type_text(received_entry(page), received);
    }
}

// The text of the change label without its direction marks.
inline QString change_shown(const QWidget* page) {
    QString text = page->findChild<QLabel*>(QStringLiteral("change_label"))->text();
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]")));
    return text;
}

// Pays the row of add_keyboard_payments() by keys alone, checks the change shown, and leaves the
// focus on `save` as Tab reaches it, the print question to be answered no.
inline void pay_fetched_by_keyboard(test_support::TestEnvironment& env, QWidget* page,
                                    QWidget* save) {
    QFETCH(int, key);
    QFETCH(QString, card);
    QFETCH(QString, received);
    QFETCH(QString, change);
    pay_by_keyboard(page, key, card, received);
    QCOMPARE(change_shown(page), change);
    env.dialogs.queue_answer(false);
    QVERIFY(tab_to(save));
}

using test_support::stored_payment_rows;

// Draws the page with the payment of add_payment_pictures() typed, in the window of its size, and
// checks that nothing of it is cut; the picture is saved under `picture` and the row's tag.
inline void check_payment_drawn_whole(test_support::TestEnvironment& env, QWidget* page,
                                      const QString& picture) {
    QFETCH(QSize, size);
    QFETCH(int, key);
    QFETCH(QString, card);
    QFETCH(QString, received);
    env.main_window().resize(size);
    test_support::show_active(page);
    pay_by_keyboard(page, key, card, received);
    QVERIFY(!change_shown(page).isEmpty());
    QVERIFY(test_support::wait_until_drawn_steady(&env.main_window()));
    QCOMPARE(env.main_window().size(), size);
    QCOMPARE(test_support::first_cut_text(page), QString());
    QVERIFY(test_support::inside_parents(received_entry(page), page));
    QVERIFY(!test_support::save_screenshot(&env.main_window(),
                                           picture + QLatin1Char('_') + QTest::currentDataTag())
                 .isEmpty());
}

}  // namespace sales_test
