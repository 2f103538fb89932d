// SPDX-License-Identifier: GPL-3.0-or-later
// The cafe settings screen and its rule: the fields from the in-memory record, the logo chosen
// into it at once, the save of row 1, the refusals and a failing database.
#include "admin_fixture.h"

#include "administration/cafe_settings_page.h"
#include "ui/theme.h"

#include <QGroupBox>
#include <QLabel>

using namespace admin_test;
using administration::CafeDetails;
using administration::CafeSettingsPage;

namespace {

// Drives the cafe settings screen through its entries, buttons and recorded dialogs, then compares
// three places that can differ: the widgets, the record held in the session and row 1 of
// cafe_settings. The fixture fills the session record before it opens the page, because the
// entries are expected to come from that record and not from the table. Tests of the screen read
// the row back with stored_row(), past both page and record. One test leaves the screen out and
// calls CafeDetails directly, and the last measures the layout at two window sizes.
struct SettingsFixture : PageFixture<CafeSettingsPage> {
    SettingsFixture() {
        // Only memory is set here, so the record and row 1 differ until a save. The null logo path
        // is the state in which no file has been chosen.
        env.session.cafe_settings =
            store::CafeSettings{QStringLiteral("کافه آفتاب"), QStringLiteral("تهران، خیابان یک"),
                                QStringLiteral("aftab.cafe"), QStringLiteral("021-555"), QString()};
        // Has to follow the assignment above: the page shows the record as it stands when the page
        // is built.
        open_page();
    }

    // Looks the label up on each call, so it follows page after open_page() has built the screen
    // again. The result is null if no child has this object name.
    QLabel* logo_label() const {
        return page->findChild<QLabel*>(QStringLiteral("logo_path_label"));
    }

    // Row 1 as stored: name, address, Instagram id, phone, logo (NULL shown as "<null>").
    QStringList stored_row() {
        QSqlQuery row = env.sql(
            QStringLiteral("SELECT cafe_name, cafe_address, instagram_id, phone_number, logo_path "
                           "FROM cafe_settings WHERE id = 1"));
        QStringList values;
        // Without a row 1 the list is empty, so a caller that takes first() or last() needs the
        // row to exist.
        if (!row.next()) return values;
        // toString() turns NULL into an empty string, so NULL gets a marker of its own; otherwise
        // it would compare equal to a stored empty text.
        for (int i = 0; i < 5; ++i)
            values << (row.value(i).isNull() ? QStringLiteral("<null>") : row.value(i).toString());
        return values;
    }
};

// Takes out U+2066 and U+2069, the invisible marks that open and close a left-to-right isolate, so
// that the label's text can be compared with a plain path. An ellipsis in a shortened path stays.
QString shown_path(const QLabel* label) {
    QString text = label->text();
    text.remove(QChar(0x2066));
    text.remove(QChar(0x2069));
    return text;
}

}  // namespace

