// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard on the program's screens: Return presses the focused button, each screen opens
// with the focus in its first entry.
#include "app_fixture.h"
#include "support/keyboard.h"
#include "support/picture_checks.h"
#include "support/widget_driving.h"

#include "app/main_menu_page.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <functional>

namespace {

const QString kBack = QStringLiteral("بازگشت به منوی اصلی");

// One screen with a button on it: how to reach the screen and fill it, and what pressing the
// button must have done.
struct ButtonCase {
    std::function<void(AppFixture&)> open;
    QString button;
    std::function<bool(AppFixture&)> pressed;
};

qint64 rows_of(AppFixture& app, const QString& table) {
    return store::query_value(app.system.context().db,
                              QStringLiteral("SELECT COUNT(*) FROM ") + table, {})
        .toLongLong();
}

bool on_main_menu(AppFixture& app) { return qobject_cast<app::MainMenuPage*>(app.screen()); }

QLineEdit* entry(AppFixture& app, const char* name) {
    return app.find<QLineEdit>(QLatin1String(name));
}

const QMap<QString, ButtonCase>& button_cases() {
    static const QMap<QString, ButtonCase> cases = {
        {QStringLiteral("main menu quick access"),
         {[](AppFixture&) {}, QStringLiteral("📦 مدیریت محصولات"),
          [](AppFixture& app) {
              return QString::fromLatin1(app.screen()->metaObject()->className()) ==
                     u"catalog::ProductsPage";
          }}},
        {QStringLiteral("products: add"),
         {[](AppFixture& app) {
              app.system.show_products_page();
              test_support::type_into(entry(app, "product_name_entry"), QStringLiteral("چای"));
              test_support::type_into(entry(app, "product_price_entry"), QStringLiteral("60000"));
          },
          QStringLiteral("افزودن محصول"),
          [](AppFixture& app) { return rows_of(app, QStringLiteral("products")) == 1; }}},
        {QStringLiteral("standard invoice: save"),
         {[](AppFixture& app) {
              store::run_query(app.system.context().db,
                               QStringLiteral("INSERT INTO products (name, price, created_by) "
                                              "VALUES ('چای', 60000.0, 1)"));
              app.system.show_invoice_page();
              auto* combo = app.find<QComboBox>(QStringLiteral("product_combo"));
              // The products arrive from a worker.
              QTRY_VERIFY(combo->count() > 0);
              combo->setCurrentIndex(0);
              app.button(QStringLiteral("افزودن به فاکتور"))->click();
          },
          QStringLiteral("ثبت فاکتور"),
          [](AppFixture& app) { return rows_of(app, QStringLiteral("invoices")) == 1; }}},
        {QStringLiteral("users: add"),
         {[](AppFixture& app) {
              app.system.show_users_page();
              test_support::type_into(entry(app, "new_username_entry"), QStringLiteral("sara"));
              test_support::type_into(entry(app, "new_password_entry"), QStringLiteral("pw-1"));
          },
          QStringLiteral("افزودن کاربر"),
          [](AppFixture& app) { return rows_of(app, QStringLiteral("users")) == 2; }}},
        {QStringLiteral("users: back"),
         {[](AppFixture& app) { app.system.show_users_page(); }, kBack, on_main_menu}},
        {QStringLiteral("products: back"),
         {[](AppFixture& app) { app.system.show_products_page(); }, kBack, on_main_menu}},
    };
    return cases;
}

AppFixture* logged_in(AppFixture& app) {
    app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
    app.system.root()->resize(1366, 768);
    return &app;
}

}  // namespace

class TestScreenKeys : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void return_presses_the_focused_button_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        for (const QString& name : button_cases().keys()) {
            QTest::newRow(qPrintable(name + QStringLiteral(", Return")))
                << name << int(Qt::Key_Return);
        }
        QTest::newRow("standard invoice: save, keypad Enter")
            << QStringLiteral("standard invoice: save") << int(Qt::Key_Enter);
    }
    void return_presses_the_focused_button() {
        QFETCH(QString, name);
        QFETCH(int, key);
        const ButtonCase& row = button_cases()[name];
        AppFixture app;
        logged_in(app);
        row.open(app);
        test_support::flush_deleted_widgets();
        QPushButton* button = app.button(row.button);
        QVERIFY2(button, qPrintable(row.button));
        test_support::show_active(button);
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
        QVERIFY(!row.pressed(app));
        QTest::keyClick(button, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        test_support::flush_deleted_widgets();
        QVERIFY2(row.pressed(app),
                 qPrintable(app.dialogs.texts(test_support::ScriptedDialogs::Kind::Error)
                                .join(QStringLiteral(" | "))));
    }

    void each_screen_opens_with_its_first_entry_focused_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("entry");
        QTest::newRow("products") << "products"
                                  << "product_name_entry";
        QTest::newRow("standard invoice") << "invoice"
                                          << "customer_name_entry";
        QTest::newRow("users") << "users"
                               << "new_username_entry";
    }
    void each_screen_opens_with_its_first_entry_focused() {
        QFETCH(QString, screen);
        QFETCH(QString, entry);
        AppFixture app;
        logged_in(app);
        test_support::show_active(app.system.root());
        if (screen == u"products") app.system.show_products_page();
        if (screen == u"invoice") app.system.show_invoice_page();
        if (screen == u"users") app.system.show_users_page();
        test_support::flush_deleted_widgets();
        auto* first = app.find<QLineEdit>(entry);
        QVERIFY(first);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(first));
        // What the user types first lands there.
        QTest::keyClicks(QApplication::focusWidget(), "ab");
        QCOMPARE(first->text(), QStringLiteral("ab"));
    }

    void quick_screen_buttons_show_their_focus_plainly_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("save") << QStringLiteral("✅ ثبت فاکتور");
        QTest::newRow("clear") << QStringLiteral("🗑️ پاک کردن");
        QTest::newRow("back") << QStringLiteral("← بازگشت به منوی اصلی");
    }
    void quick_screen_buttons_show_their_focus_plainly() {
        QFETCH(QString, button);
        AppFixture app;
        logged_in(app);
        test_support::show_active(app.system.root());
        app.system.show_quick_invoice_page();
        test_support::flush_deleted_widgets();
        QPushButton* tested = app.button(button);
        QVERIFY2(tested, qPrintable(button));
        test_support::show_active(tested);
        auto* elsewhere = app.screen()->findChild<QLineEdit*>();
        elsewhere->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(elsewhere->hasFocus());
        const QImage resting = tested->grab().toImage();
        tested->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tested->hasFocus());
        const QImage focused = tested->grab().toImage();
        const double contrast =
            test_support::focus_frame_contrast(focused, resting, ui::kFocusFrameWidth);
        QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
    }

    void after_adding_a_user_the_next_name_is_typed_in_the_open() {
        AppFixture app;
        logged_in(app);
        test_support::show_active(app.system.root());
        app.system.show_users_page();
        test_support::flush_deleted_widgets();
        QLineEdit* name = entry(app, "new_username_entry");
        QLineEdit* password = entry(app, "new_password_entry");
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
        for (const char* user : {"sara", "reza"}) {
            QTest::keyClicks(QApplication::focusWidget(), user);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(password));
            QTest::keyClicks(password, "pw-1");
            test_support::press_return();
            QCOMPARE(app.dialogs.last().text, QStringLiteral("کاربر با موفقیت افزوده شد"));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
            QCOMPARE(name->echoMode(), QLineEdit::Normal);
        }
        QCOMPARE(rows_of(app, QStringLiteral("users")), 3);
    }
};

QTEST_MAIN(TestScreenKeys)
#include "tst_screen_keys.moc"
