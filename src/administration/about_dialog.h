// SPDX-License-Identifier: GPL-3.0-or-later
// The about window: what the program does, who made it and how to reach them.
#pragma once

#include "ui/context.h"

#include <QDialog>
#include <QPushButton>

namespace administration {

inline const QString kAboutTitle = QStringLiteral("درباره برنامه");
inline constexpr int kAboutWidth = 600;
inline constexpr int kAboutHeight = 750;

// The close button: red, a darker red while the pointer is over it.
class CloseButton : public QPushButton {
    Q_OBJECT
  public:
    explicit CloseButton(const QString& text, QWidget* parent = nullptr);

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void paint_with(const QString& background);
};

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(ui::Context& context, QWidget* parent = nullptr);

    // Hands "tel:" and the number to the desktop's handler of such addresses.
    void open_phone(const QString& number);
    void open_url(const QString& address);

  private:
    QWidget* create_header();
    QWidget* create_features();
    QWidget* create_credit();
    QWidget* create_contact();

    ui::Context& m_context;
};

// The support phone number in Persian digits, as shown, and in ASCII digits, as dialled.
QString persian_digits(const QString& text);
QString ascii_digits(const QString& text);

}  // namespace administration
