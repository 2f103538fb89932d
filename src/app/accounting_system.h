// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: owns the main window, the database connection, the session and the
// interfaces to the outside world, and builds each screen in the main window.
#pragma once

#include "app/menu_entries.h"
#include "app/startup.h"
#include "reports/report_periods.h"
#include "store/cafe_settings.h"
#include "store/clock.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/url_opener.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <memory>
#include <optional>
#include <ostream>

namespace printing {
class Printers;
}

namespace app {

class MainMenuCommands;

// The implementations the program runs with; tests pass fakes.
struct Services {
    ui::Dialogs& dialogs;
    printing::Printers& printers;
    store::Clock& clock;
    ui::UrlOpener& urls;
    std::ostream& diagnostics;  // the standard output in the program
};

inline const QString kWindowTitle = QStringLiteral("سیستم حسابداری کافه و رستوران");
inline constexpr int kWindowWidth = 1366;
inline constexpr int kWindowHeight = 768;

class AccountingSystem : public QObject {
    Q_OBJECT
  public:
    // `resource_folder` holds the program's own files (its icons).
    AccountingSystem(Services services, DataSource source, QString resource_folder);
    // On the SQLite file at `database_path`.
    AccountingSystem(Services services, QString database_path, QString resource_folder);
    ~AccountingSystem() override;

    // The start-up sequence up to the login screen: the look, the main window, then the
    // database (Startup::open). Returns false when start-up ends before the login (a cancelled
    // prompt, a declined restore, a file or till code another running copy holds, a server not
    // reached). Throws store::SqlError when the database cannot be opened or set up, or is not
    // the program's, after showing that in a message box.
    bool start(const std::optional<QString>& admin_password_from_environment);
    // Where backups go instead of the folder `backups` beside the database file.
    void set_backup_folder(const QString& folder) { m_startup.backups().set_folder(folder); }
    // The end of the run, after the event loop: waits for the day's backup (dropping its
    // unfinished check), backs up what this run saved (not after stop_on_request()), returns the
    // file to the rollback journal and releases it for the next run.
    void close_run();
    // The system asked the program to stop (SIGTERM): the event loop ends as soon as the handler
    // on the screen's thread, and so any transaction it holds open, is done; the closing backup
    // is skipped.
    void stop_on_request();
    bool stop_requested() const { return m_stop_requested; }
    // Whether the day's backup is being made.
    bool backup_running() const { return m_startup.backups().running(); }
    // False when start() found the lock of a run that had ended without releasing it.
    bool last_run_ended_cleanly() const { return m_startup.last_run_ended_cleanly(); }

    QMainWindow* root() const { return m_root.get(); }
    store::Session& session() { return m_session; }
    ui::Context& context() { return *m_context; }

  public Q_SLOTS:
    void clear_window();
    void show_login();
    void login();
    void logout();
    void show_main_menu();
    void show_products_page();
    void show_invoice_page();
    void show_quick_invoice_page();
    void show_invoices_list();
    void show_users_page();
    void show_cafe_settings_page();
    void show_about();
    void show_reports(reports::ReportKind kind);
    void show_day_close_page();
    void show_close_report_page();
    void set_taskbar_icon_ultimate();
    void load_icon();
    // What a menu entry, or its shortcut, runs.
    void run_menu_command(app::MenuCommand command);

  protected:
    // Closing the main window asks first when the screen on show holds unsaved work.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // True when the screen on show may be replaced: it holds no unsaved work, or the user
    // agreed to discard it.
    bool may_leave_screen();
    // Shows `page` as the screen (after clear_window); its back button returns to the main
    // screen.
    template <typename Page>
    void show_screen(Page* page) {
        connect(page, &Page::main_menu_requested, this, &AccountingSystem::show_main_menu);
        m_root->setCentralWidget(page);
    }
    void set_window_background(const QString& color);

    Services m_services;
    QString m_resource_folder;
    // Outlives the window and the context, which hold copies of its connection.
    Startup m_startup;
    std::unique_ptr<QMainWindow> m_root;
    store::Session m_session;
    std::unique_ptr<ui::Context> m_context;
    // The menu's actions, from a login to its logout.
    QPointer<MainMenuCommands> m_menu_commands;
    // A close asked for while the day's backup was copying: done once the copy is.
    bool m_close_after_backup = false;
    bool m_stop_requested = false;
};

}  // namespace app
