// SPDX-License-Identifier: GPL-3.0-or-later
// The product screen on a fresh database, and the small helpers the catalogue tests share.
#pragma once

#include "support/widget_driving.h"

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

using Kind = test_support::ScriptedDialogs::Kind;

using test_support::button;
using test_support::click;
using test_support::type_into;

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
    QList<QStringList> rows() const { return test_support::rows_of(tree()); }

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
