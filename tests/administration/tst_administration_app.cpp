// SPDX-License-Identifier: GPL-3.0-or-later
// The administration screens inside the whole program: the role test on opening, the menu
// entries, a new password at the next login, saved settings on the next main screen, login
// title and receipt, the logo across a restart, broken and huge logo files, the about window.
#include "app/app_fixture.h"

#include "administration/about_dialog.h"
#include "app/main_menu_page.h"
#include "printing/print_dialog.h"
#include "records/invoice_details_dialog.h"
#include "ui/maker.h"
#include "ui/theme.h"
#include "workbook/sheet_reader.h"

#include <QCheckBox>
#include <QDialog>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QtEndian>

namespace {

// Drives the whole program through its menus, buttons and dialogs and checks what the
// administration screens leave behind. Each test body builds its own AppFixture and logs in; an
// answer to a dialog, a text or a path, has to be queued before the click that asks for it.
// Widgets are found by object name, so flush_deleted_widgets() runs after a change of screen,
// before the next lookup. Results are read from the recorded dialogs, print jobs, opened links and
// diagnostics.
const QString kNoAccess = QStringLiteral("شما دسترسی به این بخش را ندارید");

// Finds the cascade and then the entry by their exact texts. A failed check here only leaves this
// helper: the test is marked as failed, but its body runs on.
void trigger_menu_entry(QMainWindow* root, const QString& cascade, const QString& entry) {
    // menuWidget() is asked instead of menuBar() because QMainWindow::menuBar() creates an empty
    // bar when there is none, which would hide that the screen has no menu.
    auto* bar = qobject_cast<QMenuBar*>(root->menuWidget());
    QVERIFY(bar);
    for (QAction* action : bar->actions()) {
        if (action->text() != cascade) continue;
        for (QAction* item : action->menu()->actions()) {
            if (item->text() == entry) {
                item->trigger();
                test_support::flush_deleted_widgets();
                // Returns at once, because the entry may have replaced the screen and its menu
                // bar, so `bar` and its actions must not be touched again.
                return;
            }
        }
    }
    QFAIL(qPrintable(QStringLiteral("no menu entry ") + entry));
}

// The username stands in column 1. An unknown name leaves nothing selected and reports no failure,
// so the caller notices only through what follows.
void select_user(QTreeWidget* tree, const QString& username) {
    tree->clearSelection();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(1) == username) tree->topLevelItem(i)->setSelected(true);
    }
}

// A PNG of the given size whose every pixel is black: one bit per pixel, so even 20,000 by
// 20,000 pixels compress to a small file.
void write_huge_png(const QString& path, int width, int height) {
    // Builds one PNG chunk: a big-endian length, the four-letter type, the data and a CRC. The
    // length counts the data alone, 13 for IHDR, while the CRC covers type and data.
    auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
        const QByteArray body = type + data;
        out += body;
        QByteArray crc(4, '\0');
        // CRC-32 of type and data, as PNG defines it.
        quint32 c = 0xffffffffu;
        for (unsigned char byte : body) {
            c ^= byte;
            // `0u - (c & 1u)` is all ones when the low bit is set and zero otherwise, so the
            // polynomial is mixed in only for a set bit, without a branch.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        qToBigEndian<quint32>(c ^ 0xffffffffu, crc.data());
        return out + crc;
    };
    // The last three bytes, for compression, filter and interlace methods, keep the zero they are
    // filled with, the plain choice for each.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(width), header.data());
    qToBigEndian<quint32>(static_cast<quint32>(height), header.data() + 4);
    header[8] = 1;  // bit depth
    header[9] = 0;  // greyscale
    // One filter byte, then the pixels at eight to a byte, rounded up: a width of 20,000 gives 1 +
    // 2,500 = 2,501 bytes.
    const int row_bytes = 1 + (width + 7) / 8;
    // 2,501 bytes times 20,000 rows is about 50 MB of zeros. The cast makes the product a
    // qsizetype, so larger sizes do not overflow an int.
    const QByteArray raw(qsizetype(row_bytes) * height, '\0');
    const QByteArray compressed = qCompress(raw, 9).mid(4);  // a zlib stream without Qt's length
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x89PNG\r\n\x1a\n", 8));
    file.write(chunk("IHDR", header));
    file.write(chunk("IDAT", compressed));
    file.write(chunk("IEND", QByteArray()));
}

}  // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data supplies the rows for
// the test of the same name.
class TestAdministrationApp : public QObject {
    Q_OBJECT
  private Q_SLOTS:

