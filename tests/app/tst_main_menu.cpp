// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen: cascades per role, the header's cafe label, logo and user label, the
// quick-access buttons.
#include "app_fixture.h"
#include "support/keyboard.h"
#include "support/picture_checks.h"

#include "app/main_menu_page.h"
#include "app/menu_entries.h"
#include "reports/reports_page.h"
#include "sales/invoice_page.h"
#include "sales/quick_invoice_page.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QSqlQuery>
#include <map>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace {

// Titles come back in the order the bar holds them, so callers can compare the whole list at once.
// When the root has no QMenuBar as its menu widget the result is an empty list, which makes a
// comparison fail instead of crashing.
QStringList cascades(QMainWindow* root) {
    QStringList titles;
    auto* bar = qobject_cast<QMenuBar*>(root->menuWidget());
    if (!bar) return titles;
    for (QAction* action : bar->actions()) titles << action->text();
    return titles;
}

// Call this only while the main screen's bar is in place, because the cast result is used without
// a check. Entries keep their menu order, and a cascade title that matches nothing gives an empty
// list.
QStringList entries(QMainWindow* root, const QString& cascade) {
    QStringList texts;
    auto* bar = qobject_cast<QMenuBar*>(root->menuWidget());
    for (QAction* action : bar->actions()) {
        if (action->text() != cascade) continue;
        for (QAction* entry : action->menu()->actions()) texts << entry->text();
    }
    return texts;
}

// Presses the key combination where the keyboard's input goes.
void press(QMainWindow* root, QKeyCombination keys) {
    // A key sent by QTest goes to the widget it is given, not to the window system's focus. When
    // no widget has the focus, focusWidget() is null and the main window takes the key instead.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : root;
    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
}

// The meta-object name includes the namespace, as in "catalog::ProductsPage", so a test can name a
// screen without including its header. A null widget gives an empty string, which equals none of
// the expected class names.
QString class_of(const QWidget* widget) {
    return widget ? QString::fromLatin1(widget->metaObject()->className()) : QString();
}

// The search goes through all descendants of the root and skips hidden dialogs, so one that was
// built but not shown does not count. Null means not shown yet, which lets a caller poll it with
// QTRY_VERIFY.
QDialog* shown_dialog(QMainWindow* root, const char* class_name) {
    for (QDialog* dialog : root->findChildren<QDialog*>()) {
        if (dialog->isVisible() && class_of(dialog) == QLatin1String(class_name)) return dialog;
    }
    return nullptr;
}

// How a test leaves an invoice screen beside its own back button.
enum class Leaving { LogoutShortcut, LogoutEntry, CloseWindow, OtherScreenShortcut };

}  // namespace

