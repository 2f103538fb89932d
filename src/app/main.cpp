// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point: `cafe [--database PATH | --user-data | --server URL --till N]
// [--backup-dir PATH]`, and the console actions of `cafe --help`.
#include "app/accounting_system.h"
#include "app/bar_chart_figures.h"
#include "app/command_line.h"
#include "app/icon_search.h"
#include "app/seed_password.h"
#include "app/termination_signal.h"
#include "printing/deferred_printers.h"
#include "store/clock.h"
#include "store/database.h"
#include "ui/first_paint.h"
#include "ui/qt_dialogs.h"
#include "ui/url_opener.h"
#include "ui/window_placement.h"
#include "workbook/workbook_files.h"

#include <QApplication>
#include <iostream>

int main(int argc, char* argv[]) {
    app::set_application_identity();
    // Backing up, listing and restoring run from scripts and support calls, where there may be
    // no display to open.
    if (app::is_console_run(argc, argv)) {
        QCoreApplication console(argc, argv);
        const auto command_line = app::parse_command_line(console);
        return command_line ? app::run_console_action(*command_line) : 2;
    }
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(app::kApplicationName);
    ui::QtDialogs dialogs;
    QString refusal;
    const auto command_line = app::parse_command_line(application, &refusal);
    if (!command_line) {
        // A server or till code that cannot be used may come from the settings file of a menu
        // launch, where nobody reads standard error.
        if (!refusal.isEmpty()) dialogs.error(ui::kErrorTitle, refusal);
        return 2;
    }

    printing::DeferredPrinters printers;
    store::SystemClock clock;
    ui::DesktopUrlOpener urls;
    app::AccountingSystem system(app::Services{dialogs, printers, clock, urls, std::cout},
                                 app::DataSource{command_line->database_path, command_line->server},
                                 app::find_resource_folder(QCoreApplication::applicationDirPath()));
    system.set_backup_folder(command_line->backup_folder);
    dialogs.set_parent(system.root());
    // Caught from the start, so a shutdown during start-up also ends the run cleanly.
    if (!app::on_termination_signal(&system, [&system] { system.stop_on_request(); }))
        std::cerr << "SIGTERM cannot be caught; it ends the program at once." << std::endl;
    try {
        if (!system.start(app::admin_password_from_environment())) return 1;
    } catch (const std::exception& failure) {
        std::cerr << "Start-up failed: " << failure.what() << std::endl;
        return 1;
    }
    if (system.stop_requested()) {
        system.close_run();
        return 0;
    }
    ui::show_main_window(system.root());
    // Printing, the charts and the workbook files are loaded while the login window waits for
    // its user.
    ui::after_first_paint(system.root(), [] {
        printing::DeferredPrinters::preload();
        app::preload_chart_module();
        workbook::preload_workbook_files();
    });
    const int status = application.exec();
    system.close_run();
    return status;
}
