// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the file or the server for a run, and the end of the run's use of it.
#include "app/startup.h"

#include "app/recovery.h"
#include "app/seed_password.h"
#include "shift/shift_tables.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "ui/bidi_text.h"

#include <QFileInfo>
#include <QUuid>

namespace app {
namespace {

const QString kBuildingIndexes =
    QStringLiteral("ساخت فهرست‌های فایل داده...");

const QString kServerPasswordTitle = QStringLiteral("رمز عبور سرور");

QString server_password_label(const store::ServerLocation& location) {
    return QStringLiteral("رمز عبور کاربر %1 روی سرور:")
        .arg(ui::left_to_right(store::login_user(location)));
}

}  // namespace

Startup::Startup(ui::Dialogs& dialogs, const store::Clock& clock, std::ostream& errors,
                 DataSource source)
    : m_dialogs(dialogs),
      m_clock(clock),
      m_errors(errors),
      m_source(std::move(source)),
      m_connection_name(QStringLiteral("cafe-") + QUuid::createUuid().toString()),
      m_lock(m_source.database_path),
      m_backups(dialogs, clock, errors) {}

Startup::~Startup() {
    m_backups.at_termination();
    release();
    // Closed for good: nothing opens it again from here on.
    store::forget_server_database(m_connection_name);
    if (m_db.isValid()) m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection_name);
}

bool Startup::open(const std::optional<QString>& admin_password_from_environment,
                   store::Session& session) {
    return on_server() ? open_server(admin_password_from_environment, session)
                       : open_file(admin_password_from_environment, session);
}

bool Startup::open_file(const std::optional<QString>& admin_password, store::Session& session) {
    const QString& path = m_source.database_path;
    if (!prepare_database_file(path, m_backups.folder_for(path), m_lock, m_dialogs, m_clock,
                               m_errors))
        return false;
    try {
        m_db = store::open_database(m_connection_name, path);
        if (!prepare_schema(admin_password)) return false;
        session.cafe_settings = store::load_cafe_settings(m_db);
        // Only a file known to be the program's is put in WAL mode, beside the login window's
        // building; nothing reads the file on the screen's thread until the login.
        m_log_switch.start(path);
    } catch (const std::exception& failure) {
        report_failure(failure);
        throw;
    }
    return true;
}

bool Startup::open_server(const std::optional<QString>& admin_password, store::Session& session) {
    const store::ServerTill& server = *m_source.server;
    try {
        const std::optional<QSqlDatabase> db =
            store::open_till_connection(m_connection_name, server.location, server.till, [&] {
                return m_dialogs.masked_prompt(kServerPasswordTitle,
                                               server_password_label(server.location));
            });
        if (!db) return false;
        m_db = *db;
        session.till = server.till;
    } catch (const store::SqlError& refusal) {
        // The server not reached, its login refused, or the till code in use: what the user
        // can put right, said as it is.
        m_errors << refusal.text().toStdString() << std::endl;
        m_dialogs.error(ui::kErrorTitle, refusal.text());
        return false;
    }
    try {
        store::Dialect::of(m_db).check_database(m_db);
        if (!prepare_schema(admin_password)) return false;
        session.cafe_settings = store::load_cafe_settings(m_db);
    } catch (const std::exception& failure) {
        report_failure(failure);
        throw;
    }
    return true;
}

bool Startup::prepare_schema(const std::optional<QString>& admin_password) {
    const auto result = store::init_database(
        m_db, [&] { return seed_password(admin_password, m_dialogs); },
        [](const std::function<void()>& build) { run_with_progress(kBuildingIndexes, build); });
    if (result != store::InitResult::Ready) return false;
    // The drawer's tables from the start: a close reads the shift's payments only where the
    // changes and the closes can be read beside them, and would otherwise count every sale of
    // the day as cash until its first close or edit made them.
    try {
        store::Transaction transaction(m_db);
        shift::ensure_shift_tables(m_db);
        transaction.commit();
    } catch (const store::SqlError&) {
        // A read-only file takes no sale either; its closes read it as an older file.
    }
    return true;
}

void Startup::start_backups() {
    if (on_server()) {
        // Till 1 alone dumps the server's database, with the password asked for at start-up.
        m_backups.at_start_on_server(m_source.server->location, m_db.password(),
                                     m_source.server->till);
        return;
    }
    m_backups.at_start(m_db, m_source.database_path, m_log_switch.done());
}

void Startup::wait_for_write_ahead_log() const { m_log_switch.wait(); }

void Startup::close_run(bool stopped_on_request) {
    if (stopped_on_request)
        m_backups.at_termination();
    else
        m_backups.at_close(m_db);
    release();
}

void Startup::end_on_termination() {
    m_backups.at_termination();
    release();
}

void Startup::release() {
    m_log_switch.finish();
    if (!on_server() && m_db.isOpen()) {
        try {
            store::return_to_rollback_journal(m_db);
        } catch (const store::SqlError& failure) {
            // The file stays in WAL mode, which every SQLite reader can open; nothing is lost.
            m_errors << "The database stays in WAL mode: " << failure.what() << std::endl;
        }
    }
    m_lock.release();
}

void Startup::report_failure(const std::exception& failure) {
    // Started from the desktop, nobody reads standard error; the box says what failed and on
    // which file or server. Both are left-to-right runs inside the Persian text.
    const QString error = dynamic_cast<const store::SqlError*>(&failure)
                              ? static_cast<const store::SqlError&>(failure).text()
                              : QString::fromUtf8(failure.what());
    QString shown = ui::left_to_right(error);
    QString where;
    if (on_server()) {
        shown = ui::isolate_auto(error);
        where = QStringLiteral("پایگاه داده روی سرور: ") +
                ui::left_to_right(m_source.server->location.shown());
    } else {
        where = QStringLiteral("فایل: ") +
                ui::left_to_right(QFileInfo(m_source.database_path).absoluteFilePath());
    }
    m_dialogs.error(ui::kErrorTitle,
                    QStringLiteral("خطا در راه‌اندازی برنامه: ") + shown +
                        QLatin1Char('\n') + where);
}

}  // namespace app
