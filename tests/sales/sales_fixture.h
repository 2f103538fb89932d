// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the sales screen tests: finding buttons and answering the printer dialog.
#pragma once

#include "support/scripted_dialogs.h"
#include "support/widget_driving.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

namespace sales_test {

using test_support::button;
using test_support::click;
using test_support::row_texts;
using test_support::type_text;

// The printer dialog opened over the main window, if any.
inline QDialog* printer_dialog(QWidget* main_window) {
    for (QDialog* dialog : main_window->findChildren<QDialog*>()) {
        if (dialog->isVisible() && dialog->windowTitle() == QStringLiteral("انتخاب پرینتر")) {
            return dialog;
        }
    }
    return nullptr;
}

// The boxes shown were the one question before leaving an invoice with lines, or none.
inline bool asked_only_leave_question(const test_support::ScriptedDialogs& dialogs, bool asked) {
    if (!asked) return dialogs.shown().isEmpty();
    return dialogs.shown().size() == 1 &&
           dialogs.last().kind == test_support::ScriptedDialogs::Kind::Question &&
           dialogs.last().title == QStringLiteral("تأیید خروج") &&
           dialogs.last().text ==
               QStringLiteral(
                   "فاکتور ذخیره نشده است. خارج می‌شوید؟") &&
           dialogs.last().default_answer == ui::DefaultAnswer::No;
}

// The payment box's choice with this text ("نقدی", "کارت", "ترکیبی"); ends the test when none.
inline QRadioButton* payment_choice(const QWidget* root, const QString& text) {
    for (QRadioButton* choice : root->findChildren<QRadioButton*>()) {
        if (choice->text() == text) return choice;
    }
    qFatal("no payment choice %s", qPrintable(text));
}

// The payment box's entries: the card amount of a split and the cash received.
inline QLineEdit* card_amount_entry(const QWidget* root) {
    return root->findChild<QLineEdit*>(QStringLiteral("card_amount_entry"));
}
inline QLineEdit* received_entry(const QWidget* root) {
    return root->findChild<QLineEdit*>(QStringLiteral("received_entry"));
}

}  // namespace sales_test
