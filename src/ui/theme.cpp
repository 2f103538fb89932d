// SPDX-License-Identifier: GPL-3.0-or-later
// The application-wide theme.
#include "ui/theme.h"

#include "ui/keyboard.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

namespace ui {
namespace {

bool is_button(const QWidget* widget) {
    return qobject_cast<const QPushButton*>(widget) || qobject_cast<const QToolButton*>(widget);
}

// The focused button's frame along its edge: a dark ring with a white one inside it, so one of
// the two stands out on any fill, the white entries, the grey buttons and every palette colour.
void draw_button_focus_frame(QPainter* painter, const QRect& rect) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    for (int ring = 0; ring < kFocusFrameWidth; ++ring) {
        const bool inner = ring == kFocusFrameWidth - 1;
        painter->setPen(QPen(inner ? QColor(Qt::white) : QColor(colors::kFocusFrame), 1));
        painter->drawRect(rect.adjusted(ring, ring, -ring - 1, -ring - 1));
    }
    painter->restore();
}

// Fusion with three changes: masked entries show every typed character as "*", the buttons of
// message boxes and prompts show their text alone, and a focused button shows a frame plain on
// every button colour. Fusion's own focus ring is a thin line in
// the highlight colour, lost on coloured buttons, and drawn only after a Tab; since Return
// presses the focused button, which one it is must show however the focus got there.
class CafeStyle : public QProxyStyle {
  public:
    CafeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        // A desktop theme may give the buttons of message boxes and prompts icons; right to
        // left, Fusion then draws their text against the button's left edge.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Buttons with a style sheet of their own come here too: the sheet draws their fill
        // and asks the application's style for the focus frame.
        if (element == PE_FrameFocusRect && is_button(widget)) {
            draw_button_focus_frame(painter, widget->rect());
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        // Fusion draws its own buttons' focus inside their bevel, without a focus frame.
        if (element == CE_PushButton && (option->state & State_HasFocus) && is_button(widget)) {
            draw_button_focus_frame(painter, option->rect);
        }
    }
};

}  // namespace

void setup_styles() {
    // Set once per run: a new style re-polishes every widget of the application.
    static bool done = false;
    if (done) return;
    done = true;
    QApplication::setStyle(new CafeStyle);
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(colors::kThemeBackground));
    palette.setColor(QPalette::Button, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(colors::kBlue));
    QApplication::setPalette(palette);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    install_return_presses_focused_button();
}

void set_background(QWidget* widget, const QString& color) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(color));
    widget->setPalette(palette);
}

}  // namespace ui
