// SPDX-License-Identifier: GPL-3.0-or-later
// The link label.
#include "ui/link_label.h"

#include <QMouseEvent>

namespace ui {

// Switches between a resting look, set by the constructor and leaveEvent(), and a hover look, set
// by enterEvent(), both applied through paint_as().
LinkLabel::LinkLabel(const QString& text, QFont font, QString color, QString hover_color,
                     bool underline_on_hover, QWidget* parent)
    : QLabel(text, parent),
      m_font(std::move(font)),
      m_color(std::move(color)),
      m_hover_color(std::move(hover_color)),
      m_underline_on_hover(underline_on_hover) {
    setCursor(Qt::PointingHandCursor);
    paint_as(m_color, false);
}

void LinkLabel::paint_as(const QString& color, bool underline) {
    // Starts from the stored font rather than the label's current one, so the hover underline does
    // not carry over.
    QFont font = m_font;
    font.setUnderline(underline);
    setFont(font);
    setStyleSheet(QStringLiteral("color: %1;").arg(color));
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    paint_as(m_hover_color, m_underline_on_hover);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    paint_as(m_color, false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    // Emitted on the press, without waiting for the release, and before QLabel handles the event.
    if (event->button() == Qt::LeftButton) Q_EMIT clicked();
    QLabel::mousePressEvent(event);
}

}  // namespace ui
