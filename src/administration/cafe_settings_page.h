// SPDX-License-Identifier: GPL-3.0-or-later
// The cafe settings screen: the cafe's name, address, Instagram id, phone number and logo.
#pragma once

#include "administration/cafe_details.h"
#include "ui/context.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace administration {

inline const QString kNoLogoChosen = QStringLiteral("هیچ فایلی انتخاب نشده");

class CafeSettingsPage : public QWidget {
    Q_OBJECT
  public:
    explicit CafeSettingsPage(ui::Context& context, QWidget* parent = nullptr);

  public Q_SLOTS:
    // The chosen file becomes the logo of the running program at once, before any saving.
    void select_logo();
    void save_cafe_settings();

  Q_SIGNALS:
    void main_menu_requested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* create_settings_group();
    QLineEdit* add_entry_row(QGridLayout* grid, int row, const QString& label,
                             const QString& object_name, const QString& text);
    void show_logo_path();

    ui::Context& m_context;
    CafeDetails m_details;
    QLineEdit* m_name_entry = nullptr;
    QLineEdit* m_address_entry = nullptr;
    QLineEdit* m_instagram_entry = nullptr;
    QLineEdit* m_phone_entry = nullptr;
    QLabel* m_logo_path_label = nullptr;
};

}  // namespace administration
