// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point: `cafe [--database PATH]`.
#include "app/accounting_system.h"
#include "app/seed_password.h"
#include "printing/qt_printers.h"
#include "store/clock.h"
#include "store/database.h"
#include "ui/qt_dialogs.h"
#include "ui/url_opener.h"

#include <QApplication>
#include <QCommandLineParser>
#include <iostream>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cafe"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption database_option(
        QStringLiteral("database"),
        QStringLiteral("The database file (default: %1 in the working directory).")
            .arg(store::kDefaultDatabaseFile),
        QStringLiteral("PATH"), store::kDefaultDatabaseFile);
    parser.addOption(database_option);
    parser.process(application);

    ui::QtDialogs dialogs;
    printing::QtPrinters printers;
    store::SystemClock clock;
    ui::DesktopUrlOpener urls;
    app::AccountingSystem system(app::Services{dialogs, printers, clock, urls, std::cout},
                                 parser.value(database_option),
                                 QCoreApplication::applicationDirPath());
    dialogs.set_parent(system.root());
    try {
        if (!system.start(app::admin_password_from_environment())) return 1;
    } catch (const std::exception& failure) {
        std::cerr << "Start-up failed: " << failure.what() << std::endl;
        return 1;
    }
    system.root()->show();
    return application.exec();
}
