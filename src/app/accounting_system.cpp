// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's set-up, login and logout, and how screens replace each other in it.
#include "app/accounting_system.h"

#include "administration/user_accounts.h"
#include "app/icon_search.h"
#include "app/login_page.h"
#include "app/main_menu_bar.h"
#include "app/main_menu_page.h"
#include "store/sql.h"
#include "ui/fonts.h"
#include "ui/handler_guard.h"
#include "ui/theme.h"
#include "ui/translations.h"
#include "ui/unsaved_work.h"
#include "ui/window_placement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QMenuBar>
#include <QTimer>
#include <iostream>

#ifdef Q_OS_WIN
#include <shobjidl.h>
#endif

namespace app {
namespace {

// Takes the main window from start-up to closing: start prepares the look, opens the database and
// shows the login, login stores the account in m_session, and show_main_menu or a menu command
// then swaps the central widget. The window holds one screen at a time, and handlers test the
// class of the central widget to learn which one is up. m_context exists only after start has
// tried to open the database, and the screens depend on it. Closing goes through eventFilter,
// which can keep the window open for unsaved work or a running backup.
constexpr int kIconDelayMs = 100;

}  // namespace

AccountingSystem::AccountingSystem(Services services, DataSource source, QString resource_folder)
    : m_services(services),
      m_resource_folder(std::move(resource_folder)),
      m_startup(m_services.dialogs, m_services.clock, std::cerr, std::move(source)),
      m_root(std::make_unique<QMainWindow>()) {
    m_root->setObjectName(QStringLiteral("root"));
    // The window is a plain QMainWindow, so its close event has to be caught from outside, in
    // eventFilter.
    m_root->installEventFilter(this);
    connect(&m_startup.backups(), &BackupSchedule::running_changed, this, [this](bool running) {
        // The cast gives null on any other screen, and then the state is not shown; show_main_menu
        // sets it on a page made later.
        if (auto* page = qobject_cast<MainMenuPage*>(m_root->centralWidget()))
            page->set_backup_running(running);
        // Finishes a close that eventFilter put off. It sends a new Close event, and the flag
        // keeps that one from asking about unsaved work again.
        if (!running && m_close_after_backup) m_root->close();
    });
}

AccountingSystem::AccountingSystem(Services services, QString database_path,
                                   QString resource_folder)
    : AccountingSystem(services, DataSource{std::move(database_path), std::nullopt},
                       std::move(resource_folder)) {}

AccountingSystem::~AccountingSystem() {
    m_startup.end_on_termination();
    // The window goes before the context, because the screens it owns were built on a reference to
    // *m_context.
    m_root.reset();
    m_context.reset();
}

bool AccountingSystem::start(const std::optional<QString>& admin_password_from_environment) {
    // The look and Qt's Persian texts come first: the first-start password prompt and the first
    // login screen are drawn in them like every later screen.
    ui::setup_styles();
    // A missing translation is only reported; start-up goes on without it.
    if (!ui::install_qt_translation()) {
        m_services.diagnostics << "ترجمه فارسی Qt بارگذاری نشد: "
                               << ui::qt_translation_path().toStdString() << std::endl;
    }
    m_root->setWindowTitle(kWindowTitle);
    set_taskbar_icon_ultimate();
    m_root->resize(kWindowWidth, kWindowHeight);
    set_window_background(ui::colors::kStartBackground);
    ui::center_on_screen(m_root.get(), kWindowWidth, kWindowHeight);
    const ui::Fonts fonts = ui::setup_fonts();

    // The context holds the connection however far start-up came, so that what it left can
    // be looked at.
    const auto make_context = [&] {
        m_context = std::make_unique<ui::Context>(
            ui::Context{m_startup.db(), m_session, m_services.dialogs, m_services.clock,
                        m_services.urls, fonts, m_root.get()});
    };
    bool opened = false;
    try {
        // m_startup.db() is read when make_context runs, so the context is built after this
        // attempt on both paths; a failure is then thrown on to the caller.
        opened = m_startup.open(admin_password_from_environment, m_session);
    } catch (...) {
        make_context();
        throw;
    }
    make_context();
    // The context is there, but no backup schedule is started and no login is shown.
    if (!opened) return false;
    m_startup.start_backups();
    show_login();
    return true;
}

void AccountingSystem::close_run() { m_startup.close_run(m_stop_requested); }

// exit ends the event loop without closing the window, so eventFilter asks nothing. The flag stays
// set for close_run to pass on.
void AccountingSystem::stop_on_request() {
    m_stop_requested = true;
    QCoreApplication::exit(0);
}

void AccountingSystem::set_window_background(const QString& color) {
    ui::set_background(m_root.get(), color);
}

void AccountingSystem::clear_window() {
    // Deleted later, not now: the handler that asked for the new screen may still be running
    // inside the old one.
    if (QWidget* screen = m_root->takeCentralWidget()) {
        // takeCentralWidget hands over ownership, so the screen must be deleted here; it is hidden
        // at once because the deletion waits for the event loop.
        screen->hide();
        screen->deleteLater();
    }
    if (m_root->menuWidget()) m_root->setMenuWidget(nullptr);
    // Only dialogs directly under the window are searched for; one that belongs to the old screen
    // is deleted along with it.
    for (QDialog* dialog : m_root->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        dialog->hide();
        dialog->deleteLater();
    }
}

void AccountingSystem::show_login() {
    clear_window();
    // The commands were built for the last user's admin flag. The pointer is cleared at once, as
    // the object lives on for a moment, so show_main_menu builds new ones for the next user.
    if (m_menu_commands) m_menu_commands->deleteLater();
    m_menu_commands.clear();
    set_window_background(ui::colors::kDarkSlate);
    auto* page = new LoginPage(*m_context);
    connect(page, &LoginPage::login_requested, this, &AccountingSystem::login);
    m_root->setCentralWidget(page);
    page->setFocus();
}

void AccountingSystem::login() {
    ui::run_unguarded("login", [this] {
        auto* page = qobject_cast<LoginPage*>(m_root->centralWidget());
        // A second request that arrives after the login screen was replaced finds another class
        // here and does nothing.
        if (!page) return;
        const QString username = page->username();
        const QString password = page->password();
        if (username.isEmpty() || password.isEmpty()) {
            m_services.dialogs.error(ui::kErrorTitle,
                                     QStringLiteral("لطفا نام کاربری و رمز عبور را وارد کنید"));
            return;
        }
        std::optional<store::CurrentUser> account;
        try {
            account = administration::find_account(m_context->db, username, password);
        } catch (const store::SqlError& failure) {
            // A server that went away: said, and the next press connects again.
            m_services.dialogs.error(ui::kErrorTitle, failure.text());
            return;
        }
        if (!account) {
            m_services.dialogs.error(ui::kErrorTitle,
                                     QStringLiteral("نام کاربری یا رمز عبور اشتباه است"));
            return;
        }
        // Long done by now; a sale is never made in the rollback journal.
        m_startup.wait_for_write_ahead_log();
        // Must come before show_main_menu, which returns to the login while there is no current
        // user.
        m_session.current_user = std::move(account);
        show_main_menu();
    });
}

void AccountingSystem::logout() {
    // If the user chooses to stay, the session and the screen are left as they are.
    if (!may_leave_screen()) return;
    m_session.current_user.reset();
    show_login();
}

void AccountingSystem::show_main_menu() {
    // Only a logged-in user has a main screen; a late signal after logout leads to the login.
    if (!m_session.current_user) {
        show_login();
        return;
    }
    clear_window();
    set_window_background(ui::colors::kMainBackground);
    // Made once per login and reused on later visits to the main screen; only the bar is new each
    // time.
    if (!m_menu_commands) {
        m_menu_commands =
            new MainMenuCommands(m_root.get(), m_session.current_user->admin(),
                                 [this](MenuCommand command) { run_menu_command(command); });
    }
    auto* bar = new QMenuBar;
    bar->setObjectName(QStringLiteral("main_menu_bar"));
    m_menu_commands->fill(bar, m_context->fonts.farsi_font);
    m_root->setMenuBar(bar);

    auto* page = new MainMenuPage(*m_context, m_services.diagnostics);
    // A backup may have begun before this page existed, so its state is set here; later changes
    // arrive through running_changed.
    page->set_backup_running(m_startup.backups().running());
    connect(page, &MainMenuPage::quick_invoice_requested, this,
            &AccountingSystem::show_quick_invoice_page);
    connect(page, &MainMenuPage::invoice_requested, this, &AccountingSystem::show_invoice_page);
    connect(page, &MainMenuPage::products_requested, this, &AccountingSystem::show_products_page);
    connect(page, &MainMenuPage::invoices_list_requested, this,
            &AccountingSystem::show_invoices_list);
    // The main screen names a report by its type.
    connect(page, &MainMenuPage::reports_requested, this, [this](const QString& report_type) {
        // A name that matches no report gives an empty value, and the main screen stays.
        if (const auto kind = reports::report_kind_named(report_type)) show_reports(*kind);
    });
    m_root->setCentralWidget(page);
}

void AccountingSystem::run_menu_command(MenuCommand command) {
    // The actions of a session that has just ended are deleted a moment after its logout.
    if (!m_session.current_user) return;
    if (command == MenuCommand::About) return show_about();
    // logout calls may_leave_screen itself, so it is handled before the question below; otherwise
    // the user would be asked twice.
    if (command == MenuCommand::Logout) return logout();
    if (!may_leave_screen()) return;
    switch (command) {
        case MenuCommand::QuickInvoice:
            return show_quick_invoice_page();
        case MenuCommand::NewInvoice:
            return show_invoice_page();
        case MenuCommand::InvoicesList:
            return show_invoices_list();
        case MenuCommand::Products:
            return show_products_page();
        case MenuCommand::Users:
            return show_users_page();
        case MenuCommand::CafeSettings:
            return show_cafe_settings_page();
        case MenuCommand::DayClose:
            return show_day_close_page();
        case MenuCommand::CloseReport:
            return show_close_report_page();
        default:
            // Every command without a case above is taken as a report, so a new command that is
            // not one needs its own case.
            return show_reports(report_kind_of(command));
    }
}

bool AccountingSystem::may_leave_screen() {
    // For a screen that does not implement UnsavedWork, or with no screen at all, the cast gives
    // null and leaving is free.
    auto* work = dynamic_cast<ui::UnsavedWork*>(m_root->centralWidget());
    return !work || work->confirm_leaving();
}

bool AccountingSystem::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_root.get() || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    // With m_close_after_backup set, the question was already answered at the first close and is
    // not asked again.
    if (!m_close_after_backup && !may_leave_screen()) {
        event->ignore();
        // ignore() keeps the window open, and returning true stops the event from reaching the
        // window's own handler, which could accept it.
        return true;
    }
    if (m_startup.backups().running()) {
        // The copy is finished first, so the day keeps a backup; its check is dropped, and the next
        // start makes the day's backup again.
        m_close_after_backup = true;
        m_startup.backups().stop_checking();
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void AccountingSystem::set_taskbar_icon_ultimate() {
    try {
#ifdef Q_OS_WIN
        // Windows groups taskbar buttons by this id, and it has to be set before the process shows
        // its first window.
        const HRESULT result = SetCurrentProcessExplicitAppUserModelID(L"cafe.accounting.pro.1.0");
        if (FAILED(result))
            throw std::runtime_error("SetCurrentProcessExplicitAppUserModelID failed");
#endif
        // Fires from the event loop about 100 ms later. As `this` is the receiver, the call is
        // dropped if the object is gone by then.
        QTimer::singleShot(kIconDelayMs, this, &AccountingSystem::load_icon);
    } catch (const std::exception& failure) {
        m_services.diagnostics << "❌ خطای کلی در تنظیم آیکون: " << failure.what() << std::endl;
    }
}

void AccountingSystem::load_icon() {
    // The app:: prefix picks the free function; a bare load_icon would find this method instead.
    app::load_icon(m_root.get(), m_resource_folder, QCoreApplication::applicationDirPath(),
                   m_services.diagnostics);
}

}  // namespace app