    void a_non_administrator_is_refused_and_keeps_the_screen_data() {
        QTest::addColumn<bool>("users");
        QTest::newRow("users") << true;
        QTest::newRow("cafe settings") << false;
    }
    void a_non_administrator_is_refused_and_keeps_the_screen() {
        QFETCH(bool, users);
        AppFixture app;
        // The last argument makes the user an ordinary one; the tests that need a second
        // administrator pass true.
        app.add_user(QStringLiteral("sara"), QStringLiteral("pw"), false);
        app.log_in(QStringLiteral("sara"), QStringLiteral("pw"));
        // The addresses of the screen and the menu bar are kept to show that the refusal leaves
        // the very same widgets in place, not rebuilt copies.
        QWidget* before = app.screen();
        QWidget* bar = app.system.root()->menuWidget();
        QVERIFY(before && bar);
        // Dialogs recorded up to now are dropped, so that the count of 1 below is the refusal
        // alone.
        app.dialogs.clear();
        if (users) {
            app.system.show_users_page();
        } else {
            app.system.show_cafe_settings_page();
        }
        // Deletions still pending are carried out first; otherwise a screen already given up could
        // still look present.
        test_support::flush_deleted_widgets();
        QCOMPARE(app.dialogs.shown().size(), 1);
        QCOMPARE(app.dialogs.last().title, QStringLiteral("خطا"));
        QCOMPARE(app.dialogs.last().text, kNoAccess);
        QCOMPARE(app.screen(), before);
        QCOMPARE(app.system.root()->menuWidget(), bar);
        QCOMPARE(app.screen()->objectName(), QStringLiteral("main_menu_page"));
    }

    void menu_entries_open_the_screens_and_back_returns() {
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        // The cascade and its entry carry the same text, here and in the other two menus used
        // below.
        trigger_menu_entry(app.system.root(), QStringLiteral("مدیریت کاربران"),
                           QStringLiteral("مدیریت کاربران"));
        QCOMPARE(app.screen()->objectName(), QStringLiteral("users_page"));
        // The users screen has no menu bar, so the test has to go back to the main menu before it
        // can trigger the next entry.
        QVERIFY(!app.system.root()->menuWidget());
        app.button(QStringLiteral("بازگشت به منوی اصلی"))->click();
        test_support::flush_deleted_widgets();
        QCOMPARE(app.screen()->objectName(), QStringLiteral("main_menu_page"));
        trigger_menu_entry(app.system.root(), QStringLiteral("تنظیمات کافه"),
                           QStringLiteral("تنظیمات کافه"));
        QCOMPARE(app.screen()->objectName(), QStringLiteral("cafe_settings_page"));
        app.button(QStringLiteral("بازگشت به منوی اصلی"))->click();
        test_support::flush_deleted_widgets();
        trigger_menu_entry(app.system.root(), QStringLiteral("درباره برنامه"),
                           QStringLiteral("درباره برنامه"));
        QVERIFY(app.find<administration::AboutDialog>(QStringLiteral("about_dialog")));
        // The about window opens over the main menu and does not replace it, so there is no way
        // back to click.
        QCOMPARE(app.screen()->objectName(), QStringLiteral("main_menu_page"));
    }

    void a_new_password_admits_the_user_at_the_next_login() {
        AppFixture app;
        // A second administrator is needed so that the password of "admin" is changed by someone
        // else's session.
        app.add_user(QStringLiteral("boss"), QStringLiteral("boss-pw"), true);
        app.log_in(QStringLiteral("boss"), QStringLiteral("boss-pw"));
        app.system.show_users_page();
        test_support::flush_deleted_widgets();
        // The seeded "admin" gets a new password from another administrator.
        select_user(app.find<QTreeWidget>(QStringLiteral("users_tree")), QStringLiteral("admin"));
        // Answers the prompt that the button click opens, so it must be queued before the click.
        app.dialogs.queue_text(QStringLiteral("fresh-pw"));
        app.button(QStringLiteral("تغییر رمز عبور"))->click();
        QCOMPARE(app.dialogs.last().text, QStringLiteral("رمز عبور با موفقیت تغییر یافت"));
        app.system.logout();
        test_support::flush_deleted_widgets();

        // The old password is tried first, while the login screen is up. Its refusal shows that
        // the change replaced the password and did not just add a second valid one.
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QCOMPARE(app.dialogs.last().text, QStringLiteral("نام کاربری یا رمز عبور اشتباه است"));
        QCOMPARE(app.screen()->objectName(), QStringLiteral("login_page"));
        app.log_in(QStringLiteral("admin"), QStringLiteral("fresh-pw"));
        QCOMPARE(app.screen()->objectName(), QStringLiteral("main_menu_page"));
    }

