// SPDX-License-Identifier: GPL-3.0-or-later
// after_first_paint: an event filter that waits for the widget's first paint event.
#include "ui/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace ui {
namespace {

class FirstPaintWatch : public QObject {
  public:
    FirstPaintWatch(QWidget* widget, std::function<void()> then)
        : QObject(widget), m_widget(widget), m_then(std::move(then)) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint && m_then) {
            // Queued, so that it runs after the painting in progress reaches the screen.
            QTimer::singleShot(0, m_widget, std::exchange(m_then, {}));
            m_widget->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

  private:
    QWidget* m_widget;
    std::function<void()> m_then;
};

}  // namespace

void after_first_paint(QWidget* widget, std::function<void()> then) {
    new FirstPaintWatch(widget, std::move(then));
}

}  // namespace ui