// Each test builds its own AppFixture and shares nothing with the others, so the order of the
// slots does not matter. Most follow one path: prepare the session or users, log in, act on the
// main window, flush the deleted widgets, then look at the current screen. A slot ending in _data
// fills the rows for the slot of the same name without that ending.
class TestMainMenu : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Logs in twice within one fixture, first as an ordinary user and then as the administrator.
    // The first sees five cascades and the second seven: user management and cafe settings are
    // added between the reports and the about cascade. The lists are compared as a whole, so a
    // changed order fails as well.
    void cascades_by_role() {
        AppFixture app;
        app.add_user(QStringLiteral("sara"), QStringLiteral("pw"), false);
        app.log_in(QStringLiteral("sara"), QStringLiteral("pw"));
        QCOMPARE(cascades(app.system.root()),
                 (QStringList{QStringLiteral("فاکتور"), QStringLiteral("محصولات"),
                              QStringLiteral("گزارش‌ها"), QStringLiteral("درباره برنامه"),
                              QStringLiteral("خروج")}));
        // The first session has to be closed and its widgets flushed before the second login, so
        // that the bar read next is the administrator's.
        app.system.logout();
        test_support::flush_deleted_widgets();
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QCOMPARE(cascades(app.system.root()),
                 (QStringList{QStringLiteral("فاکتور"), QStringLiteral("محصولات"),
                              QStringLiteral("گزارش‌ها"), QStringLiteral("مدیریت کاربران"),
                              QStringLiteral("تنظیمات کافه"), QStringLiteral("درباره برنامه"),
                              QStringLiteral("خروج")}));
        // The order matters beyond this test: menu_entries_open_their_screens picks the invoice
        // list as the third entry of this cascade by its position.
        QCOMPARE(
            entries(app.system.root(), QStringLiteral("فاکتور")),
            (QStringList{QStringLiteral("ثبت فاکتور سریع"), QStringLiteral("ایجاد فاکتور جدید"),
                         QStringLiteral("مشاهده فاکتورها"), QStringLiteral("بستن صندوق")}));
        // Seven agrees with the table in shortcut_runs_its_entry_data, which has six report kinds
        // for ReportsPage and one CloseReport.
        QCOMPARE(entries(app.system.root(), QStringLiteral("گزارش‌ها")).size(), 7);
        QCOMPARE(entries(app.system.root(), QStringLiteral("گزارش‌ها")).last(),
                 QStringLiteral("گزارش صندوق"));
        QCOMPARE(entries(app.system.root(), QStringLiteral("خروج")),
                 QStringList{QStringLiteral("خروج از سیستم")});
    }

    void logout_entry_returns_to_login() {
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        auto* bar = qobject_cast<QMenuBar*>(app.system.root()->menuWidget());
        // Reaches the entry by position: cascades_by_role shows logout to be the last cascade,
        // with a single entry in it.
        bar->actions().last()->menu()->actions().first()->trigger();
        test_support::flush_deleted_widgets();
        // Both halves of a logout are checked, the session's user and the menu bar. The bar is
        // asked from the root again, since the pointer taken above may no longer be valid.
        QVERIFY(!app.system.session().current_user);
        QVERIFY(!app.system.root()->menuWidget());
    }

    void tab_runs_the_quick_actions_from_the_right() {
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        const QStringList texts = {
            QStringLiteral("⚡ ثبت فاکتور سریع"), QStringLiteral("📋 ایجاد فاکتور جدید"),
            QStringLiteral("🧾 مشاهده فاکتورها"),
            QStringLiteral("📦 مدیریت محصولات"), QStringLiteral("📊 گزارش امروز")};
        QList<QWidget*> buttons;
        for (const QString& text : texts) buttons << app.button(text);
        // Four Tab presses from the first button should visit the other four in order. The start
        // itself is not part of the expected sequence, hence mid(1) in the comparison.
        const QList<QWidget*> visited = test_support::tab_sequence(buttons.first(), 4);
        QCOMPARE(visited, buttons.mid(1));
        // Tab order and position are tied together here: each later button must lie further left
        // than the one before it. x() is relative to the parent, so this compares buttons laid out
        // side by side in one parent.
        for (int i = 1; i < buttons.size(); ++i) QVERIFY(buttons[i]->x() < buttons[i - 1]->x());
    }

    // The rows fix where the line breaks fall: the name and the phone line each end in one, the
    // instagram line does not. With neither value set the text is therefore the name and a
    // trailing break. U+2066 and U+2069 are the Unicode left-to-right isolate and its end; they
    // keep a number or an id from being reordered inside the right-to-left line.
    void cafe_label_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("instagram");
        QTest::addColumn<QString>("text");
        // Plain literals may be streamed into QString columns because QTest converts a const char*
        // to a QString, reading it as UTF-8.
        QTest::newRow("neither") << ""
                                 << ""
                                 << "کافه\n";
        QTest::newRow("phone") << "021-555"
                               << "" << QStringLiteral("کافه\nتلفن: \u2066021-555\u2069\n");
        QTest::newRow("instagram")
            << ""
            << "cafe.ig" << QStringLiteral("کافه\nاینستاگرام: \u2066cafe.ig\u2069");
        QTest::newRow("both")
            << "021-555"
            << "cafe.ig"
            << QStringLiteral("کافه\nتلفن: \u2066021-555\u2069\nاینستاگرام: \u2066cafe.ig\u2069");
    }
    void cafe_label() {
        QFETCH(QString, phone);
        QFETCH(QString, instagram);
        QFETCH(QString, text);
        AppFixture app;
        // The settings are changed in the session before log_in(), because the label is read from
        // the main screen that the login brings up.
        auto& settings = app.system.session().cafe_settings;
        settings.cafe_name = QStringLiteral("کافه");
        settings.phone_number = phone;
        settings.instagram_id = instagram;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QCOMPARE(app.find<QLabel>(QStringLiteral("cafe_label"))->text(), text);
    }

    void header_lines_are_right_aligned() {
        AppFixture app;
        auto& settings = app.system.session().cafe_settings;
        settings.cafe_name = QStringLiteral("کافه ورمالین");
        settings.phone_number = QStringLiteral("021-88776655");
        settings.instagram_id = QStringLiteral("vermalin.cafe.tehran");
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        app.system.root()->resize(1366, 768);
        app.system.root()->show();
        auto* label = app.find<QLabel>(QStringLiteral("cafe_label"));
        // Geometry is settled only after the window is shown and events have run, so the test
        // waits for a real width before it measures the text.
        QTRY_VERIFY(label->isVisible() && label->width() > 0);
        // Three lines are expected: name, phone and instagram id. The helper's result is text, and
        // an empty one means that no line is out of place.
        QCOMPARE(test_support::lines_not_right_aligned(label, 3), QString());
    }

    void logo_is_squeezed_to_80_by_80() {
        AppFixture app;
        // The source is twice as wide as it is high, so scaling that kept the proportions would
        // give 80 by 40. Only squeezing gives the 80 by 80 checked below. The single fill colour
        // survives scaling, which makes the centre pixel comparable exactly.
        QImage wide(400, 200, QImage::Format_RGB32);
        wide.fill(QColor(0x27, 0xae, 0x60));
        const QString path = app.dir.filePath(QStringLiteral("wide.png"));
        QVERIFY(wide.save(path));
        app.system.session().cafe_settings.logo_path = path;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        auto* logo = app.find<QLabel>(QStringLiteral("logo_label"));
        QVERIFY(logo);
        QCOMPARE(logo->pixmap().size(), QSize(80, 80));
        QCOMPARE(logo->pixmap().toImage().pixelColor(40, 40), QColor(0x27, 0xae, 0x60));
        // The diagnostics text must not mention the logo at all when it loads. The unreadable and
        // missing cases below search for the same word, so the three tests together fix when a
        // line is written.
        QVERIFY(app.diagnostics.str().find("لوگو") == std::string::npos);
    }

    // The file exists but its content is no picture, which is told apart from a path with no file
    // at all. This case leaves a line in the diagnostics, yet the login still reaches the main
    // screen and no dialog interrupts the user.
    void unreadable_logo_gives_a_line_and_no_logo() {
        AppFixture app;
        const QString path = app.dir.filePath(QStringLiteral("not-an-image.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is text, not a picture");
        // Closing flushes the text to disk, so the login finds a file with content and not an
        // empty one.
        file.close();
        app.system.session().cafe_settings.logo_path = path;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QVERIFY(!app.find<QLabel>(QStringLiteral("logo_label")));
        QVERIFY(qobject_cast<app::MainMenuPage*>(app.screen()));
        QVERIFY(QString::fromStdString(app.diagnostics.str())
                    .contains(QStringLiteral("خطا در بارگذاری لوگو: ")));
        QVERIFY(app.dialogs.shown().isEmpty());
    }

    // A path that leads to no file counts as having no logo: there is neither a label nor a
    // diagnostic line. The file is never created, so the path is valid only as a name.
    void missing_logo_file_is_silent() {
        AppFixture app;
        app.system.session().cafe_settings.logo_path = app.dir.filePath(QStringLiteral("gone.png"));
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QVERIFY(!app.find<QLabel>(QStringLiteral("logo_label")));
        QVERIFY(app.diagnostics.str().find("لوگو") == std::string::npos);
    }

    void quick_access_buttons_from_the_right() {
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        app.system.root()->resize(1366, 768);
        app.system.root()->show();
        // Lets the pending show and layout events run, since the positions below are meaningless
        // before them.
        QCoreApplication::processEvents();
        const QStringList texts{
            QStringLiteral("⚡ ثبت فاکتور سریع"), QStringLiteral("📋 ایجاد فاکتور جدید"),
            QStringLiteral("🧾 مشاهده فاکتورها"),
            QStringLiteral("📦 مدیریت محصولات"), QStringLiteral("📊 گزارش امروز")};
        // Starting at the largest int lets the first button pass whatever its position. From then
        // on each right edge must be strictly smaller than the last, so two buttons at the same
        // place fail too.
        int previous_right = std::numeric_limits<int>::max();
        for (const QString& text : texts) {
            QPushButton* button = app.button(text);
            QVERIFY2(button, qPrintable(text));
            // The right edge is mapped to the main window's coordinates, so the comparison holds
            // even if the buttons do not share a parent.
            const int right = button->mapTo(app.system.root(), QPoint(button->width(), 0)).x();
            QVERIFY(right < previous_right);
            previous_right = right;
        }
        QCOMPARE(app.system.root()->palette().color(QPalette::Window),
                 QColor(ui::colors::kMainBackground));
        // The header: logo side at the right, the user label at the left end.
        auto* user = app.find<QLabel>(QStringLiteral("user_label"));
        auto* cafe = app.find<QLabel>(QStringLiteral("cafe_label"));
        QVERIFY(user->mapTo(app.system.root(), QPoint(0, 0)).x() <
                cafe->mapTo(app.system.root(), QPoint(0, 0)).x());
    }

    void quick_access_opens_its_screen_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("screen");
        QTest::newRow("quick invoice") << "⚡ ثبت فاکتور سریع"
                                       << "sales::QuickInvoicePage";
        QTest::newRow("new invoice") << "📋 ایجاد فاکتور جدید"
                                     << "sales::InvoicePage";
        QTest::newRow("products") << "📦 مدیریت محصولات"
                                  << "catalog::ProductsPage";
        QTest::newRow("invoice list") << "🧾 مشاهده فاکتورها"
                                      << "records::InvoicesPage";
    }
    // Goes out and back again: the click must replace the main screen and take its menu bar away,
    // and the opened screen's signal must restore both. The signal is emitted by name, so the test
    // needs no knowledge of the screen's type.
    void quick_access_opens_its_screen() {
        QFETCH(QString, button);
        QFETCH(QString, screen);
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        app.button(button)->click();
        test_support::flush_deleted_widgets();
        QCOMPARE(QString::fromLatin1(app.screen()->metaObject()->className()), screen);
        QVERIFY(!app.system.root()->menuWidget());  // the menu bar belongs to the main screen
        // After the flush no main page may remain anywhere under the root, so a page that was
        // merely hidden would fail here.
        QVERIFY(app.system.root()->findChildren<app::MainMenuPage*>().isEmpty());
        // Every screen's back signal leads to the main screen again.
        QVERIFY(QMetaObject::invokeMethod(app.screen(), "main_menu_requested"));
        test_support::flush_deleted_widgets();
        QVERIFY(qobject_cast<app::MainMenuPage*>(app.screen()));
        QVERIFY(app.system.root()->menuWidget());
    }

    void menu_entries_open_their_screens() {
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        auto* bar = qobject_cast<QMenuBar*>(app.system.root()->menuWidget());
        bar->actions().at(1)->menu()->actions().first()->trigger();  // محصولات / مدیریت محصولات
        test_support::flush_deleted_widgets();
        QCOMPARE(QString::fromLatin1(app.screen()->metaObject()->className()),
                 QStringLiteral("catalog::ProductsPage"));
        // invokeMethod() returns false when the object has no such method, so a screen without
        // this signal fails at this line.
        QVERIFY(QMetaObject::invokeMethod(app.screen(), "main_menu_requested"));
        test_support::flush_deleted_widgets();
        // The bar has to be fetched again. The earlier pointer belonged to the main screen that
        // was left, and returning to it brings a new bar.
        bar = qobject_cast<QMenuBar*>(app.system.root()->menuWidget());
        bar->actions().at(0)->menu()->actions().at(2)->trigger();  // فاکتور / مشاهده فاکتورها
        test_support::flush_deleted_widgets();
        QCOMPARE(QString::fromLatin1(app.screen()->metaObject()->className()),
                 QStringLiteral("records::InvoicesPage"));
    }

    // Each entry of the table, by its shortcut alone, runs what the entry runs, and its entry on
    // the bar shows that shortcut.
    void shortcut_runs_its_entry_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("report_type");
        // Every command in app::kMenuEntries needs a row here, because expected.at() below throws
        // for a missing one. Adding an entry to the table therefore means adding its expected
        // screen and, for ReportsPage, its report name. An empty report name skips the check of
        // the kind.
        const std::map<app::MenuCommand, std::pair<const char*, const char*>> expected = {
            {app::MenuCommand::QuickInvoice, {"sales::QuickInvoicePage", ""}},
            {app::MenuCommand::NewInvoice, {"sales::InvoicePage", ""}},
            {app::MenuCommand::InvoicesList, {"records::InvoicesPage", ""}},
            {app::MenuCommand::DayClose, {"shift::DayClosePage", ""}},
            {app::MenuCommand::Products, {"catalog::ProductsPage", ""}},
            {app::MenuCommand::DailyReport, {"reports::ReportsPage", "daily"}},
            {app::MenuCommand::WeeklyReport, {"reports::ReportsPage", "weekly"}},
            {app::MenuCommand::MonthlyReport, {"reports::ReportsPage", "monthly"}},
            {app::MenuCommand::YearlyReport, {"reports::ReportsPage", "yearly"}},
            {app::MenuCommand::CustomReport, {"reports::ReportsPage", "custom"}},
            {app::MenuCommand::UserSalesReport, {"reports::ReportsPage", "user_sales"}},
            {app::MenuCommand::CloseReport, {"shift::CloseReportPage", ""}},
            {app::MenuCommand::Users, {"administration::UsersPage", ""}},
            {app::MenuCommand::CafeSettings, {"administration::CafeSettingsPage", ""}},
            {app::MenuCommand::About, {"administration::AboutDialog", ""}},
            {app::MenuCommand::Logout, {"app::LoginPage", ""}},
        };
        int index = 0;
        for (const app::MenuEntry& entry : app::kMenuEntries) {
            const auto& [screen, report] = expected.at(entry.command);
            // The row is named after the entry's own text and carries only its index, with which
            // the test looks the entry up in the table again.
            QTest::newRow(QString::fromUtf16(entry.text).toUtf8().constData())
                << index++ << QString::fromLatin1(screen) << QString::fromLatin1(report);
        }
    }
    void shortcut_runs_its_entry() {
        QFETCH(int, index);
        QFETCH(QString, screen);
        QFETCH(QString, report_type);
        const app::MenuEntry& entry = app::kMenuEntries[index];
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QMainWindow* root = app.system.root();
        // Shown in its entry.
        QAction* shown = nullptr;
        // The entry is found by its cascade and its text together, not by index, so the bar's
        // layout need not follow the table's order.
        for (QAction* cascade : qobject_cast<QMenuBar*>(root->menuWidget())->actions()) {
            if (cascade->text() != QString::fromUtf16(entry.cascade)) continue;
            for (QAction* item : cascade->menu()->actions()) {
                if (item->text() == QString::fromUtf16(entry.text)) shown = item;
            }
        }
        QVERIFY(shown);
        QCOMPARE(shown->shortcut(), QKeySequence(entry.shortcut));
        // An empty native text would leave the user with an entry that shows no shortcut, even
        // though the key sequence matches.
        QVERIFY(!shown->shortcut().toString(QKeySequence::NativeText).isEmpty());

        // Qt's shortcuts normally work only in the active window, so the root is activated before
        // the key is sent.
        test_support::activate_window(root);
        press(root, entry.shortcut);
        test_support::flush_deleted_widgets();
        // About opens a dialog over the main screen instead of replacing it. The screen comparison
        // below would not fit, so this row checks the dialog and the unchanged page, then ends.
        if (entry.command == app::MenuCommand::About) {
            QTRY_VERIFY(shown_dialog(root, "administration::AboutDialog"));
            QVERIFY(qobject_cast<app::MainMenuPage*>(app.screen()));
            return;
        }
        QCOMPARE(class_of(app.screen()), screen);
        if (!report_type.isEmpty()) {
            // Six entries open the same class, so the class name alone cannot tell them apart and
            // the report kind has to be compared as well.
            QCOMPARE(qobject_cast<reports::ReportsPage*>(app.screen())->report_kind(),
                     reports::report_kind_named(report_type).value());
        }
        if (entry.command == app::MenuCommand::Logout) {
            QVERIFY(!app.system.session().current_user);
            // Logged out, the entries' shortcuts do nothing.
            press(root, app::kMenuEntries[0].shortcut);
            test_support::flush_deleted_widgets();
            QCOMPARE(class_of(app.screen()), screen);
        }
    }

    // The shortcuts of the administrators' entries do nothing for an ordinary user.
    void administrator_shortcuts_need_the_role() {
        AppFixture app;
        app.add_user(QStringLiteral("sara"), QStringLiteral("pw"), false);
        app.log_in(QStringLiteral("sara"), QStringLiteral("pw"));
        test_support::activate_window(app.system.root());
        // The shortcuts are taken from the table's own flag, so an administrators' entry added
        // later is covered without a change here. After each key the main screen must still be in
        // place, and no dialog may have appeared by the end.
        for (const app::MenuEntry& entry : app::kMenuEntries) {
            if (!entry.administrators_only) continue;
            press(app.system.root(), entry.shortcut);
            test_support::flush_deleted_widgets();
            QVERIFY(qobject_cast<app::MainMenuPage*>(app.screen()));
        }
        QVERIFY(app.dialogs.shown().isEmpty());
    }

    void key_opens_the_first_cascade_data() {
        QTest::addColumn<bool>("alt_alone");
        QTest::newRow("F10") << false;
        QTest::newRow("Alt pressed and released") << true;
    }
    void key_opens_the_first_cascade() {
        QFETCH(bool, alt_alone);
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QMainWindow* root = app.system.root();
        test_support::activate_window(root);
        auto* bar = qobject_cast<QMenuBar*>(root->menuWidget());
        QVERIFY(!QApplication::activePopupWidget());
        if (alt_alone) {
            // Alt held with another key is that key's, and opens nothing.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : root;
            // Two rounds are played. Alt, X, Alt released must leave no popup; then Alt pressed
            // and released alone must open one. The second round also shows that the combination
            // leaves nothing behind that blocks the next plain Alt.
            QTest::keyPress(target, Qt::Key_Alt);
            QTest::keyClick(target, Qt::Key_X, Qt::AltModifier);
            QTest::keyRelease(target, Qt::Key_Alt);
            QVERIFY(!QApplication::activePopupWidget());
            QTest::keyPress(target, Qt::Key_Alt);
            QTest::keyRelease(target, Qt::Key_Alt);
        } else {
            press(root, app::kOpenMenuBarKey);
        }
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto* first = bar->actions().first()->menu();
        // The popup must be the bar's own first menu, not just any popup such as a context menu.
        QCOMPARE(QApplication::activePopupWidget(), first);
        QCOMPARE(first->title(), QStringLiteral("فاکتور"));
        // The cascade is driven by the keyboard: Down and Return run its first entry.
        QTest::keyClick(first, Qt::Key_Down);
        // Return runs the active entry, so the test waits until Down has made one active. Both
        // keys go to the menu directly, as an open popup takes the keyboard.
        QTRY_VERIFY(first->activeAction());
        QTest::keyClick(first, Qt::Key_Return);
        test_support::flush_deleted_widgets();
        QTRY_COMPARE(class_of(app.screen()), QStringLiteral("sales::QuickInvoicePage"));
    }

    // Leaving an invoice screen that holds lines, by logging out, by another entry's shortcut
    // or by closing the main window, asks first; no keeps the screen and its lines.
    void leaving_an_invoice_asks_first_data() {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("with_lines");
        QTest::addColumn<bool>("answer");
        const std::pair<const char*, Leaving> ways[] = {
            {"logout shortcut", Leaving::LogoutShortcut},
            {"logout entry", Leaving::LogoutEntry},
            {"close", Leaving::CloseWindow},
            {"products shortcut", Leaving::OtherScreenShortcut},
        };
        for (const bool quick : {false, true}) {
            for (const auto& [name, way] : ways) {
                const QByteArray row = QByteArray(quick ? "quick, " : "standard, ") + name;
                QTest::newRow(row + ", empty") << quick << int(way) << false << false;
                QTest::newRow(row + ", yes") << quick << int(way) << true << true;
                QTest::newRow(row + ", no") << quick << int(way) << true << false;
            }
        }
    }
    void leaving_an_invoice_asks_first() {
        QFETCH(bool, quick);
        QFETCH(int, way);
        QFETCH(bool, with_lines);
        QFETCH(bool, answer);
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        // The product is inserted before the invoice screen opens, so its load can find it. The
        // quick invoice below refers to it as id 1, which relies on it being the first product in
        // the database.
        store::run_query(app.system.context().db,
                         QStringLiteral("INSERT INTO products (name, price, created_by) "
                                        "VALUES ('چای', 50000, 1)"));
        QMainWindow* root = app.system.root();
        test_support::activate_window(root);
        if (quick) {
            app.system.show_quick_invoice_page();
        } else {
            app.system.show_invoice_page();
        }
        test_support::flush_deleted_widgets();
        QWidget* page = app.screen();
        // Reads the lines from whichever invoice class the page is. It keeps the raw page pointer,
        // so it may be called only while that page still exists.
        const auto line_count = [&] {
            if (auto* standard = qobject_cast<sales::InvoicePage*>(page))
                return standard->invoice_items().size();
            return qobject_cast<sales::QuickInvoicePage*>(page)->quick_invoice_items().size();
        };
        if (with_lines) {
            if (quick) {
                // The call is resolved by name and argument types, and a mismatch returns false.
                // This adds one line without needing the button in the screen.
                QVERIFY(QMetaObject::invokeMethod(page, "increase_product_quantity",
                                                  Q_ARG(qint64, 1), Q_ARG(QString, "چای"),
                                                  Q_ARG(double, 50000.0)));
            } else {
                auto* combo = page->findChild<QComboBox*>(QStringLiteral("product_combo"));
                QTRY_COMPARE(combo->count(), 1);  // the products arrive from a worker
                combo->setEditText(combo->itemText(0));
                QVERIFY(QMetaObject::invokeMethod(page, "add_to_invoice"));
            }
            QCOMPARE(line_count(), 1);
        }
        // Forgets any dialogs shown so far, so the count of one below belongs to the leaving
        // question alone.
        app.dialogs.clear();
        app.dialogs.queue_answer(answer);

        bool closed = false;
        switch (Leaving(way)) {
            case Leaving::LogoutShortcut:
                press(root, Qt::CTRL | Qt::Key_Q);
                break;
            case Leaving::LogoutEntry:
                // The menu bar belongs to the main screen and is absent on an invoice screen, so
                // this case calls logout() itself instead of triggering an entry.
                app.system.logout();
                break;
            case Leaving::OtherScreenShortcut:
                press(root, Qt::Key_F4);
                break;
            case Leaving::CloseWindow:
                // close() returns false when the window refuses its close event, which is how an
                // answer of no is seen from outside.
                closed = root->close();
                break;
        }
        test_support::flush_deleted_widgets();

        // An empty invoice is left whatever the answer, and one with lines only on yes. The three
        // cases of each way give true for empty, true for yes and false for no.
        const bool leaves = !with_lines || answer;
        if (with_lines) {
            QCOMPARE(app.dialogs.shown().size(), 1);
            QCOMPARE(app.dialogs.last().kind, test_support::ScriptedDialogs::Kind::Question);
            QCOMPARE(app.dialogs.last().text,
                     QStringLiteral(
                         "فاکتور ذخیره نشده است. خارج می‌شوید؟"));
            // No is the default, so a hasty Return keeps the unsaved lines.
            QCOMPARE(app.dialogs.last().default_answer, ui::DefaultAnswer::No);
        } else {
            QVERIFY(app.dialogs.shown().isEmpty());
        }
        // Each way has its own sign of success: the window's visibility, the products screen, or
        // the missing user together with the login page. Each is compared with leaves, so one line
        // covers both staying and going.
        if (Leaving(way) == Leaving::CloseWindow) {
            QCOMPARE(closed, leaves);
            QCOMPARE(root->isVisible(), !leaves);
        } else if (Leaving(way) == Leaving::OtherScreenShortcut) {
            QCOMPARE(class_of(app.screen()) == QStringLiteral("catalog::ProductsPage"), leaves);
        } else {
            QCOMPARE(bool(app.system.session().current_user), !leaves);
            QCOMPARE(class_of(app.screen()) == QStringLiteral("app::LoginPage"), leaves);
        }
        // The page may be touched only here, since it can be gone once the screen was left. The
        // pointer must be the same, so a fresh page that happened to have one line would not pass.
        if (!leaves) {
            QCOMPARE(app.screen(), page);
            QCOMPARE(line_count(), 1);
        }
        // No way of leaving may store the invoice, not even after yes: the lines are dropped and
        // the table stays empty in all rows.
        QSqlQuery invoices = store::run_query(app.system.context().db,
                                              QStringLiteral("SELECT COUNT(*) FROM invoices"));
        QVERIFY(invoices.next());
        QCOMPARE(invoices.value(0).toLongLong(), qint64(0));
    }

    void screenshot() {
        AppFixture app;
        // One flat colour lets a single pixel prove that the logo was drawn, whatever the scaling
        // did to its shape.
        QImage logo(400, 200, QImage::Format_RGB32);
        logo.fill(QColor(0xe6, 0x7e, 0x22));
        const QString path = app.dir.filePath(QStringLiteral("logo.png"));
        logo.save(path);
        auto& settings = app.system.session().cafe_settings;
        settings.cafe_name = QStringLiteral("کافه ورمالین");
        settings.phone_number = QStringLiteral("021-88776655");
        settings.instagram_id = QStringLiteral("vermalin.cafe");
        settings.logo_path = path;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        app.system.root()->resize(1366, 768);
        app.system.root()->show();
        QCoreApplication::processEvents();
        const QImage picture(
            test_support::save_screenshot(app.system.root(), QStringLiteral("main_menu")));
        // An empty result means that no text in the window is cut off. The check is repeated at
        // the narrower width below.
        QCOMPARE(test_support::first_cut_text(app.system.root()), QString());
        // The logo stands in the header, drawn in its own orange.
        auto* logo_label = app.find<QLabel>(QStringLiteral("logo_label"));
        QVERIFY(logo_label && test_support::inside_parents(logo_label, app.system.root()));
        // The label's rectangle is taken in the main window's coordinates, the same ones as the
        // picture's, so its centre can be used as a pixel position directly.
        QCOMPARE(picture.pixelColor(test_support::rect_in(logo_label, app.system.root()).center()),
                 QColor(0xe6, 0x7e, 0x22));
        app.system.root()->resize(1024, 768);
        // The resize has to be laid out before the second picture is taken, or it would show the
        // positions of the wider window.
        QCoreApplication::processEvents();
        test_support::save_screenshot(app.system.root(), QStringLiteral("main_menu_1024"));
        QCOMPARE(test_support::first_cut_text(app.system.root()), QString());
    }
};

// Supplies main(), creates the application object and runs the private slots. The .moc include
// after it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMainMenu)
#include "tst_main_menu.moc"
