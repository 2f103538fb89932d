// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces every screen lays out the same way: widths in characters, rows read from the left,
// and the title row with its back button.
#pragma once

#include <QList>
#include <QPushButton>
#include <QString>
#include <functional>
#include <initializer_list>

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

// Whether Return in a dialog's entry may press a button: inside the invoice dialogs it must not,
// since Return there belongs to the entry (it adds a line).
enum class ReturnPresses { Default, Never };

// A button whose click calls `slot` of `receiver`.
template <typename Receiver, typename Slot>
QPushButton* connected_button(const QString& text, Receiver* receiver, Slot slot,
                              ReturnPresses presses = ReturnPresses::Default) {
    auto* button = new QPushButton(text);
    if (presses == ReturnPresses::Never) button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, receiver, slot);
    return button;
}

// A row of buttons centred in its width, 5 pixels apart, placed from the right in the order
// given (the application's right-to-left direction).
QWidget* centred_button_row(std::initializer_list<QPushButton*> buttons);

// The title row: the title at the right end, the button "بازگشت به منوی اصلی" at the left end.
QWidget* create_title_row(const QString& title, const QFont& title_font,
                          const std::function<void()>& on_back);

}  // namespace ui