    void saved_settings_show_on_the_next_screens_and_receipts() {
        AppFixture app;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        app.system.show_cafe_settings_page();
        test_support::flush_deleted_widgets();
        app.find<QLineEdit>(QStringLiteral("cafe_name_entry"))
            ->setText(QStringLiteral("کافه نارنج"));
        app.find<QLineEdit>(QStringLiteral("phone_number_entry"))
            ->setText(QStringLiteral("0211234"));
        app.find<QLineEdit>(QStringLiteral("instagram_id_entry"))
            ->setText(QStringLiteral("narenj"));
        app.button(QStringLiteral("ذخیره تنظیمات"))->click();
        QCOMPARE(app.dialogs.last().text, QStringLiteral("تنظیمات با موفقیت ذخیره شد"));

        // The main menu is built anew on the way back, and its header must show the values just
        // saved without a new login.
        app.button(QStringLiteral("بازگشت به منوی اصلی"))->click();
        test_support::flush_deleted_widgets();
        const QString header = app.find<QLabel>(QStringLiteral("cafe_label"))->text();
        QVERIFY2(header.contains(QStringLiteral("کافه نارنج")), qPrintable(header));
        QVERIFY(header.contains(QStringLiteral("0211234")));
        QVERIFY(header.contains(QStringLiteral("narenj")));

        // The receipt of an invoice printed after the save.
        store::run_query(app.system.context().db,
                         QStringLiteral("INSERT INTO invoices (invoice_number, customer_name, "
                                        "total_amount, created_by) VALUES ('INV-1', 'x', 5, 1)"));
        printing::print_invoice(app.system.context(), app.printers, 1);
        // Takes the first QDialog found under the main window, so no other dialog may be open
        // there at this point.
        auto* print_dialog = app.system.root()->findChild<QDialog*>();
        QVERIFY(print_dialog);
        test_support::button(print_dialog, QStringLiteral("چاپ"))->click();
        QCOMPARE(app.printers.jobs().size(), 1);
        const QString receipt = app.printers.jobs()[0].lines.join(QLatin1Char('\n'));
        QVERIFY2(receipt.contains(QStringLiteral("کافه نارنج")), qPrintable(receipt));
        QVERIFY(receipt.contains(QStringLiteral("0211234")));

        // The single-invoice workbook exported after the save carries the new name below its title.
        const QString path = app.dir.filePath(QStringLiteral("invoice.xlsx"));
        // The export asks where to save; this path answers it, and the finished workbook is then
        // read back from the same place.
        app.dialogs.queue_path(path);
        records::export_invoice_to_excel(app.system.context(), 1, {});
        QCOMPARE(workbook::SheetReader(path).row(1)[0].text, QStringLiteral("کافه نارنج"));

        // The login title must follow the saved name within the same run, with no restart between.
        app.system.logout();
        test_support::flush_deleted_widgets();
        QVERIFY(app.find<QLabel>(QStringLiteral("login_title_label"))
                    ->text()
                    .contains(QStringLiteral("کافه نارنج")));
    }

