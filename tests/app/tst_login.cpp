// SPDX-License-Identifier: GPL-3.0-or-later
// Logging in and out: refusals, the two kinds of account, the Return key, the credit panel.
#include "app_fixture.h"
#include "support/child_run.h"
#include "support/keyboard.h"
#include "support/picture_checks.h"

#include "app/login_page.h"
#include "app/main_menu_page.h"
#include "ui/link_label.h"
#include "ui/theme.h"

#include <sys/stat.h>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <iostream>

namespace {

// The child mode: the program started in the current folder (whose logo.png may be a special
// file), with the cafe logo at the given path, then the administrator logging in; what the
// login and main screens show goes to the standard output.
const QString kLogoMode = QStringLiteral("--log-in-with-logo");

// Takes the cafe logo's path as its first argument and prints what the screens show;
// fifo_logos_do_not_hold_up_login compares these lines exactly, so their wording and order must
// change together with that test.
int log_in_with_logo_as_child(const QStringList& arguments) {
    AppFixture app;
    const QString logo = arguments.value(0);
    // Read before the login, because this label belongs to the login screen. The text is the cup
    // when no picture could be used.
    std::cout << "credit logo: "
              << app.find<QLabel>(QStringLiteral("credit_logo_label"))->text().toStdString()
              << std::endl;
    // The path is put both into the database row and, below, into the settings the session already
    // holds, so the main screen meets it in whichever of the two it reads.
    store::run_query(app.system.context().db,
                     QStringLiteral("UPDATE cafe_settings SET logo_path = ? WHERE id = 1"), {logo});
    app.system.context().session.cafe_settings.logo_path = logo;
    app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
    const bool main_screen = app.find<QWidget>(QStringLiteral("main_menu_page")) != nullptr;
    const bool logo_shown = app.find<QLabel>(QStringLiteral("logo_label")) != nullptr;
    // The two values print as 1 or 0. std::endl flushes, so the lines written so far are not lost
    // if the child is killed later.
    std::cout << "main screen: " << main_screen << ", logo shown: " << logo_shown << std::endl;
    // Only the logo's lines: the icon search, on a timer of its own, may have spoken too.
    for (const QString& line : QString::fromStdString(app.diagnostics.str()).split('\n')) {
        if (line.contains(QStringLiteral("لوگو"))) std::cout << line.toStdString() << std::endl;
    }
    // Success means only that the login did not hang or crash; whether a logo was shown is judged
    // by the parent from the text.
    return 0;
}

}  // namespace

