// SPDX-License-Identifier: GPL-3.0-or-later
// The product management screen: the catalogue table, the add form and the buttons that
// edit, delete, import and export products.
#pragma once

#include "catalog/catalog.h"
#include "ui/context.h"

#include <QWidget>
#include <iostream>
#include <optional>

class QLineEdit;
class QPushButton;
class QTreeView;

namespace catalog {

class ProductsModel;

class ProductsPage : public QWidget {
    Q_OBJECT
  public:
    // Products an import could not insert are told on `diagnostics`.
    explicit ProductsPage(ui::Context& context, std::ostream& diagnostics = std::cout,
                          QWidget* parent = nullptr);

  public Q_SLOTS:
    void load_products();
    void add_product();
    void edit_product();
    void delete_product();
    void import_products_from_excel();
    void export_products_to_excel();

  Q_SIGNALS:
    void main_menu_requested();

  private:
    QWidget* create_add_form();
    QWidget* create_table();
    QWidget* create_button_row();
    QPushButton* make_button(const QString& text, void (ProductsPage::*slot)());
    // The first selected row of the table, in table order.
    std::optional<int> first_selected() const;
    QString cell_text(int row, int column, int role = Qt::DisplayRole) const;
    void show_refusal(const Refusal& refusal);

    ui::Context& m_context;
    std::ostream& m_diagnostics;
    Catalog m_catalog;
    QLineEdit* m_name_entry = nullptr;
    QLineEdit* m_price_entry = nullptr;
    ProductsModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
};

}  // namespace catalog
