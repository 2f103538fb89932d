// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers for the sales forms: widths in characters and rows read from the left.
#pragma once

#include <QBoxLayout>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

namespace sales {

// The width of n average characters ('0') of the font, with room for the frame.
inline int chars_wide(const QFont& font, int n) {
    return QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * n + 12;
}

// A horizontal row whose first item sits at the left although the application lays out right
// to left (Qt mirrors the box direction in that case).
inline QHBoxLayout* left_to_right_row(QWidget* parent = nullptr) {
    auto* row = new QHBoxLayout(parent);
    row->setDirection(QBoxLayout::RightToLeft);
    return row;
}

}  // namespace sales
