// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen: cascades per role, the header's cafe label, logo and user label, the
// quick-access buttons.
#include "app_fixture.h"
#include "support/keyboard.h"
#include "support/picture_checks.h"

#include "app/main_menu_page.h"
#include "ui/theme.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace {

QStringList cascades(QMainWindow* root) {
    QStringList titles;
    auto* bar = qobject_cast<QMenuBar*>(root->menuWidget());
    if (!bar) return titles;
    for (QAction* action : bar->actions()) titles << action->text();
    return titles;
}

QStringList entries(QMainWindow* root, const QString& cascade) {
    QStringList texts;
    auto* bar = qobject_cast<QMenuBar*>(root->menuWidget());
    for (QAction* action : bar->actions()) {
        if (action->text() != cascade) continue;
        for (QAction* entry : action->menu()->actions()) texts << entry->text();
    }
    return texts;
}

}  // namespace

class TestMainMenu : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cascades_by_role() {
        AppFixture app;
        app.add_user(QStringLiteral("sara"), QStringLiteral("pw"), false);
        app.log_in(QStringLiteral("sara"), QStringLiteral("pw"));
        QCOMPARE(cascades(app.system.root()),
                 (QStringList{QStringLiteral("فاکتور"), QStringLiteral("محصولات"),
                              QStringLiteral("گزارش‌ها"), QStringLiteral("درباره برنامه"),
                              QStringLiteral("خروج")}));
        app.system.logout();
        test_support::flush_deleted_widgets();
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QCOMPARE(cascades(app.system.root()),
                 (QStringList{QStringLiteral("فاکتور"), QStringLiteral("محصولات"),
                              QStringLiteral("گزارش‌ها"), QStringLiteral("مدیریت کاربران"),
                              QStringLiteral("تنظیمات کافه"), QStringLiteral("درباره برنامه"),
                              QStringLiteral("خروج")}));
        QCOMPARE(
            entries(app.system.root(), QStringLiteral("فاکتور")),
            (QStringList{QStringLiteral("ثبت فاکتور سریع"), QStringLiteral("ایجاد فاکتور جدید"),
                         QStringLiteral("مشاهده فاکتورها")}));
        QCOMPARE(entries(app.system.root(), QStringLiteral("گزارش‌ها")).size(), 6);
        QCOMPARE(entries(app.system.root(), QStringLiteral("گزارش‌ها")).last(),
                 QStringLiteral("گزارش فروش به تفکیک کاربر"));
        QCOMPARE(entries(app.system.root(), QStringLiteral("خروج")),
                 QStringList{QStringLiteral("خروج از سیستم")});
    }

    void logout_entry_returns_to_login() {
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        auto* bar = qobject_cast<QMenuBar*>(app.system.root()->menuWidget());
        bar->actions().last()->menu()->actions().first()->trigger();
        test_support::flush_deleted_widgets();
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
        const QList<QWidget*> visited = test_support::tab_sequence(buttons.first(), 4);
        QCOMPARE(visited, buttons.mid(1));
        for (int i = 1; i < buttons.size(); ++i) QVERIFY(buttons[i]->x() < buttons[i - 1]->x());
    }

    void cafe_label_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("instagram");
        QTest::addColumn<QString>("text");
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
        QTRY_VERIFY(label->isVisible() && label->width() > 0);
        QCOMPARE(test_support::lines_not_right_aligned(label, 3), QString());
    }

    void logo_is_squeezed_to_80_by_80() {
        AppFixture app;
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
        QVERIFY(app.diagnostics.str().find("لوگو") == std::string::npos);
    }

    void unreadable_logo_gives_a_line_and_no_logo() {
        AppFixture app;
        const QString path = app.dir.filePath(QStringLiteral("not-an-image.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is text, not a picture");
        file.close();
        app.system.session().cafe_settings.logo_path = path;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QVERIFY(!app.find<QLabel>(QStringLiteral("logo_label")));
        QVERIFY(qobject_cast<app::MainMenuPage*>(app.screen()));
        QVERIFY(QString::fromStdString(app.diagnostics.str())
                    .contains(QStringLiteral("خطا در بارگذاری لوگو: ")));
        QVERIFY(app.dialogs.shown().isEmpty());
    }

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
        QCoreApplication::processEvents();
        const QStringList texts{
            QStringLiteral("⚡ ثبت فاکتور سریع"), QStringLiteral("📋 ایجاد فاکتور جدید"),
            QStringLiteral("🧾 مشاهده فاکتورها"),
            QStringLiteral("📦 مدیریت محصولات"), QStringLiteral("📊 گزارش امروز")};
        int previous_right = std::numeric_limits<int>::max();
        for (const QString& text : texts) {
            QPushButton* button = app.button(text);
            QVERIFY2(button, qPrintable(text));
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
    void quick_access_opens_its_screen() {
        QFETCH(QString, button);
        QFETCH(QString, screen);
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        app.button(button)->click();
        test_support::flush_deleted_widgets();
        QCOMPARE(QString::fromLatin1(app.screen()->metaObject()->className()), screen);
        QVERIFY(!app.system.root()->menuWidget());  // the menu bar belongs to the main screen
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
        QVERIFY(QMetaObject::invokeMethod(app.screen(), "main_menu_requested"));
        test_support::flush_deleted_widgets();
        bar = qobject_cast<QMenuBar*>(app.system.root()->menuWidget());
        bar->actions().at(0)->menu()->actions().at(2)->trigger();  // فاکتور / مشاهده فاکتورها
        test_support::flush_deleted_widgets();
        QCOMPARE(QString::fromLatin1(app.screen()->metaObject()->className()),
                 QStringLiteral("records::InvoicesPage"));
    }

    void screenshot() {
        AppFixture app;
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
        QCOMPARE(test_support::first_cut_text(app.system.root()), QString());
        // The logo stands in the header, drawn in its own orange.
        auto* logo_label = app.find<QLabel>(QStringLiteral("logo_label"));
        QVERIFY(logo_label && test_support::inside_parents(logo_label, app.system.root()));
        QCOMPARE(picture.pixelColor(test_support::rect_in(logo_label, app.system.root()).center()),
                 QColor(0xe6, 0x7e, 0x22));
        app.system.root()->resize(1024, 768);
        QCoreApplication::processEvents();
        test_support::save_screenshot(app.system.root(), QStringLiteral("main_menu_1024"));
        QCOMPARE(test_support::first_cut_text(app.system.root()), QString());
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_main_menu.moc"
