// SPDX-License-Identifier: GPL-3.0-or-later
// Window placement.
#include "ui/window_placement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui {
namespace {

int floor_half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

}  // namespace

QPoint centred_position(const QSize& screen, int width, int height) {
    return QPoint(floor_half(screen.width()) - floor_half(width),
                  floor_half(screen.height()) - floor_half(height));
}

void center_on_screen(QWidget* window, int width, int height) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->setWindowModality(Qt::WindowModal);
    }
    window->ensurePolished();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize screen_size = screen ? screen->size() : QSize(width, height);
    window->resize(width, height);
    window->move(centred_position(screen_size, width, height));
}

}  // namespace ui
