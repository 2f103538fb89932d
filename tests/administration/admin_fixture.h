// SPDX-License-Identifier: GPL-3.0-or-later
// An administration screen on a fresh database, and the helpers its tests share.
#pragma once

#include "support/test_environment.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace admin_test {

using Kind = ui::ScriptedDialogs::Kind;

// The button with exactly this text inside `root`; fails the test when there is none.
inline QPushButton* button(QWidget* root, const QString& text) {
    for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
        if (candidate->text() == text) return candidate;
    }
    qFatal("no button %s", qPrintable(text));
}

inline void click(QWidget* root, const QString& text) {
    QTest::mouseClick(button(root, text), Qt::LeftButton);
}

// Types the text key by key, each character as the text of its own key event (QTest::keyClicks
// takes Latin-1 only).
inline void type_into(QLineEdit* entry, const QString& text) {
    entry->setFocus();
    entry->selectAll();
    QTest::keyClick(entry, Qt::Key_Delete);
    for (char32_t point : text.toUcs4()) {
        const QString character = QString::fromUcs4(&point, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(entry, &press);
        QApplication::sendEvent(entry, &release);
    }
}

// A screen of type Page shown as the central widget of the test's main window.
template <typename Page>
struct PageFixture {
    PageFixture() {
        env.log_in_admin();
        env.main_window().resize(1366, 768);
        env.main_window().show();
    }
    // The screen holds the connection; it goes before the database closes.
    ~PageFixture() { delete page; }

    Page* open_page() {
        delete page;
        page = new Page(env.context());
        env.main_window().setCentralWidget(page);
        return page;
    }

    QLineEdit* entry(const char* name) const {
        return page->template findChild<QLineEdit*>(QLatin1String(name));
    }

    // Makes a statement on `table` fail with the engine text `message`.
    void make_fail(const QString& table, const QString& event, const QString& message) {
        env.sql(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN "
                               "SELECT RAISE(ABORT, '%3'); END")
                    .arg(table, event, message));
    }

    test_support::TestEnvironment env;
    Page* page = nullptr;
};

}  // namespace admin_test
