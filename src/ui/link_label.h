// SPDX-License-Identifier: GPL-3.0-or-later
// A label that acts as a link: hand-shaped pointer, its own colours (and underline) while the
// pointer is over it, and a signal on a click with the first mouse button.
#pragma once

#include <QLabel>

namespace ui {

class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    LinkLabel(const QString& text, QFont font, QString color, QString hover_color,
              bool underline_on_hover, QWidget* parent = nullptr);

  Q_SIGNALS:
    void clicked();

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void paint_as(const QString& color, bool underline);

    QFont m_font;
    QString m_color;
    QString m_hover_color;
    bool m_underline_on_hover;
};

}  // namespace ui
