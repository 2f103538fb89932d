// SPDX-License-Identifier: GPL-3.0-or-later
// DeferredPrinters: Qt PrintSupport and CUPS stay out of the process until the first listing
// or print, which then reaches QtPrinters in the print module; a module that cannot be loaded
// is reported through the print dialog's own messages.
#include "printing/deferred_printers.h"
#include "printing/print_dialog.h"
#include "support/process_maps.h"
#include "support/test_environment.h"
#include "ui/theme.h"

#include <QTest>

using test_support::has_library;
using test_support::mapped_shared_objects;
using Kind = test_support::ScriptedDialogs::Kind;

class TestDeferredPrinters : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs first, while nothing in this process has printed yet.
    void print_support_is_loaded_by_the_first_call() {
        printing::DeferredPrinters printers;
        for (const char* library : {"libQt6PrintSupport", "libcups", "libcafe_print"})
            QVERIFY2(!has_library(mapped_shared_objects(), QLatin1String(library)), library);

        // A printer that does not exist is QtPrinters' own refusal, so the call went through.
        QCOMPARE(printers.print_lines(QStringLiteral("no such printer"), QStringLiteral("receipt"),
                                      {QStringLiteral("line")}),
                 std::optional<QString>(
                     QStringLiteral("the printer \"no such printer\" does not exist")));
        const QStringList loaded = mapped_shared_objects();
        QVERIFY(has_library(loaded, QStringLiteral("libcafe_print")));
        QVERIFY(has_library(loaded, QStringLiteral("libQt6PrintSupport")));
        printers.printer_names();  // listing works once loaded, with or without a queue
    }

    void a_module_that_cannot_be_loaded_is_reported() {
        test_support::TestEnvironment env;
        printing::DeferredPrinters printers(QStringLiteral("cafe_missing_print"));
        const auto failure = printers.print_lines(QStringLiteral("PDF"), QStringLiteral("receipt"),
                                                  {QStringLiteral("line")});
        QVERIFY(failure);
        QVERIFY2(failure->startsWith(printing::kPrintModuleMissing), qPrintable(*failure));
        QVERIFY2(failure->contains(QStringLiteral("libcafe_missing_print.so")),
                 qPrintable(*failure));

        bool settled = false;
        printing::show_print_dialog(env.context(), printers, QStringLiteral("line"),
                                    QStringLiteral("receipt"), [&] { settled = true; });
        QVERIFY(settled);
        printing::send_to_printer(env.context(), printers, QStringLiteral("line"),
                                  QStringLiteral("PDF"), QStringLiteral("receipt"));
        const QStringList errors = env.dialogs.texts(Kind::Error);
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].startsWith(QStringLiteral("خطا در نمایش دیالوگ چاپ: ") +
                                      printing::kPrintModuleMissing),
                 qPrintable(errors[0]));
        QCOMPARE(errors[1], QStringLiteral("خطا در ارسال به پرینتر: ") + *failure);
        QVERIFY(env.dialogs.texts(Kind::Information).isEmpty());
    }
};

QTEST_MAIN(TestDeferredPrinters)
#include "tst_deferred_printers.moc"
