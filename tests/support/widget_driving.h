// SPDX-License-Identifier: GPL-3.0-or-later
// Driving a screen as a user would: finding and clicking its buttons, typing into its entries.
#pragma once

#include "ui/screen_layout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace test_support {

// The button with exactly this text inside `root`; ends the test when there is none.
inline QPushButton* button(const QWidget* root, const QString& text) {
    QPushButton* found = ui::find_button(root, text);
    if (!found) qFatal("no button %s", qPrintable(text));
    return found;
}

inline void click(const QWidget* root, const QString& text) {
    QTest::mouseClick(button(root, text), Qt::LeftButton);
}

// Replaces the entry's text, typed key by key: QTest::keyClicks takes Latin-1 only, so each
// character goes in as the text of its own key event, the way an input method delivers Persian
// letters.
inline void type_into(QLineEdit* entry, const QString& text) {
    entry->setFocus();
    entry->selectAll();
    QTest::keyClick(entry, Qt::Key_Delete);
    for (char32_t point : text.toUcs4()) {
        const QString character = QString::fromUcs4(&point, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(entry, &press);
        QApplication::sendEvent(entry, &release);
    }
}

}  // namespace test_support
