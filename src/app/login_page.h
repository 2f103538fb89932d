// SPDX-License-Identifier: GPL-3.0-or-later
// The login screen: user name, password, the login button and the maker's credit panel.
#pragma once

#include "ui/context.h"

#include <QWidget>

class QLineEdit;

namespace app {

class LoginPage : public QWidget {
    Q_OBJECT
  public:
    explicit LoginPage(ui::Context& context, QWidget* parent = nullptr);

    QString username() const;
    QString password() const;

  Q_SIGNALS:
    // The login button, or Return anywhere on this screen.
    void login_requested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* create_credit_panel();

    ui::Context& m_context;
    QLineEdit* m_username_entry = nullptr;
    QLineEdit* m_password_entry = nullptr;
};

}  // namespace app
