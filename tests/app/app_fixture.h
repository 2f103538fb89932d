// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on a fresh database in a temporary folder, with recording fakes.
#pragma once

#include "app/accounting_system.h"
#include "store/password.h"
#include "store/sql.h"
#include "support/fixed_clock.h"
#include "support/recording_printers.h"
#include "support/recording_url_opener.h"
#include "support/scripted_dialogs.h"
#include "support/test_environment.h"
#include "support/widget_driving.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <sstream>

// Runs the whole accounting system against a database file in its own temporary folder, with fakes
// for dialogs, printers, clock and links. Construction calls start() and keeps the result in
// started, so a test checks that before it touches any screen. From there a test logs in through
// the real widgets, looks widgets up under the root window, and reads what the fakes recorded.
struct AppFixture {
    // The day's backup of the first start runs on a worker; most tests begin once it is done, so
    // that its end does not change the screen under them.
    enum class DayBackup { Done, Running };

    explicit AppFixture(std::optional<QString> environment_password = test_support::kAdminPassword,
                        DayBackup day_backup = DayBackup::Done)
        : system(app::Services{dialogs, printers, clock, urls, diagnostics},
                 dir.filePath(QStringLiteral("cafe_accounting.db")),
                 dir.filePath(QStringLiteral("resources"))) {
        started = system.start(environment_password);
        // qWaitFor keeps the event loop turning, so the worker's end can be delivered. After 60
        // seconds it gives up with a warning only, and the test goes on.
        if (day_backup == DayBackup::Done &&
            !QTest::qWaitFor([this] { return !system.backup_running(); }, 60000))
            qWarning("the day's backup did not end");
    }

    QWidget* screen() const { return system.root()->centralWidget(); }

    template <typename T>
    T* find(const QString& name) const {
        return system.root()->findChild<T*>(name);
    }

    QPushButton* button(const QString& text) const {
        return test_support::visible_button(system.root(), text);
    }

    // The login page must be showing: both fields are found by object name and used without a null
    // check.
    void type_login(const QString& username, const QString& password) {
        find<QLineEdit>(QStringLiteral("username_entry"))->setText(username);
        find<QLineEdit>(QStringLiteral("password_entry"))->setText(password);
    }

    void add_user(const QString& username, const QString& password, bool admin) {
        test_support::add_user(system.context().db, username, password, admin);
    }

    void log_in(const QString& username, const QString& password) {
        type_login(username, password);
        button(QStringLiteral("ورود"))->click();
        test_support::flush_deleted_widgets();
    }

    // The folder and the fakes are declared before system, so they exist when its constructor
    // receives them and are destroyed only after it.
    QTemporaryDir dir;
    test_support::ScriptedDialogs dialogs;
    test_support::RecordingPrinters printers;
    test_support::FixedClock clock{store::LocalDateTime::at(QDate(2025, 10, 23), 15, 30, 45)};
    test_support::RecordingUrlOpener urls;
    std::ostringstream diagnostics;
    app::AccountingSystem system;
    bool started = false;
};
