// SPDX-License-Identifier: GPL-3.0-or-later
// The user management screen: the account table, the add row and the buttons that set another
// user's password and delete another user.
#pragma once

#include "administration/user_accounts.h"
#include "ui/context.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace administration {

class UsersPage : public QWidget {
    Q_OBJECT
  public:
    explicit UsersPage(ui::Context& context, QWidget* parent = nullptr);

  public Q_SLOTS:
    void load_users();
    void add_user();
    void change_user_password();
    void delete_user();

  Q_SIGNALS:
    void main_menu_requested();

  private:
    QWidget* create_add_row();
    QWidget* create_table();
    QWidget* create_button_row();
    QPushButton* make_button(const QString& text, void (UsersPage::*slot)());
    // The first selected row of the table, in table order.
    QTreeWidgetItem* first_selected() const;
    void show_refusal(const QString& text);
    // Runs `body`; a failure (of the database or any other) is shown as "{lead}: {error}" and
    // the handler ends with nothing changed.
    void guarded(const QString& lead, const std::function<void()>& body);

    ui::Context& m_context;
    UserAccounts m_accounts;
    QLineEdit* m_username_entry = nullptr;
    QLineEdit* m_password_entry = nullptr;
    QCheckBox* m_is_admin_check = nullptr;
    QTreeWidget* m_tree = nullptr;
};

}  // namespace administration