// Qt Test runs the private slots as cases; a slot ending in _data supplies the rows for the slot
// it is named after.
class TestCafeSettingsPage : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { ui::setup_styles(); }

    void entries_hold_the_in_memory_record() {
        SettingsFixture f;
        QCOMPARE(f.entry("cafe_name_entry")->text(), QStringLiteral("کافه آفتاب"));
        QCOMPARE(f.entry("cafe_address_entry")->text(), QStringLiteral("تهران، خیابان یک"));
        QCOMPARE(f.entry("instagram_id_entry")->text(), QStringLiteral("aftab.cafe"));
        QCOMPARE(f.entry("phone_number_entry")->text(), QStringLiteral("021-555"));
        // An empty logo path gives a fixed "no file chosen" text instead of a blank label.
        QCOMPARE(f.logo_label()->text(), QStringLiteral("هیچ فایلی انتخاب نشده"));
    }

    void save_writes_row_one_and_replaces_the_record() {
        SettingsFixture f;
        // The blanks around the name and the Persian digits of the phone number show that a save
        // neither trims nor converts: the same characters must come back from the row and from the
        // record.
        type_into(f.entry("cafe_name_entry"), QStringLiteral("  کافه نو "));
        type_into(f.entry("cafe_address_entry"), QString());
        type_into(f.entry("instagram_id_entry"), QString());
        type_into(f.entry("phone_number_entry"), QStringLiteral("۰۹۱۲"));
        click(f.page, QStringLiteral("ذخیره تنظیمات"));
        QCOMPARE(f.env.dialogs.last().kind, Kind::Information);
        QCOMPARE(f.env.dialogs.last().title, QStringLiteral("موفقیت"));
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("تنظیمات با موفقیت ذخیره شد"));
        // Empty fields are stored as empty text, exactly as typed otherwise.
        QCOMPARE(f.stored_row(), (QStringList{QStringLiteral("  کافه نو "), QString(), QString(),
                                              QStringLiteral("۰۹۱۲"), QString()}));
        const store::CafeSettings& record = f.env.session.cafe_settings;
        QCOMPARE(record.cafe_name, QStringLiteral("  کافه نو "));
        QVERIFY(record.cafe_address.isEmpty());
        QCOMPARE(record.phone_number, QStringLiteral("۰۹۱۲"));
        QCOMPARE(f.env.main_window().centralWidget(), f.page);  // the screen stays on show
    }

    // The two sides of the rule: no characters at all is refused, while three blanks pass and are
    // stored as three blanks, since the check does not trim.
    void cafe_name_rule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks") << QStringLiteral("   ") << true;
    }
    void cafe_name_rule() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        SettingsFixture f;
        // The whole row is kept, so a refusal is shown to leave all five columns alone and not
        // just the name.
        const QStringList before = f.stored_row();
        type_into(f.entry("cafe_name_entry"), name);
        click(f.page, QStringLiteral("ذخیره تنظیمات"));
        if (accepted) {
            QCOMPARE(f.stored_row().first(), name);
            QCOMPARE(f.env.session.cafe_settings.cafe_name, name);
        } else {
            QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
            QCOMPARE(f.env.dialogs.last().text, QStringLiteral("لطفا نام کافه را وارد کنید"));
            QCOMPARE(f.stored_row(), before);
            // A refused name must not reach memory either, so the record still has the fixture's
            // name.
            QCOMPARE(f.env.session.cafe_settings.cafe_name, QStringLiteral("کافه آفتاب"));
        }
    }

    void a_chosen_logo_enters_the_record_at_once() {
        SettingsFixture f;
        const QString path = f.env.temp_path(QStringLiteral("logo.png"));
        // Queued before the click, which runs the dialog to its end. One path answers one dialog,
        // so the second click below finds the queue empty and counts as cancelled.
        f.env.dialogs.queue_path(path);
        click(f.page, QStringLiteral("انتخاب فایل"));
        const auto& shown = f.env.dialogs.last();
        QCOMPARE(shown.kind, Kind::OpenFile);
        QCOMPARE(shown.text, QStringLiteral("انتخاب لوگو"));
        QCOMPARE(shown.filters.size(), 1);
        QCOMPARE(shown.filters[0].name, QStringLiteral("Image files"));
        QCOMPARE(shown.filters[0].patterns, QStringLiteral("*.png *.jpg *.jpeg *.gif *.bmp"));
        QCOMPARE(f.env.session.cafe_settings.logo_path, path);
        QCOMPARE(shown_path(f.logo_label()), path);
        QCOMPARE(f.stored_row().last(), QString());  // not saved yet

        // Cancelling the dialog keeps the chosen path; the screen built again shows it.
        click(f.page, QStringLiteral("انتخاب فایل"));
        QCOMPARE(f.env.session.cafe_settings.logo_path, path);
        // The row still has no logo at this point, so the rebuilt label can only have taken the
        // path from the session record.
        f.open_page();
        QCOMPARE(shown_path(f.logo_label()), path);

        click(f.page, QStringLiteral("ذخیره تنظیمات"));
        QCOMPARE(f.stored_row().last(), path);
    }

    void a_failing_write_keeps_the_earlier_record() {
        SettingsFixture f;
        const QString path = f.env.temp_path(QStringLiteral("new.png"));
        f.env.dialogs.queue_path(path);
        click(f.page, QStringLiteral("انتخاب فایل"));
        // Set up after the logo is chosen, so the failure meets only the save. The dialog must
        // then show the screen's own lead followed by this text.
        f.make_fail(QStringLiteral("cafe_settings"), QStringLiteral("UPDATE"),
                    QStringLiteral("database is locked"));
        const QStringList before = f.stored_row();
        type_into(f.entry("cafe_name_entry"), QStringLiteral("دیگر"));
        click(f.page, QStringLiteral("ذخیره تنظیمات"));
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("خطا در ذخیره تنظیمات: database is locked"));
        QCOMPARE(f.stored_row(), before);
        // The typed name enters the record only after a successful write. The logo entered it when
        // it was chosen, so the failed save does not take it back.
        QCOMPARE(f.env.session.cafe_settings.cafe_name, QStringLiteral("کافه آفتاب"));
        QCOMPARE(f.env.session.cafe_settings.logo_path, path);
    }

    void a_missing_row_one_is_written_again() {
        SettingsFixture f;
        // With the table empty, an update of row 1 alone would change nothing; the save has to put
        // the row back, filled from the entries.
        f.env.sql(QStringLiteral("DELETE FROM cafe_settings"));
        click(f.page, QStringLiteral("ذخیره تنظیمات"));
        QCOMPARE(f.env.dialogs.last().kind, Kind::Information);
        QCOMPARE(f.stored_row().first(), QStringLiteral("کافه آفتاب"));
    }

    void the_rule_refuses_anyone_but_an_administrator() {
        test_support::TestEnvironment env;
        env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        env.log_in(QStringLiteral("sara"));
        store::CafeSettings settings;
        settings.cafe_name = QStringLiteral("دزدیده");
        // Called without the screen, so the refusal must come from the rule itself. The result
        // holds the refusal's text; std::nullopt as the acting user stands for nobody logged in.
        const CafeDetails details(env.db);
        QCOMPARE(details.save(settings, env.session.current_user),
                 std::optional(QStringLiteral("شما دسترسی به این بخش را ندارید")));
        QCOMPARE(details.save(settings, std::nullopt),
                 std::optional(QStringLiteral("شما دسترسی به این بخش را ندارید")));
        QCOMPARE(env.value(QStringLiteral("SELECT cafe_name FROM cafe_settings WHERE id = 1"))
                     .toString(),
                 store::kDefaultCafeName);
    }

    void screenshot_shows_the_grid_from_the_left() {
        SettingsFixture f;
        // The path is 20 + 200 + 4 = 224 characters long, enough to need shortening at both
        // widths. The page must be opened again because the record changed after the fixture built
        // it.
        f.env.session.cafe_settings.logo_path = QStringLiteral("/home/cafe/Pictures/") +
                                                QString(200, QLatin1Char('x')) +
                                                QStringLiteral(".png");
        f.open_page();
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            f.env.main_window().resize(size);
            // Lets the layout settle after the resize; positions read earlier could be those of
            // the previous size.
            QApplication::processEvents();
            const QImage picture(test_support::save_screenshot(
                &f.env.main_window(), QStringLiteral("cafe_settings_page_%1").arg(size.width())));
            QCOMPARE(picture.width(), size.width());
            QWidget* root = &f.env.main_window();
            // Widgets may have different parents, so their positions are mapped to the main window
            // before they are compared.
            auto left = [&](QWidget* w) { return w->mapTo(root, QPoint()).x(); };
            QLabel* name_label = nullptr;
            for (QLabel* label : f.page->findChildren<QLabel*>()) {
                if (label->text() == QStringLiteral("نام کافه:")) name_label = label;
            }
            QVERIFY(name_label);
            QVERIFY(left(name_label) < left(f.entry("cafe_name_entry")));
            // The long path gives way in the middle instead of widening the screen.
            QVERIFY(f.page->width() <= size.width());
            QVERIFY(shown_path(f.logo_label()).contains(QChar(0x2026)));
            // The label shows a shortened path, so the tooltip is where the full one can still be
            // read.
            QCOMPARE(f.logo_label()->toolTip(), f.env.session.cafe_settings.logo_path);
            QPushButton* choose = button(f.page, QStringLiteral("انتخاب فایل"));
            QVERIFY(left(f.logo_label()) < left(choose));
            // The button must lie wholly inside the window: a long path may not push it over the
            // edge.
            QVERIFY(QRect(QPoint(), size)
                        .contains(QRect(choose->mapTo(root, QPoint()), choose->size())));
            QPushButton* save = button(f.page, QStringLiteral("ذخیره تنظیمات"));
            QCOMPARE(left(save), left(f.entry("cafe_name_entry")));
        }
    }
};

QTEST_MAIN(TestCafeSettingsPage)
#include "tst_cafe_settings_page.moc"
