// SPDX-License-Identifier: GPL-3.0-or-later
// The product screen on a fresh database, and the small helpers the catalogue tests share.
#pragma once

#include "support/widget_driving.h"

#include "catalog/products_page.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTreeView>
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

    QTreeView* tree() const { return page->findChild<QTreeView*>(QStringLiteral("products_tree")); }
    QString cell(int row, int column) const {
        return tree()->model()->index(row, column).data().toString();
    }
    QLineEdit* entry(const char* name) const {
        return page->findChild<QLineEdit*>(QLatin1String(name));
    }

    // The texts of every table row, columns in the order ID, name, price, creator, date.
    QList<QStringList> rows() const {
        QList<QStringList> result;
        const QAbstractItemModel* model = tree()->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c) cells << cell(i, c);
            result << cells;
        }
        return result;
    }

    // Adds the row to the selection, as a control-click does.
    void select_row(int row) {
        tree()->selectionModel()->select(tree()->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    void select_row_of(qint64 product_id) {
        tree()->clearSelection();
        for (int i = 0; i < tree()->model()->rowCount(); ++i) {
            if (cell(i, 0) == QString::number(product_id)) select_row(i);
        }
    }

    test_support::TestEnvironment env;
    std::ostringstream diagnostics;
    catalog::ProductsPage* page = nullptr;
};

}  // namespace catalog_test
