// SPDX-License-Identifier: GPL-3.0-or-later
// The product screen on a fresh database, and the small helpers the catalogue tests share.
#pragma once

#include "catalog/products_page.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>
#include <sstream>

namespace catalog_test {

using Kind = ui::ScriptedDialogs::Kind;

// The button with exactly this text inside `root`; fails the test when there is none.
inline QPushButton* button(QWidget* root, const QString& text) {
    for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
        if (candidate->text() == text) return candidate;
    }
    qFatal("no button %s", qPrintable(text));
}

inline void click(QWidget* root, const QString& text) {
    QTest::mouseClick(button(root, text), Qt::LeftButton);
}

// Types the text key by key; QTest::keyClicks takes Latin-1 only, so each character goes in
// as the text of its own key event, the way an input method delivers Persian letters.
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

struct PageFixture {
    PageFixture() {
        env.log_in_admin();
        env.main_window().show();
    }
    // The screen and its dialogs hold the connection; they go before the database closes.
    ~PageFixture() {
        qDeleteAll(env.main_window().findChildren<QDialog*>(Qt::FindDirectChildrenOnly));
        delete page;
    }

    // Builds the screen as the application does: the central widget of the main window.
    catalog::ProductsPage* open_page() {
        page = new catalog::ProductsPage(env.context(), diagnostics);
        env.main_window().setCentralWidget(page);
        return page;
    }

    QTreeWidget* tree() const {
        return page->findChild<QTreeWidget*>(QStringLiteral("products_tree"));
    }
    QLineEdit* entry(const char* name) const {
        return page->findChild<QLineEdit*>(QLatin1String(name));
    }

    // The texts of every table row, columns in the order ID, name, price, creator, date.
    QList<QStringList> rows() const {
        QList<QStringList> result;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < tree()->columnCount(); ++c)
                cells << tree()->topLevelItem(i)->text(c);
            result << cells;
        }
        return result;
    }

    void select_row_of(qint64 product_id) {
        tree()->clearSelection();
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree()->topLevelItem(i);
            if (item->text(0) == QString::number(product_id)) item->setSelected(true);
        }
    }

    test_support::TestEnvironment env;
    std::ostringstream diagnostics;
    catalog::ProductsPage* page = nullptr;
};

}  // namespace catalog_test
