// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of what a screen shows: colours sampled from a grabbed picture, texts shown whole, and
// waiting until a screen has finished laying itself out.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>

class QLabel;
class QAbstractButton;
class QWidget;

namespace test_support {

// The WCAG contrast ratio of two colours: 1 for equal colours, 21 for black on white.
double contrast_ratio(const QColor& a, const QColor& b);

// The highest contrast any pixel inside `area` of the picture has against `background`.
double strongest_contrast(const QImage& picture, const QRect& area, const QColor& background);

// How plainly a focused widget is framed: for each of its four edges, the strongest contrast
// between the `focused` and the `resting` picture of it within `depth` pixels of that edge, at
// the edge's middle; the weakest of the four. 1 when the focus changes nothing at some edge.
double focus_frame_contrast(const QImage& focused, const QImage& resting, int depth);

// The horizontal extent [left, right] of the ink of each line of text in the picture, from the
// top: rows holding a pixel of strong contrast against `background` form a line, blank rows part
// lines.
QList<QPair<int, int>> ink_per_line(const QImage& picture, const QColor& background);

// The ink extents of each line of the label's text as its window shows it (the label's own
// area of the window's picture, on the colour of its top-left pixel), in label coordinates.
QList<QPair<int, int>> ink_per_line(const QLabel* label);

// An empty text when every line of the label ends at the same right edge (within 2 pixels) and
// the lines differ in length (so left-aligned lines would not pass); else what is wrong.
QString lines_not_right_aligned(const QLabel* label, int expected_lines);

// The widget's rectangle in the coordinates of `ancestor`.
QRect rect_in(const QWidget* widget, const QWidget* ancestor);

// True when every line of the label fits its width and the lines together fit its height.
bool label_shows_whole_text(const QLabel* label);

// True when the button's text fits inside the button beside its own margins.
bool button_shows_whole_text(const QAbstractButton* button);

// The text of the first label or button on show inside `root` that does not fit its widget, or
// an empty text when every one is whole.
QString first_cut_text(const QWidget* root);

// True when the widget, and every ancestor up to `top`, lies inside its parent.
bool inside_parents(const QWidget* widget, const QWidget* top);

// Lets the widget's pending layouts, delayed item layouts and repaints run, and returns true once
// two pictures of it taken an event-loop pass apart are the same; false when it keeps changing
// for `timeout_ms`. The condition to wait for before a screenshot or a check of geometry.
bool wait_until_drawn_steady(QWidget* widget, int timeout_ms = 5000);

}  // namespace test_support