// Qt Test runs the slots in the order they are declared, so a new test belongs below the first
// one. No login carries over between tests, since those working in this process each build an
// AppFixture of their own.
class TestLogin : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs first, so it sees the first login screen of this run, built by start-up alone.
    void first_login_screen_is_readable() {
        AppFixture app;
        QWidget* root = app.system.root();
        // The size is fixed and the pending events are handled before the picture is taken, so
        // that the layout has settled and the pixel positions below hold.
        root->resize(1366, 768);
        root->show();
        QCoreApplication::processEvents();
        const QString path = test_support::save_screenshot(root, QStringLiteral("first_login"));
        // The checks read the saved file back, so a picture that could not be written shows up as
        // a null image.
        const QImage picture(path);
        QVERIFY(!picture.isNull());
        auto* outer = app.find<QFrame>(QStringLiteral("login_outer_frame"));
        // The card's rectangle is put into the root's coordinates, which are also those of the
        // picture.
        const QRect card = test_support::rect_in(outer, root);
        const QColor theme(ui::colors::kThemeBackground);
        // The frame's own margin, left free of widgets, shows the theme's background.
        QCOMPARE(picture.pixelColor(card.topLeft() + QPoint(5, 5)), theme);
        // QRect's bottomRight is the last point inside the rectangle: for a card 100 by 50 at the
        // origin it is (99, 49), and 5 less each way gives (94, 44), still in the margin.
        QCOMPARE(picture.pixelColor(card.bottomRight() - QPoint(5, 5)), theme);
        // This point is counted from the window's own corner, not the card's, and shows the ground
        // around the card.
        QCOMPARE(picture.pixelColor(5, 5), QColor(ui::colors::kDarkSlate));
        // The title's and the labels' letters stand out from the card.
        const auto* credit = app.find<QFrame>(QStringLiteral("credit_panel"));
        for (QLabel* label : outer->findChildren<QLabel*>()) {
            // The credit panel has its own white ground.
            if (label->text().isEmpty() || credit->isAncestorOf(label)) continue;
            const QRect area = test_support::rect_in(label, root);
            // The strongest contrast in the label's area is what counts, because many of its
            // pixels are plain background or softened letter edges that would say nothing about
            // the letters.
            QVERIFY2(test_support::strongest_contrast(picture, area, theme) >= 4.5,
                     qPrintable(label->text()));
            QVERIFY2(test_support::label_shows_whole_text(label), qPrintable(label->text()));
        }
        QVERIFY(test_support::inside_parents(outer, root));
    }

    // The state right after start-up: the login page with the default cafe name in its title, a
    // hidden password and no menu bar, since nobody is logged in.
    void the_login_screen() {
        AppFixture app;
        QVERIFY(app.started);
        // qobject_cast gives null for a page of another class, so this checks which screen is up;
        // the other tests use it in the same way.
        QVERIFY(qobject_cast<app::LoginPage*>(app.screen()));
        QCOMPARE(app.system.root()->windowTitle(), QStringLiteral("سیستم حسابداری کافه و رستوران"));
        QCOMPARE(app.find<QLabel>(QStringLiteral("login_title_label"))->text(),
                 QStringLiteral("ورود به سیستم\nنام کافه شما"));
        QCOMPARE(app.find<QLineEdit>(QStringLiteral("password_entry"))->echoMode(),
                 QLineEdit::Password);
        QVERIFY(!app.system.root()->menuWidget());
        QCOMPARE(app.system.root()->palette().color(QPalette::Window),
                 QColor(ui::colors::kDarkSlate));
    }

    // There are two messages: one when either entry is empty, one when both are filled but do not
    // match an account.
    void refusals_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString empty = QStringLiteral("لطفا نام کاربری و رمز عبور را وارد کنید");
        const QString wrong = QStringLiteral("نام کاربری یا رمز عبور اشتباه است");
        const QString secret = test_support::kAdminPassword;
        QTest::newRow("both empty") << ""
                                    << "" << empty;
        QTest::newRow("empty password") << "admin"
                                        << "" << empty;
        QTest::newRow("empty name") << "" << secret << empty;
        QTest::newRow("wrong password") << "admin"
                                        << "wrong" << wrong;
        // With the right password given, this row and the next show that the name is compared
        // exactly: neither letter case nor a trailing blank is forgiven.
        QTest::newRow("name in other case") << "Admin" << secret << wrong;
        QTest::newRow("name with trailing blank") << "admin " << secret << wrong;
        QTest::newRow("password with trailing blank")
            << "admin" << secret + QLatin1Char(' ') << wrong;
        // An unknown name gets the same message as a wrong password, so the refusal does not tell
        // which names exist.
        QTest::newRow("unknown user") << "nobody" << secret << wrong;
    }
    // Each refusal must give exactly one error box, leave the login page up and set no user in the
    // session.
    void refusals() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, message);
        AppFixture app;
        app.log_in(username, password);
        QCOMPARE(app.dialogs.shown().size(), 1);
        QCOMPARE(app.dialogs.last().kind, test_support::ScriptedDialogs::Kind::Error);
        QCOMPARE(app.dialogs.last().title, QStringLiteral("خطا"));
        QCOMPARE(app.dialogs.last().text, message);
        QVERIFY(qobject_cast<app::LoginPage*>(app.screen()));
        QVERIFY(!app.system.session().current_user);
        // Both entries keep what was typed.
        QCOMPARE(app.find<QLineEdit>(QStringLiteral("username_entry"))->text(), username);
        QCOMPARE(app.find<QLineEdit>(QStringLiteral("password_entry"))->text(), password);
    }

    void administrator_logs_in() {
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QVERIFY(app.dialogs.shown().isEmpty());
        QVERIFY(qobject_cast<app::MainMenuPage*>(app.screen()));
        // The check above ends the test if the login failed, so there is a user to refer to here.
        const auto& user = *app.system.session().current_user;
        QCOMPARE(user.username, QStringLiteral("admin"));
        QCOMPARE(user.is_admin, 1);
        // An administrator's name is followed by the role in brackets; ordinary_user_logs_in
        // checks that the label is the bare name otherwise.
        QCOMPARE(app.find<QLabel>(QStringLiteral("user_label"))->text(),
                 QStringLiteral("کاربر: admin (مدیر سیستم)"));
    }

    void ordinary_user_logs_in() {
        AppFixture app;
        // The password has a blank inside it, which must be kept like any other character.
        app.add_user(QStringLiteral("sara"), QStringLiteral("pass word"), false);
        app.log_in(QStringLiteral("sara"), QStringLiteral("pass word"));
        QVERIFY(qobject_cast<app::MainMenuPage*>(app.screen()));
        QCOMPARE(app.system.session().current_user->is_admin, 0);
        QCOMPARE(app.find<QLabel>(QStringLiteral("user_label"))->text(),
                 QStringLiteral("کاربر: sara"));
    }

    void return_key_logs_in_only_on_the_login_screen() {
        AppFixture app;
        app.system.root()->show();
        // With both entries empty, the refusal for empty entries proves that Return in the name
        // entry reaches the login.
        QTest::keyClick(app.find<QLineEdit>(QStringLiteral("username_entry")), Qt::Key_Return);
        QCOMPARE(app.dialogs.texts(test_support::ScriptedDialogs::Kind::Error),
                 QStringList{QStringLiteral("لطفا نام کاربری و رمز عبور را وارد کنید")});
        // type_login only fills the entries here; it is the key press on the password entry that
        // must log in.
        app.type_login(QStringLiteral("admin"), test_support::kAdminPassword);
        QTest::keyClick(app.find<QLineEdit>(QStringLiteral("password_entry")), Qt::Key_Return);
        test_support::flush_deleted_widgets();
        QVERIFY(qobject_cast<app::MainMenuPage*>(app.screen()));
        // The refusal from the first key press is dropped, so the empty list checked below speaks
        // only of the main screen.
        app.dialogs.clear();
        // On the main screen Return starts nothing.
        app.screen()->setFocus();
        QTest::keyClick(app.screen(), Qt::Key_Return);
        // Return goes to the page and to the window itself, so a login handler left behind on
        // either would show up.
        QTest::keyClick(app.system.root(), Qt::Key_Return);
        QVERIFY(app.dialogs.shown().isEmpty());
        QVERIFY(qobject_cast<app::MainMenuPage*>(app.screen()));
    }

    void tab_runs_name_password_button() {
        AppFixture app;
        QLineEdit* name = app.find<QLineEdit>(QStringLiteral("username_entry"));
        QLineEdit* password = app.find<QLineEdit>(QStringLiteral("password_entry"));
        // Three steps from the name must come back to it, so the ring holds just the two entries
        // and the button; another widget taking focus by Tab would break it.
        const QList<QWidget*> expected = {password, app.button(QStringLiteral("ورود")), name};
        QCOMPARE(test_support::tab_sequence(name, 3), expected);
    }

    void logout_returns_to_an_empty_login_screen() {
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        // The menu must be there before the logout, otherwise its absence afterwards would prove
        // nothing.
        QVERIFY(app.system.root()->menuWidget());
        app.system.logout();
        test_support::flush_deleted_widgets();
        QVERIFY(qobject_cast<app::LoginPage*>(app.screen()));
        QVERIFY(!app.system.session().current_user);
        QVERIFY(!app.system.root()->menuWidget());
        // A fresh screen is expected: the name typed for the last login must not remain, in
        // contrast to a refusal, which keeps both entries.
        QVERIFY(app.find<QLineEdit>(QStringLiteral("username_entry"))->text().isEmpty());
        QVERIFY(app.find<QLineEdit>(QStringLiteral("password_entry"))->text().isEmpty());
    }

    void main_screen_needs_a_logged_in_user() {
        AppFixture app;
        // Asked for directly, without a login: the program must stay on the login page and put up
        // no menu.
        app.system.show_main_menu();
        test_support::flush_deleted_widgets();
        QVERIFY(qobject_cast<app::LoginPage*>(app.screen()));
        QVERIFY(!app.system.root()->menuWidget());
    }

    void title_follows_the_cafe_name_after_logout() {
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        // Only the session's settings change, not the database, so the new title shows that the
        // login page built after logout takes the name from the session.
        app.system.session().cafe_settings.cafe_name = QStringLiteral("کافه نو");
        app.system.logout();
        test_support::flush_deleted_widgets();
        QCOMPARE(app.find<QLabel>(QStringLiteral("login_title_label"))->text(),
                 QStringLiteral("ورود به سیستم\nکافه نو"));
    }

    void credit_link_hovers_and_opens_the_web_address() {
        AppFixture app;
        auto* link = app.find<ui::LinkLabel>(QStringLiteral("credit_link_label"));
        QVERIFY(link);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(link->styleSheet().contains(QStringLiteral("#3498db")));
        // The enter and leave events are made by hand, so no real pointer is needed. sendEvent
        // returns only when the event has been handled, so the style can be checked on the next
        // line.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(link, &enter);
        QVERIFY(link->styleSheet().contains(QStringLiteral("#2980b9")));
        QVERIFY(link->font().underline());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(link, &leave);
        QVERIFY(link->styleSheet().contains(QStringLiteral("#3498db")));
        QVERIFY(!link->font().underline());
        QTest::mouseClick(link, Qt::LeftButton);
        // Exactly one address was opened, and it is the very text the link shows.
        QCOMPARE(app.urls.opened(), QStringList{link->text()});
        QVERIFY(link->text().startsWith(QStringLiteral("https://")));
    }

    // logo.png of the working folder, whatever picture format it holds, or the cup without one.
    void credit_logo_from_the_working_directory_data() {
        QTest::addColumn<QByteArray>("format");  // empty: no logo.png
        QTest::newRow("none") << QByteArray();
        QTest::newRow("a PNG picture") << QByteArray("PNG");
        QTest::newRow("a JPEG picture named logo.png") << QByteArray("JPEG");
        QTest::newRow("a BMP picture named logo.png") << QByteArray("BMP");
    }
    void credit_logo_from_the_working_directory() {
        QFETCH(QByteArray, format);
        const QString previous = QDir::currentPath();
        QTemporaryDir folder;
        // The working folder belongs to the whole process, so the former one is kept and set again
        // at the end for the tests that follow.
        QDir::setCurrent(folder.path());
        if (!format.isEmpty()) {
            QImage picture(48, 32, QImage::Format_RGB32);
            picture.fill(Qt::red);
            // The format is given outright; without it QImage would choose PNG from the file's
            // suffix and the JPEG and BMP rows would test nothing new.
            QVERIFY(picture.save(QStringLiteral("logo.png"), format.constData()));
        }
        {
            // The inner block ends the program's life while its working folder is still current
            // and still exists.
            AppFixture app;
            const auto* logo = app.find<QLabel>(QStringLiteral("credit_logo_label"));
            if (format.isEmpty()) {
                QCOMPARE(logo->text(), QStringLiteral("☕"));
            } else {
                QCOMPARE(logo->pixmap().size(), QSize(48, 32));  // shown at its own size
                const QColor middle = logo->pixmap().toImage().pixelColor(24, 16);
                // JPEG is lossy, so pure red may come back slightly changed. The check asks for
                // nearly red at (24, 16), the middle of the 48 by 32 picture, not for the exact
                // colour.
                QVERIFY2(middle.red() > 240 && middle.green() < 16, qPrintable(middle.name()));
            }
        }
        QDir::setCurrent(previous);
    }

    // A FIFO as logo.png and as the cafe logo: both screens come up without a logo and with one
    // line each saying why, in a child killed after a bound so that a hang fails the test.
    void fifo_logos_do_not_hold_up_login() {
        QTemporaryDir folder;
        const QString credit_logo = folder.filePath(QStringLiteral("logo.png"));
        const QString cafe_logo = folder.filePath(QStringLiteral("cafe_logo.png"));
        for (const QString& fifo : {credit_logo, cafe_logo}) {
            // Opening a FIFO for reading normally waits until somebody opens it for writing, which
            // nobody does here, so a plain open of the logo would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        }
        // The child starts in the scratch folder, where logo.png is the first FIFO; the second one
        // goes to it as the argument. The bound is 15 seconds.
        const test_support::ChildRun run =
            test_support::run_this_program(kLogoMode, {cafe_logo}, 15'000, folder.path());
        QVERIFY2(run.finished, "the login with a FIFO logo did not end");
        QCOMPARE(run.exit_code, 0);
        // Compared as one text, so that a failure shows what the child said.
        QCOMPARE(run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('|')),
                 (QStringList{QStringLiteral("credit logo: ☕"),
                              QStringLiteral("main screen: 1, logo shown: 0"),
                              QStringLiteral("خطا در بارگذاری لوگو: not a regular file")})
                     .join(QLatin1Char('|')));
        // The credit logo's message is looked for on standard error, where it names logo.png; the
        // cafe logo's came through the diagnostics that the child printed.
        QVERIFY2(run.errors.contains(QStringLiteral("خطا در بارگذاری لوگو: logo.png: not a "
                                                    "regular file\n")),
                 qPrintable(run.errors));
    }

    void credit_lines_are_right_aligned() {
        AppFixture app;
        app.system.root()->resize(1366, 768);
        app.system.root()->show();
        auto* credit = app.find<QLabel>(QStringLiteral("credit_text_label"));
        // Waits until the label has been laid out; with no width yet there would be no lines to
        // measure.
        QTRY_VERIFY(credit->isVisible() && credit->width() > 0);
        QCOMPARE(test_support::lines_not_right_aligned(credit, 3), QString());
    }

    void screenshot() {
        AppFixture app;
        app.system.root()->resize(1366, 768);
        app.system.root()->show();
        QCoreApplication::processEvents();
        test_support::save_screenshot(app.system.root(), QStringLiteral("login"));
        // The helper's answer is the text that is cut off, so an empty string means that every
        // text fits. It is asked again after the window is narrowed to 1024, where texts run out
        // of room sooner.
        QCOMPARE(test_support::first_cut_text(app.system.root()), QString());
        app.system.root()->resize(1024, 768);
        QCoreApplication::processEvents();
        test_support::save_screenshot(app.system.root(), QStringLiteral("login_1024"));
        QCOMPARE(test_support::first_cut_text(app.system.root()), QString());
        QVERIFY(test_support::inside_parents(app.find<QFrame>(QStringLiteral("login_outer_frame")),
                                             app.system.root()));
    }
};

// This program plays two parts: started with kLogoMode it runs log_in_with_logo_as_child,
// otherwise the tests, one of which starts it again in that mode.
int main(int argc, char** argv) {
    return test_support::run_tests_or_child<TestLogin>(argc, argv, kLogoMode,
                                                       log_in_with_logo_as_child);
}
#include "tst_login.moc"
