// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces every screen lays out the same way: widths in characters, rows read from the left,
// and the title row with its back button.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QFont;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ui {

// The width of `characters` digit widths of the font, with room for a frame: entries and
// drop-down lists are sized in characters.
int width_in_characters(const QFont& font, int characters);

// An entry named `object_name` (its handle's name, which tests look it up by), in `font`,
// `characters` wide, holding `text`.
QLineEdit* create_entry(const QString& object_name, const QFont& font, int characters,
                        const QString& text = QString());

// A horizontal row whose first item sits at the LEFT although the application lays out right
// to left (Qt mirrors box layouts then).
QHBoxLayout* left_to_right_row(QWidget* parent = nullptr);

// Makes Tab (and Shift+Tab) visit `widgets` in this order, the order a reader of the screen
// meets them: top to bottom, each row in the direction it is read. Null entries are skipped.
void set_tab_order(const QList<QWidget*>& widgets);

// The button among `root`'s descendants whose text is exactly `text`, or null.
QPushButton* find_button(const QWidget* root, const QString& text);

// The title row: the title at the right end, the button "بازگشت به منوی اصلی" at the left end.
QWidget* create_title_row(const QString& title, const QFont& title_font,
                          const std::function<void()>& on_back);

}  // namespace ui
