// SPDX-License-Identifier: GPL-3.0-or-later
// The application-wide filter that lets Return press the focused button, and the first focus.
#include "ui/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace ui {
namespace {

bool is_return(const QKeyEvent* key) {
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           modifiers == Qt::NoModifier;
}

// The button a key event sent to `target` should press: a push or tool button that has the
// focus and can be pressed.
QAbstractButton* pressable_button(QObject* target) {
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget || !widget->hasFocus()) return nullptr;
    if (!qobject_cast<QPushButton*>(widget) && !qobject_cast<QToolButton*>(widget)) return nullptr;
    auto* button = static_cast<QAbstractButton*>(widget);
    return button->isEnabled() && button->isVisible() ? button : nullptr;
}

class ReturnPressesFocusedButton : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!is_return(key)) return false;
        QAbstractButton* button = pressable_button(target);
        if (!button) return false;
        if (type == QEvent::ShortcutOverride) {
            // The key belongs to the button: no shortcut of the window takes it first.
            key->accept();
            return true;
        }
        // Holding the key down presses once, not once per repeat.
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};

// Focuses its entry on the entry's first show, then goes away.
class FocusOnFirstShow : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Show && target == parent()) {
            static_cast<QWidget*>(target)->setFocus(Qt::OtherFocusReason);
            deleteLater();
            target->removeEventFilter(this);
        }
        return false;
    }
};

}  // namespace

void focus_when_first_shown(QWidget* entry) {
    entry->installEventFilter(new FocusOnFirstShow(entry));
}

void install_return_presses_focused_button() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    qApp->installEventFilter(new ReturnPressesFocusedButton(qApp));
}

}  // namespace ui
