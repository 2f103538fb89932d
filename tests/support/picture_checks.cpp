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
#include <functional>
#include <limits>

namespace test_support {
namespace {

// Measures grabbed pictures and widget geometry, and reports a number, a yes or no, or a text
// saying what is wrong. The colour checks all rest on contrast_ratio, which turns each 0 to 255
// channel into linear light and weighs the three into one luminance. ink_per_line uses that ratio
// to tell text from background, and lines_not_right_aligned compares the extents it finds. The
// remaining checks compare sizes and rectangles, or grab a widget repeatedly until its picture
// stops changing.
double channel(double value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& color) {
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) +
           0.0722 * channel(color.blue());
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps the divisor above zero: white against black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double strongest_contrast(const QImage& picture, const QRect& area, const QColor& background) {
    double best = 1.0;
    // Keeps pixelColor within the picture. An area wholly outside it leaves nothing to loop over,
    // and the result stays 1.
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            best = std::max(best, contrast_ratio(picture.pixelColor(x, y), background));
        }
    }
    return best;
}

double focus_frame_contrast(const QImage& focused, const QImage& resting, int depth) {
    const int w = focused.width();
    const int h = focused.height();
    // The pixels inward from each edge's middle: left, right, top, bottom.
    const QList<std::function<QPoint(int)>> edges = {
        [&](int d) { return QPoint(d, h / 2); }, [&](int d) { return QPoint(w - 1 - d, h / 2); },
        [&](int d) { return QPoint(w / 2, d); }, [&](int d) { return QPoint(w / 2, h - 1 - d); }};
    double weakest = std::numeric_limits<double>::max();
    for (const auto& at : edges) {
        double strongest = 1.0;
        for (int d = 0; d < depth; ++d) {
            strongest = std::max(
                strongest, contrast_ratio(focused.pixelColor(at(d)), resting.pixelColor(at(d))));
        }
        // One unframed edge decides the result: edges of 4.5, 4.5, 4.5 and 1 give 1.
        weakest = std::min(weakest, strongest);
    }
    return weakest;
}

QList<QPair<int, int>> ink_per_line(const QImage& picture, const QColor& background) {
    QList<QPair<int, int>> lines;
    bool in_line = false;
    for (int y = 0; y < picture.height(); ++y) {
        // Starting values that any ink pixel replaces; a right still at -1 after the row means the
        // row is blank.
        int left = picture.width();
        int right = -1;
        for (int x = 0; x < picture.width(); ++x) {
            // Pixels with a contrast below 2, such as the faint rim of smoothed letters, do not
            // count as ink.
            if (contrast_ratio(picture.pixelColor(x, y), background) < 2.0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (right < 0) {
            in_line = false;
            continue;
        }
        // The first inked row after a blank one opens a line, and the rows below widen it: rows of
        // [10, 60] and [8, 55] make one line [8, 60].
        if (!in_line) lines.append({left, right});
        in_line = true;
        lines.last().first = std::min(lines.last().first, left);
        lines.last().second = std::max(lines.last().second, right);
    }
    return lines;
}

QList<QPair<int, int>> ink_per_line(const QLabel* label) {
    const QWidget* window = label->window();
    // Grabs from the window, so that what lies behind a transparent label is in the picture too.
    // The cut to the label's rectangle makes x count from the label's left edge. The const_cast is
    // there because grab() is not a const method.
    const QImage picture = const_cast<QWidget*>(window)->grab(rect_in(label, window)).toImage();
    return ink_per_line(picture, picture.pixelColor(0, 0));
}

QString lines_not_right_aligned(const QLabel* label, int expected_lines) {
    const QList<QPair<int, int>> lines = ink_per_line(label);
    if (lines.size() != expected_lines) {
        return QStringLiteral("%1 lines of ink, not %2").arg(lines.size()).arg(expected_lines);
    }
    int leftmost = label->width();
    int rightmost = 0;
    for (const auto& [left, right] : lines) {
        leftmost = std::min(leftmost, left);
        rightmost = std::max(rightmost, right);
    }
    for (int i = 0; i < lines.size(); ++i) {
        // With the widest line ending at 200, a line ending at 198 passes and one ending at 197 is
        // reported.
        if (rightmost - lines[i].second > 2) {
            return QStringLiteral("line %1 ends at %2, the widest at %3")
                .arg(i + 1)
                .arg(lines[i].second)
                .arg(rightmost);
        }
    }
    for (const auto& [left, right] : lines) {
        // The right edges already agree here, so a start more than 10 pixels to the right of the
        // leftmost one proves a shorter line. A label with a single line cannot pass, as it has
        // nothing to differ from.
        if (left - leftmost > 10) return QString();
    }
    return QStringLiteral("the lines are of one length");
}

QRect rect_in(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

bool label_shows_whole_text(const QLabel* label) {
    if (label->wordWrap()) {
        // Measured afresh: a label's heightForWidth() never reports less than its least height.
        const QRect room = label->contentsRect();
        // The great height leaves only the width as a limit, so the wrapped text reports its full
        // height. A word too long to wrap shows up as a width above the room's.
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

// The height may fall short of the hint by 2 pixels, the width by none: with a hint 30 high, 28
// passes and 27 does not.
bool button_shows_whole_text(const QAbstractButton* button) {
    // The button's own size hint is what it needs for its text, icon and margins.
    return button->width() >= button->sizeHint().width() &&
           button->height() >= button->sizeHint().height() - 2;
}

QString first_cut_text(const QWidget* root) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // Hidden labels, empty ones and those showing a pixmap have no text that could be cut.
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
        // The top of the parent chain was reached without meeting `top`, so the widget does not
        // lie under it.
        if (!w->parentWidget()) return false;
        // geometry() is in the parent's coordinates, hence the comparison with the parent's
        // rect(), which starts at 0, 0.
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
            // qWaitFor tries the condition once before it processes events, and a match then would
            // only show that nothing had run yet. Pictures A, B, B end the wait at the second B.
            const bool same = events_ran && now == last;
            last = std::move(now);
            events_ran = true;
            return same;
        },
        timeout_ms);
}

}  // namespace test_support
