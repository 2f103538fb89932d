// SPDX-License-Identifier: GPL-3.0-or-later
// The application-wide theme.
#include "ui/theme.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace ui {
namespace {

// Fusion with one change: masked entries show every typed character as "*".
class CafeStyle : public QProxyStyle {
  public:
    CafeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, data);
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
}

void set_background(QWidget* widget, const QString& color) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(color));
    widget->setPalette(palette);
}

}  // namespace ui