    void a_chosen_logo_not_saved_is_gone_after_a_restart() {
        AppFixture app;
        const QString stored = app.dir.filePath(QStringLiteral("stored.png"));
        const QString chosen = app.dir.filePath(QStringLiteral("chosen.png"));
        // Twice as wide as high on purpose: scaling that kept the proportions would give 80 by 40,
        // not the 80 by 80 checked below.
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(QColor(0, 160, 0));
        QVERIFY(picture.save(stored));
        // The same picture is refilled in red, so the colour of the label tells which of the two
        // files is on show.
        picture.fill(QColor(200, 0, 0));
        QVERIFY(picture.save(chosen));

        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        app.system.show_cafe_settings_page();
        test_support::flush_deleted_widgets();
        // The first logo is chosen and saved; the second, further down, is chosen only. That
        // difference is what the restart has to bring out.
        app.dialogs.queue_path(stored);
        app.button(QStringLiteral("انتخاب فایل"))->click();
        app.button(QStringLiteral("ذخیره تنظیمات"))->click();
        app.dialogs.queue_path(chosen);
        app.button(QStringLiteral("انتخاب فایل"))->click();
        app.button(QStringLiteral("بازگشت به منوی اصلی"))->click();
        test_support::flush_deleted_widgets();

        // This run shows the chosen logo, scaled to 80 by 80.
        auto* logo = app.find<QLabel>(QStringLiteral("logo_label"));
        QVERIFY(logo);
        const QImage shown = logo->pixmap().toImage();
        QCOMPARE(shown.size(), QSize(80, 80));
        // The middle pixel is red, so the unsaved choice is in use for the rest of this run.
        QCOMPARE(QColor(shown.pixel(40, 40)), QColor(200, 0, 0));

        app.system.close_run();  // the restart is a later run on the same file
        // The second system gets the same database and resource paths. What it knows of the logo
        // has to come from the file, since the first run's session is not handed over.
        app::AccountingSystem restarted(
            app::Services{app.dialogs, app.printers, app.clock, app.urls, app.diagnostics},
            app.dir.filePath(QStringLiteral("cafe_accounting.db")),
            app.dir.filePath(QStringLiteral("resources")));
        QVERIFY(restarted.start(test_support::kAdminPassword));
        // The green logo's path comes back: saving wrote it, while the red one was never stored.
        QCOMPARE(restarted.session().cafe_settings.logo_path, stored);
    }

