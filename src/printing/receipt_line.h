// SPDX-License-Identifier: GPL-3.0-or-later
// How one receipt line reads, on paper and in the printer dialog's preview alike.
#pragma once

#include <QString>
#include <QTextOption>

namespace printing {

// The line as it is drawn: every run that reads left to right (a phone such as 021-88776655 or
// +98 21 8877, a number, a date, a web address, a Latin name such as "Iced Latte" or "@cafe") is
// wrapped in a left-to-right isolate, so that inside the right-to-left line it keeps the order
// it is stored in and the blanks around it stay where the layout put them. Runs are the
// blank-separated words with no right-to-left letter and at least one letter or digit; words
// one blank apart stay one run, and so do Latin words further apart, while numbers two or more
// blanks apart are separate columns (a price and a quantity). Nothing else changes, so the
// stored and printed text itself never carries the isolates. A line that opens with a colon (the
// total's label, ": جـمـع کـــل") is one run, so that its colon stands after the words.
QString receipt_display_line(const QString& line);

// Each line is one right-to-left paragraph, whatever script it holds or starts with, laid from
// the left edge with its blanks at both ends counted, so the columns and the centring that the
// receipt text makes of blanks stand on paper as in the text; nothing is wrapped.
QTextOption receipt_line_option();

}  // namespace printing
