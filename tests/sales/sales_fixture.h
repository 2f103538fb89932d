// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the sales screen tests: finding buttons and answering the printer dialog.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

namespace sales_test {

inline QPushButton* button(QWidget* root, const QString& text) {
    for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
        if (candidate->text() == text) return candidate;
    }
    return nullptr;
}

inline void click(QWidget* root, const QString& text) {
    QPushButton* found = button(root, text);
    if (!found) qFatal("no button %s", qPrintable(text));
    QTest::mouseClick(found, Qt::LeftButton);
}

// The texts of a table row, column by column.
inline QStringList row_texts(const QTreeWidget* tree, int row) {
    QStringList cells;
    for (int c = 0; c < tree->columnCount(); ++c) cells << tree->topLevelItem(row)->text(c);
    return cells;
}

// Types the text key by key, Persian letters included (QTest::keyClicks knows only ASCII).
inline void type_text(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The printer dialog opened over the main window, if any.
inline QDialog* printer_dialog(QWidget* main_window) {
    for (QDialog* dialog : main_window->findChildren<QDialog*>()) {
        if (dialog->isVisible() && dialog->windowTitle() == QStringLiteral("انتخاب پرینتر")) {
            return dialog;
        }
    }
    return nullptr;
}

}  // namespace sales_test
