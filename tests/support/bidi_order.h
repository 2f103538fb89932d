// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a left-to-right run inside a text is laid out in its own order on a right-to-left line,
// as Qt lays it out for a label or a table cell of the program.
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

namespace test_support {

// The x positions, on a right-to-left line, of the cursor between each two neighbouring
// characters of `run` inside `text`. The places at the run's ends are left out: there a cursor
// stands on a direction boundary and has two places.
inline QList<qreal> cursor_positions(const QString& text, const QString& run, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(4000);
    layout.endLayout();
    const qsizetype start = text.indexOf(run);
    QList<qreal> xs;
    if (start < 0) return xs;
    for (qsizetype i = 1; i < run.size(); ++i) {
        xs << line.cursorToX(static_cast<int>(start + i), QTextLine::Leading);
    }
    return xs;
}

inline bool reads_left_to_right(const QList<qreal>& xs) {
    for (qsizetype i = 1; i < xs.size(); ++i) {
        if (xs[i] <= xs[i - 1]) return false;
    }
    return true;
}

// True when `text` holds `run` and a right-to-left line draws the run's characters from left to
// right, as they are stored.
inline bool drawn_as_stored(const QString& text, const QString& run,
                            const QFont& font = QFont(QStringLiteral("Noto Sans Arabic"), 10)) {
    return text.contains(run) && reads_left_to_right(cursor_positions(text, run, font));
}

}  // namespace test_support
