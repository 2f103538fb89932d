// SPDX-License-Identifier: GPL-3.0-or-later
// Driving a screen as a user would: finding and clicking its buttons, typing into its entries,
// reading its tables.
#pragma once

#include "ui/screen_layout.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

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

// The button with exactly this text inside `root` that shows when `root` does, or nullptr: a
// screen may keep hidden buttons of the same text.
inline QPushButton* visible_button(const QWidget* root, const QString& text) {
    for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
        if (candidate->text() == text && candidate->isVisibleTo(root)) return candidate;
    }
    return nullptr;
}

// Types the text into the widget key by key: QTest::keyClicks takes Latin-1 only, so each
// character (a code point, which may be two UTF-16 units) goes in as the text of its own key
// event, the way an input method delivers Persian letters and emoji.
inline void type_text(QWidget* widget, const QString& text) {
    for (char32_t point : text.toUcs4()) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&point, 1),
                            Qt::NoModifier);
    }
}

// Replaces the entry's text, typed key by key.
inline void type_into(QLineEdit* entry, const QString& text) {
    entry->setFocus();
    entry->selectAll();
    QTest::keyClick(entry, Qt::Key_Delete);
    type_text(entry, text);
}

// The texts of a table row, column by column.
inline QStringList row_texts(const QTreeWidget* tree, int row) {
    QStringList cells;
    for (int c = 0; c < tree->columnCount(); ++c) cells << tree->topLevelItem(row)->text(c);
    return cells;
}

// The texts of every table row, top to bottom.
inline QList<QStringList> rows_of(const QTreeWidget* tree) {
    QList<QStringList> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) rows << row_texts(tree, i);
    return rows;
}

}  // namespace test_support
