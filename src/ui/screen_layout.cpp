// SPDX-License-Identifier: GPL-3.0-or-later
// Shared screen layout pieces.
#include "ui/screen_layout.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

// Small builders and lookups for screen widgets, independent of one another except that entries
// take their pixel width from the character count. The rows and entries are created without a
// parent, so whoever places them in a layout or window passes on their ownership. Nothing is kept
// between calls.
int width_in_characters(const QFont& font, int characters) {
    // With a digit 9 pixels wide, 10 characters give 9 * 10 + 12 = 102 pixels.
    return QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * characters + 12;
}

QLineEdit* create_entry(const QString& object_name, const QFont& font, int characters,
                        const QString& text) {
    auto* entry = new QLineEdit(text);
    entry->setObjectName(object_name);
    entry->setFont(font);
    entry->setFixedWidth(width_in_characters(font, characters));
    return entry;
}

QWidget* centred_button_row(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addStretch(1);
    // Adding a button to the layout makes the row its parent, so the buttons are deleted with the
    // row.
    for (QPushButton* button : buttons) layout->addWidget(button);
    layout->addStretch(1);
    return row;
}

QHBoxLayout* left_to_right_row(QWidget* parent) {
    auto* row = new QHBoxLayout(parent);
    // Under a right-to-left parent Qt mirrors this direction, which puts the first item at the
    // left; a left-to-right parent would show it at the right.
    row->setDirection(QBoxLayout::RightToLeft);
    return row;
}

void set_tab_order(const QList<QWidget*>& widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // A null leaves `previous` alone, so A, null, B still links A to B.
        if (!widget) continue;
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

QPushButton* find_button(const QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

QWidget* create_title_row(const QString& title, const QFont& title_font,
                          const std::function<void()>& on_back) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Right to left: the first item is at the right end.
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("title_label"));
    label->setFont(title_font);
    layout->addWidget(label);
    layout->addStretch(1);
    auto* back = new QPushButton(QStringLiteral("بازگشت به منوی اصلی"));
    back->setAutoDefault(false);
    // The lambda holds its own copy of `on_back`, so the caller's may go out of scope; it must not
    // be empty when clicked.
    QObject::connect(back, &QPushButton::clicked, row, [on_back] { on_back(); });
    layout->addWidget(back);
    return row;
}

}  // namespace ui
