// SPDX-License-Identifier: GPL-3.0-or-later
// An administration screen on a fresh database, and the helpers its tests share.
#pragma once

#include "support/widget_driving.h"

#include "support/refusing_trigger.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace admin_test {

using Kind = test_support::ScriptedDialogs::Kind;

using test_support::button;
using test_support::click;
using test_support::type_into;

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
        test_support::refuse_rows(env.db, QStringLiteral("fail_%1_%2").arg(table, event), table,
                                  event, message);
    }

    test_support::TestEnvironment env;
    Page* page = nullptr;
};

}  // namespace admin_test
