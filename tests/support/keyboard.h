// SPDX-License-Identifier: GPL-3.0-or-later
// Driving a screen with the keyboard alone: where Tab takes the focus, what Return reaches.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace test_support {

// Shows the window and makes it the active window, where its shortcuts work and the keyboard's
// input goes.
inline void activate_window(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QTRY_COMPARE(QApplication::activeWindow(), window);
}

// Shows the window that holds `widget`, with `widget` and its frames, and makes it the active
// window, the one the keyboard types into.
inline void show_active(QWidget* widget) {
    QWidget* window = widget->window();
    activate_window(window);
    // A screen set into a window already on show waits for its own show; show it and its frames.
    for (QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget()) w->show();
}

// Presses Return on the widget that has the focus: what the user's key reaches.
inline void press_return() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) qFatal("nothing has the focus");
    QTest::keyClick(focused, Qt::Key_Return);
}

// Puts the focus on `start` and presses Tab `presses` times; returns the widget that had the
// focus after each press.
inline QList<QWidget*> tab_sequence(QWidget* start, int presses) {
    QWidget* window = start->window();
    show_active(start);
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited;
    for (int i = 0; i < presses; ++i) {
        QWidget* current = QApplication::focusWidget();
        QTest::keyClick(current ? current : window, Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    return visited;
}

// The object names, or else the button texts, of the widgets: what a failed comparison prints.
inline QStringList names_of(const QList<QWidget*>& widgets) {
    QStringList names;
    for (const QWidget* widget : widgets) {
        if (!widget) {
            names << QStringLiteral("(none)");
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            names << button->text();
        } else {
            names << widget->objectName();
        }
    }
    return names;
}

}  // namespace test_support
