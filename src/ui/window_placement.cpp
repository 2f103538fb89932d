// SPDX-License-Identifier: GPL-3.0-or-later
// Window placement.
#include "ui/window_placement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui {
namespace {

// Places windows by halving screen and window sizes separately, and chooses between normal and
// maximised display for the main window. Halves round down even below zero: -5 gives -3, where
// plain division gives -2.
int floor_half(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

}  // namespace

// An 801 by 600 window on a 1920 by 1080 screen goes to (960 - 400, 540 - 300) = (560, 240); a
// window larger than the screen gets negative coordinates.
QPoint centred_position(const QSize& screen, int width, int height) {
    return QPoint(floor_half(screen.width()) - floor_half(width),
                  floor_half(screen.height()) - floor_half(height));
}

void center_on_screen(QWidget* window, int width, int height) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        // Qt applies a modality change only when the dialog is next shown, so this belongs before
        // showing it.
        dialog->setWindowModality(Qt::WindowModal);
    }
    window->ensurePolished();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without any screen the window's own size stands in, which gives position (0, 0).
    const QSize screen_size = screen ? screen->size() : QSize(width, height);
    window->resize(width, height);
    window->move(centred_position(screen_size, width, height));
}

// Room for a title bar and borders, which the window manager adds only after the window is shown.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

bool overhangs_screen(const QSize& available, int width, int height) {
    // An exact fit does not overhang: at 768 pixels available, height 720 fits and 721 does not.
    return width + kFrameWidth > available.width() || height + kFrameHeight > available.height();
}

void show_main_window(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen &&
        overhangs_screen(screen->availableGeometry().size(), window->width(), window->height())) {
        window->showMaximized();
    } else {
        window->show();
    }
}

}  // namespace ui
