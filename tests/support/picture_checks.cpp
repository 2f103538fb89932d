// SPDX-License-Identifier: GPL-3.0-or-later
// Picture and layout checks for screenshot tests.
#include "support/picture_checks.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace test_support {
namespace {

double channel(double value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) +
           0.0722 * channel(color.blue());
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double strongest_contrast(const QImage& picture, const QRect& area, const QColor& background) {
    double best = 1.0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            best = std::max(best, contrast_ratio(picture.pixelColor(x, y), background));
        }
    }
    return best;
}

QRect rect_in(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

bool label_shows_whole_text(const QLabel* label) {
    if (label->wordWrap()) {
        // Measured afresh: a label's heightForWidth() never reports less than its least height.
        const QRect room = label->contentsRect();
        const QRect needed =
            QFontMetrics(label->font())
                .boundingRect(QRect(0, 0, room.width(), 100000),
                              Qt::TextWordWrap | label->alignment(), label->text());
        return needed.width() <= room.width() && needed.height() <= room.height();
    }
    // A label's size hint is the room its text needs.
    const QSize needed = label->sizeHint();
    return label->width() >= needed.width() && label->height() >= needed.height();
}

bool button_shows_whole_text(const QAbstractButton* button) {
    // The button's own size hint is what it needs for its text, icon and margins.
    return button->width() >= button->sizeHint().width() &&
           button->height() >= button->sizeHint().height() - 2;
}

QString first_cut_text(const QWidget* root) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty() && label->pixmap().isNull() &&
            !label_shows_whole_text(label)) {
            return label->text();
        }
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button_shows_whole_text(button)) return button->text();
    }
    return QString();
}

bool inside_parents(const QWidget* widget, const QWidget* top) {
    for (const QWidget* w = widget; w && w != top; w = w->parentWidget()) {
        if (!w->parentWidget()) return false;
        if (!w->parentWidget()->rect().contains(w->geometry())) return false;
    }
    return true;
}

bool wait_until_drawn_steady(QWidget* widget, int timeout_ms) {
    QImage last = widget->grab().toImage();
    bool events_ran = false;  // the first look comes before any event has been processed
    return QTest::qWaitFor(
        [&] {
            QImage now = widget->grab().toImage();
            const bool same = events_ran && now == last;
            last = std::move(now);
            events_ran = true;
            return same;
        },
        timeout_ms);
}

}  // namespace test_support
