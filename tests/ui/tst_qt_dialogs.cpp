// SPDX-License-Identifier: GPL-3.0-or-later
// The real dialogs: the answer Return gives, the masked prompt's layout, Qt's Persian texts.
#include "support/picture_checks.h"
#include "ui/qt_dialogs.h"
#include "ui/theme.h"
#include "ui/translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `act` on the modal dialog as soon as it is shown.
void when_dialog_opens(std::function<void(QWidget*)> act) {
    // Heap-allocated because this function returns before the dialog exists: the caller then opens
    // it, and the dialog's own event loop keeps the timer ticking.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before act runs, since act may enter another event loop, where a second tick
        // would act again. deleteLater is needed because the timer is still emitting timeout and
        // owns the connection that holds this lambda.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// The frame of a button, and the least room its text must keep from the button's sides.
constexpr int kFrame = 3;
constexpr int kTextRoom = 8;

// The key goes to the widget that has the focus, as a real key press would, and to the dialog
// itself when none has it.
void press_return(QWidget* dialog) {
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, Qt::Key_Return);
}

// Answers the next file dialog with `path` (or cancels it when `path` is empty) and keeps the
// folder the dialog opened in.
void answer_file_dialog(const QString& path, QString* opened_in) {
    // The lambda outlives this call, so path is copied, and the string behind opened_in must live
    // until the dialog is answered.
    when_dialog_opens([path, opened_in](QWidget* shown) {
        auto* dialog = qobject_cast<QFileDialog*>(shown);
        // Another kind of modal widget is closed, so the caller's blocking call can return;
        // opened_in then keeps its earlier value.
        if (!dialog) {
            shown->close();
            return;
        }
        *opened_in = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // The whole path typed into the name field, as a user may type it: selectFile would
        // change the folder and leave only the name, which the dialog then resolves against the
        // folder it is still listing, and a name it cannot find opens a warning nobody answers.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // fileNameEdit is the field's object name inside Qt's own widget dialog, so the lookup
        // depends on that dialog being the one shown.
        QVERIFY(name);
        name->setText(path);
        // QFileDialog::accept is protected, so the slot is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

QString canonical(const QString& folder) { return QFileInfo(folder).canonicalFilePath(); }

}  // namespace

// The dialog tests share one order: arm when_dialog_opens, make the blocking ui::QtDialogs call,
// then check what the callback stored in the test's locals. Arming must come first, because
// nothing after the call runs until the dialog is closed.
class TestQtDialogs : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        ui::setup_styles();
        QVERIFY(ui::install_qt_translation());
    }

    void return_gives_the_default_answer_data() {
        QTest::addColumn<bool>("deletion");
        QTest::addColumn<bool>("answer");
        QTest::newRow("ordinary question") << false << true;
        QTest::newRow("deletion") << true << false;
    }
    // The callback notes the default button's text before pressing Return. A dialog that is no
    // message box, or has no default button, leaves default_text empty, and the last comparison
    // fails.
    void return_gives_the_default_answer() {
        QFETCH(bool, deletion);
        QFETCH(bool, answer);
        ui::QtDialogs dialogs;
        QString default_text;
        when_dialog_opens([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (box && box->defaultButton()) default_text = box->defaultButton()->text();
            press_return(dialog);
        });
        const QString title = QStringLiteral("تأیید حذف");
        const QString text = QStringLiteral("آیا از حذف محصول 'چای' مطمئنید؟");
        // The ordinary question leaves the third argument out, so the row also covers the default
        // that ask_yes_no declares for it.
        const bool given = deletion ? dialogs.ask_yes_no(title, text, ui::DefaultAnswer::No)
                                    : dialogs.ask_yes_no(title, text);
        QCOMPARE(given, answer);
        QCOMPARE(default_text, answer ? QStringLiteral("بله") : QStringLiteral("خیر"));
    }

    void masked_prompt_is_right_to_left_in_persian_with_its_whole_title() {
        ui::QtDialogs dialogs;
        const QString title = QStringLiteral("رمز عبور مدیر سیستم");
        // Copies taken while the prompt is open, for checks made after it has closed. The
        // direction and echo mode start at the wrong values, so an unfilled field fails; width and
        // needed both start at 0 and would pass, which is why found is checked first.
        struct Seen {
            bool found = false;
            Qt::LayoutDirection direction = Qt::LeftToRight;
            QString title;
            int width = 0;
            int needed = 0;
            QString ok, cancel;
            QLineEdit::EchoMode echo = QLineEdit::Normal;
        } seen;
        when_dialog_opens([&](QWidget* dialog) {
            if (auto* prompt = qobject_cast<QInputDialog*>(dialog)) {
                seen.found = true;
                seen.direction = prompt->layoutDirection();
                seen.title = prompt->windowTitle();
                seen.width = prompt->width();
                seen.needed = ui::prompt_width_for_title(*prompt, title);
                if (auto* buttons = prompt->findChild<QDialogButtonBox*>()) {
                    seen.ok = buttons->button(QDialogButtonBox::Ok)->text();
                    seen.cancel = buttons->button(QDialogButtonBox::Cancel)->text();
                }
                auto* entry = prompt->findChild<QLineEdit*>();
                seen.echo = entry->echoMode();
                // insert adds to the field's text where setText would replace it, so unselected
                // text already there would show in the answer.
                entry->insert(QStringLiteral("رمز-1"));
            }
            press_return(dialog);
        });
        const auto typed =
            dialogs.masked_prompt(title, QStringLiteral("رمز عبور حساب admin را وارد کنید:"));
        QVERIFY(seen.found);
        QCOMPARE(typed, std::optional<QString>(QStringLiteral("رمز-1")));
        QCOMPARE(seen.direction, Qt::RightToLeft);
        QCOMPARE(seen.title, title);
        QVERIFY2(seen.width >= seen.needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(seen.width).arg(seen.needed)));
        QCOMPARE(seen.echo, QLineEdit::Password);
        // Qt's own buttons in Persian.
        QVERIFY2(!seen.ok.isEmpty() && !seen.ok.contains(QStringLiteral("OK")),
                 qPrintable(seen.ok));
        QVERIFY2(!seen.cancel.isEmpty() && !seen.cancel.contains(QStringLiteral("Cancel")),
                 qPrintable(seen.cancel));
    }

    void dialog_buttons_show_their_text_with_room_on_both_sides_data() {
        QTest::addColumn<bool>("prompt");
        QTest::newRow("question") << false;
        QTest::newRow("masked prompt") << true;
    }
    // Pictures each visible button of the open dialog, cuts off its frame and measures the empty
    // pixels on either side of the text. Faults are collected rather than checked on the spot, so
    // one failure message lists them all.
    void dialog_buttons_show_their_text_with_room_on_both_sides() {
        QFETCH(bool, prompt);
        ui::QtDialogs dialogs;
        QStringList faults;
        int buttons = 0;
        when_dialog_opens([&](QWidget* dialog) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                // findChildren returns hidden buttons too, which would upset the count of 2 below.
                if (!button->isVisible()) continue;
                ++buttons;
                if (!button->icon().isNull()) faults << button->text() + QStringLiteral(": icon");
                // The text's ink inside the button's frame, on the button's own fill.
                const QImage inside = button->grab().toImage().copy(
                    button->rect().adjusted(kFrame, kFrame, -kFrame, -kFrame));
                // The fill colour is sampled at the left edge, half way up, where the text should
                // not reach.
                const auto lines =
                    test_support::ink_per_line(inside, inside.pixelColor(0, inside.height() / 2));
                if (lines.isEmpty()) {
                    faults << button->text() + QStringLiteral(": no text");
                    continue;
                }
                // Starts from the far sides so that the first line sets both. Lines spanning 10 to
                // 40 and 8 to 35 give left 8 and right 40.
                int left = inside.width();
                int right = 0;
                for (const auto& [l, r] : lines) {
                    left = std::min(left, l);
                    right = std::max(right, r);
                }
                // 8 - 3 = 5 pixels inside the cropped picture. In one 60 wide, ink ending at 54
                // leaves 60 - 1 - 54 = 5 and passes; ending at 55 leaves 4, reported as 4 + 3 = 7
                // from the outer edge.
                const int room = kTextRoom - kFrame;
                if (left < room || inside.width() - 1 - right < room) {
                    faults << QStringLiteral("%1: %2 and %3 pixels beside the text")
                                  .arg(button->text())
                                  .arg(left + kFrame)
                                  .arg(inside.width() - 1 - right + kFrame);
                }
            }
            press_return(dialog);
        });
        if (prompt) {
            dialogs.masked_prompt(QStringLiteral("رمز عبور مدیر سیستم"),
                                  QStringLiteral("رمز عبور حساب admin را وارد کنید:"));
        } else {
            dialogs.ask_yes_no(QStringLiteral("تأیید حذف"),
                               QStringLiteral("آیا از حذف محصول 'چای' مطمئنید؟"),
                               ui::DefaultAnswer::No);
        }
        QCOMPARE(buttons, 2);
        QCOMPARE(faults.join(QStringLiteral(" | ")), QString());
    }

    // Each kind of file dialog (reading a file in, saving one) opens where the last file of its
    // kind was chosen; a cancelled dialog changes nothing.
    void file_dialogs_remember_the_last_folder_of_their_kind() {
        QTemporaryDir start, imports, exports;
        QVERIFY(start.isValid() && imports.isValid() && exports.isValid());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(start.path()));
        const QString workbook = imports.filePath(QStringLiteral("products.xlsx"));
        {
            // Its own block closes the file before the dialog looks for it; existing is enough, so
            // nothing is written.
            QFile file(workbook);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QList<ui::FileFilter> filters{
            {QStringLiteral("Excel files"), QStringLiteral("*.xlsx")}};
        const ui::SaveFileRequest request{QStringLiteral("ذخیره"), filters, QStringLiteral("xlsx"),
                                          QStringLiteral("report.xlsx")};
        ui::QtDialogs dialogs;
        QString opened_in;

        answer_file_dialog(workbook, &opened_in);
        QCOMPARE(dialogs.open_file(QStringLiteral("انتخاب فایل"), filters),
                 std::optional<QString>(workbook));
        QCOMPARE(opened_in, canonical(start.path()));

        // Saving has not chosen a folder yet: the working folder, not the one read from.
        const QString saved = exports.filePath(QStringLiteral("report.xlsx"));
        // The target must not exist yet, or accept could stop at an overwrite question that nobody
        // answers.
        answer_file_dialog(saved, &opened_in);
        QCOMPARE(dialogs.save_file(request), std::optional<QString>(saved));
        QCOMPARE(opened_in, canonical(start.path()));

        answer_file_dialog(QString(), &opened_in);
        QCOMPARE(dialogs.open_file(QStringLiteral("انتخاب فایل"), filters), std::nullopt);
        QCOMPARE(opened_in, canonical(imports.path()));
        answer_file_dialog(QString(), &opened_in);
        QCOMPARE(dialogs.save_file(request), std::nullopt);
        QCOMPARE(opened_in, canonical(exports.path()));

        // The cancelled dialogs kept both folders.
        answer_file_dialog(QString(), &opened_in);
        dialogs.open_file(QStringLiteral("انتخاب فایل"), filters);
        QCOMPARE(opened_in, canonical(imports.path()));
        answer_file_dialog(QString(), &opened_in);
        dialogs.save_file(request);
        QCOMPARE(opened_in, canonical(exports.path()));
        // The working folder belongs to the whole process, so later tests would otherwise start in
        // a folder deleted with start.
        QVERIFY(QDir::setCurrent(previous));
    }

    void entry_context_menu_speaks_persian() {
        QLineEdit entry;
        entry.setText(QStringLiteral("چای"));
        // The caller owns the menu. Declared after entry, it is destroyed first, before entry
        // could delete it as its child.
        std::unique_ptr<QMenu> menu(entry.createStandardContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) texts << action->text();
        }
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(!texts.isEmpty());
        for (const QString& text : texts) {
            QVERIFY2(!text.contains(QStringLiteral("Copy")) &&
                         !text.contains(QStringLiteral("Paste")) &&
                         !text.contains(QStringLiteral("Select All")),
                     qPrintable(texts.join(QStringLiteral(" | "))));
        }
    }
};

QTEST_MAIN(TestQtDialogs)
#include "tst_qt_dialogs.moc"