    void an_unreadable_logo_shows_no_logo_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not an image") << QStringLiteral("text");
        QTest::newRow("truncated") << QStringLiteral("truncated");
        QTest::newRow("20000 x 20000") << QStringLiteral("huge");
        QTest::newRow("missing") << QStringLiteral("missing");
    }
    // Each row puts a different kind of unusable file at the same path; the main screen must still
    // open, only without the logo.
    void an_unreadable_logo_shows_no_logo() {
        QFETCH(QString, kind);
        AppFixture app;
        const QString path = app.dir.filePath(QStringLiteral("logo.png"));
        if (kind == QLatin1String("text")) {
            // `file` goes out of scope at the end of the branch, which flushes and closes it
            // before the program tries to load it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is no picture");
        } else if (kind == QLatin1String("truncated")) {
            QImage picture(300, 300, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            QVERIFY(picture.save(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The PNG signature and the IHDR chunk take 8 + 25 = 33 bytes, so they survive the cut
            // to 100. The file still looks like a picture and breaks off later.
            QVERIFY(file.resize(100));
        } else if (kind == QLatin1String("huge")) {
            // 400 million pixels, which would need 1.6 GB at four bytes each, although the file
            // itself is small.
            write_huge_png(path, 20000, 20000);
        }
        // The path is set in the table and in the running session alike, so the main screen meets
        // it whichever of the two it reads. For "missing" no branch above has written a file
        // there.
        store::run_query(app.system.context().db,
                         QStringLiteral("UPDATE cafe_settings SET logo_path = ? WHERE id = 1"),
                         {path});
        app.system.session().cafe_settings.logo_path = path;
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        QCOMPARE(app.screen()->objectName(), QStringLiteral("main_menu_page"));
        QVERIFY(!app.find<QLabel>(QStringLiteral("logo_label")));
        // The café label is checked as well, to show that the header was built and that just the
        // logo is left out of it.
        QVERIFY(app.find<QLabel>(QStringLiteral("cafe_label")));
        // A failed load has to leave a message in the diagnostics. For a path with no file the
        // test makes no demand either way.
        if (kind != QLatin1String("missing")) {
            QVERIFY(QString::fromStdString(app.diagnostics.str())
                        .contains(QStringLiteral("خطا در بارگذاری لوگو")));
        }
    }

    void the_about_window() {
        AppFixture app;
        // An ordinary user opens the window, so it has to work without administrator rights.
        app.add_user(QStringLiteral("sara"), QStringLiteral("pw"), false);
        app.log_in(QStringLiteral("sara"), QStringLiteral("pw"));
        app.system.root()->show();
        app.system.show_about();
        auto* dialog = app.find<administration::AboutDialog>(QStringLiteral("about_dialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("درباره برنامه"));
        QCOMPARE(dialog->size(), QSize(600, 750));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(dialog->minimumSize(), QSize(600, 750));
        QCOMPARE(dialog->maximumSize(), QSize(600, 750));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);

        QStringList features;
        // The texts are gathered in the order of the child widgets, so a changed order fails as
        // well as a changed text.
        for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("feature_text")))
            features << label->text();
        QCOMPARE(features,
                 (QStringList{
                     QStringLiteral("مدیریت فاکتور و فروش"), QStringLiteral("مدیریت محصولات و منو"),
                     QStringLiteral("مدیریت کاربران و دسترسی‌ها"),
                     QStringLiteral("گزارش‌گیری پیشرفته"),
                     QStringLiteral("نمودارهای آماری"), QStringLiteral("پشتیبانی از تاریخ شمسی"),
                     QStringLiteral("پشتیبان‌گیری خودکار"),
                     QStringLiteral("چند کاربره")}));
        // One icon for each of the eight texts above.
        QCOMPARE(dialog->findChildren<QLabel*>(QStringLiteral("feature_icon")).size(), 8);

        auto* phone = dialog->findChild<QLabel*>(QStringLiteral("phone_link_label"));
        QCOMPARE(phone->text(), QStringLiteral("۰۲۱۰۰۰۰۰۰۰۰ :پشتیبانی تلفنی"));
        QTest::mouseClick(dialog->findChild<QLabel*>(QStringLiteral("web_link_label")),
                          Qt::LeftButton);
        // Sent between the two left clicks: had it opened anything, the list below would hold
        // three entries instead of two.
        QTest::mouseClick(phone, Qt::RightButton);  // only the first button opens
        QTest::mouseClick(phone, Qt::LeftButton);
        QCOMPARE(app.urls.opened(),
                 (QStringList{ui::maker::kWebAddress, QStringLiteral("tel:02100000000")}));

        // Lets pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        const QImage picture(test_support::save_screenshot(dialog, QStringLiteral("about_dialog")));
        // The picture is exactly as large as the dialog, so widget coordinates can be used as
        // pixel positions in the checks that follow.
        QCOMPARE(picture.size(), QSize(600, 750));
        // Samples near the left edge at row 50 and near the right edge at row 99 show the blue
        // band reaching across the window; row 740 lies in the panel below it.
        QCOMPARE(QColor(picture.pixel(5, 50)), QColor(ui::colors::kBlue));
        QCOMPARE(QColor(picture.pixel(595, 99)), QColor(ui::colors::kBlue));
        QCOMPARE(QColor(picture.pixel(5, 740)), QColor(ui::colors::kPanel));
        QPushButton* close = ui::find_button(dialog, QStringLiteral("بستن"));
        QVERIFY(close);
        // Despite its name the point lies 4 pixels in from the button's left edge, at half its
        // height, where it meets the background and not the caption.
        const QPoint centre = close->mapTo(dialog, QPoint(4, close->height() / 2));
        QCOMPARE(QColor(picture.pixel(centre)), QColor(ui::colors::kRed));
        // Every text stands whole inside the window.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            // Labels may be nested in other widgets, so the position is converted to the dialog's
            // coordinates before it is compared with the dialog's area.
            const QRect area(label->mapTo(dialog, QPoint()), label->size());
            QVERIFY2(dialog->rect().contains(area), qPrintable(label->text()));
            // A label can lie inside the window and still cut its text, so it must also be at
            // least as wide as its size hint.
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }

        // The enter and leave events are sent directly, so the check does not depend on where the
        // real pointer is. sendEvent() returns after delivery, and the style can be read at once.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(close, &enter);
        QVERIFY(close->styleSheet().contains(ui::colors::kDarkRed));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(close, &leave);
        QVERIFY(close->styleSheet().contains(ui::colors::kRed));
        QCOMPARE(close->cursor().shape(), Qt::PointingHandCursor);

        close->click();
        test_support::flush_deleted_widgets();
        // A dialog that was merely hidden would still be found by name, so this shows that closing
        // deletes it.
        QVERIFY(!app.find<administration::AboutDialog>(QStringLiteral("about_dialog")));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestAdministrationApp)
#include "tst_administration_app.moc"
