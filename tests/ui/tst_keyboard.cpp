// SPDX-License-Identifier: GPL-3.0-or-later
// The theme's keyboard: Return presses the focused button, the focused button's frame shows on
// every colour, an entry is focused when its screen first shows.
#include "support/keyboard.h"
#include "support/picture_checks.h"
#include "ui/keyboard.h"
#include "ui/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// A window with an entry and the button under test beside it.
struct Window {
    // The layout makes both widgets children of window, which then deletes them; the tested button
    // must therefore be made with new and not used after this object is gone. The members are set
    // before this body runs, so entry already exists here.
    explicit Window(QAbstractButton* tested) : button(tested) {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(entry);
        row->addWidget(button);
        test_support::show_active(button);
    }
    QWidget window;
    QLineEdit* entry = new QLineEdit;
    QAbstractButton* button;
};

// The fill replaces %1. With border: none the button draws no border of its own, so a frame seen
// on it comes from the focus handling. The caller hands the button to a parent.
QPushButton* coloured(const QString& fill) {
    auto* button = new QPushButton(QStringLiteral("✅ ثبت فاکتور"));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                       "padding: 8px 20px; }")
            .arg(fill));
    return button;
}

}  // namespace

// Tests the keyboard behaviour with real widgets in shown windows. Focus arrives only after the
// window system has activated a window, so the tests wait with the QTRY macros before they send
// keys or take pictures.
class TestKeyboard : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once, before the first test, so that all of them see the application with the theme
    // applied.
    void initTestCase() { ui::setup_styles(); }

    // The last column is the number of clicks expected from one key press: 1 for Return, keypad
    // Enter and a tool button, 0 for an auto-repeated key, a disabled button and Ctrl+Return.
    void return_presses_the_focused_button_data() {
        QTest::addColumn<bool>("tool_button");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("presses");
        QTest::newRow("Return") << false << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false
                                << true << 1;
        QTest::newRow("keypad Enter")
            << false << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false
            << true << 1;
        QTest::newRow("tool button")
            << true << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false << true << 1;
        QTest::newRow("held down")
            << false << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true << true << 0;
        QTest::newRow("disabled") << false << int(Qt::Key_Return) << Qt::KeyboardModifiers()
                                  << false << false << 0;
        QTest::newRow("with Ctrl")
            << false << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
            << true << 0;
    }
    void return_presses_the_focused_button() {
        QFETCH(bool, tool_button);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, repeated);
        QFETCH(bool, enabled);
        QFETCH(int, presses);
        QAbstractButton* button = tool_button ? static_cast<QAbstractButton*>(new QToolButton)
                                              : static_cast<QAbstractButton*>(new QPushButton);
        button->setText(QStringLiteral("ثبت فاکتور"));
        // By default a QToolButton takes focus by Tab only; this gives both kinds of button the
        // same policy.
        button->setFocusPolicy(Qt::StrongFocus);
        Window w(button);
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
        // Disabled only now, because a disabled widget cannot take the focus awaited above. The
        // event below is sent straight to the button, so it arrives even though disabling takes
        // the focus away.
        button->setEnabled(enabled);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // Built by hand to set the auto-repeat flag. No release follows, so the click has to come
        // from the press itself; sendEvent returns after handling, which makes the count final.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeated);
        QApplication::sendEvent(button, &press);
        QCOMPARE(clicked.count(), presses);
    }

    void return_in_a_dialog_presses_the_focused_button_not_the_default() {
        QDialog dialog;
        auto* row = new QHBoxLayout(&dialog);
        auto* save = new QPushButton(QStringLiteral("ذخیره"));
        auto* other = new QPushButton(QStringLiteral("انصراف"));
        row->addWidget(save);
        row->addWidget(other);
        // Makes save the button a dialog would press for Return, so that a click on other shows
        // the focused button winning. Both are counted, since pressing the two of them would be
        // wrong as well.
        save->setDefault(true);
        QSignalSpy saved(save, &QPushButton::clicked);
        QSignalSpy cancelled(other, &QPushButton::clicked);
        test_support::show_active(other);
        other->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(other));
        test_support::press_return();
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(saved.count(), 0);
    }

    void focused_button_is_framed_plainly_on_every_colour_data() {
        QTest::addColumn<QString>("fill");
        for (const QString& fill :
             {ui::colors::kGreen, ui::colors::kDarkGreen, ui::colors::kOrange, ui::colors::kRed,
              ui::colors::kDarkRed, ui::colors::kBlue, ui::colors::kPurple, ui::colors::kDarkSlate,
              ui::colors::kLightGrey, ui::colors::kWhite}) {
            QTest::newRow(qPrintable(fill)) << fill;
        }
        // The empty fill makes the test take a plain button, drawn by the theme alone.
        QTest::newRow("theme grey, no style sheet") << QString();
    }
    void focused_button_is_framed_plainly_on_every_colour() {
        QFETCH(QString, fill);
        QPushButton* button =
            fill.isEmpty() ? new QPushButton(QStringLiteral("← بازگشت")) : coloured(fill);
        Window w(button);
        // The focus is parked on the entry first, so that the resting picture shows the button
        // without its frame. The two pictures then differ by the focus.
        w.entry->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w.entry->hasFocus());
        const QImage resting = button->grab().toImage();
        // Reached by a click as well as by Tab: Return presses it either way.
        button->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        // Compares the two pictures with the theme's own frame width, so a change of that width
        // carries over to this test.
        const double contrast =
            test_support::focus_frame_contrast(focused, resting, ui::kFocusFrameWidth);
        QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
    }

    void an_entry_is_focused_when_its_screen_first_shows() {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        // This entry comes first in the layout and is created first, so focus landing on the other
        // one is the work of focus_when_first_shown and not of the usual order.
        auto* before = new QLineEdit;
        auto* first = new QLineEdit;
        row->addWidget(before);
        row->addWidget(first);
        ui::focus_when_first_shown(first);
        test_support::show_active(&window);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(first));
        // Shown again later (the window restored), the focus stays where the user put it.
        before->setFocus();
        window.hide();
        test_support::show_active(&window);
        // focusWidget gives the focus of the active window, so activation is awaited before the
        // plain comparison.
        QTRY_VERIFY(window.isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(before));
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
