// SPDX-License-Identifier: GPL-3.0-or-later
// The program's screens that print reach the application's printers: after a save on either
// sale screen, and from an invoice's details in the list.
#include "app_fixture.h"
#include "support/widget_driving.h"

#include "printing/print_dialog.h"
#include "records/invoice_details_dialog.h"
#include "records/invoice_list_model.h"
#include "records/invoices_page.h"
#include "sales/invoice_page.h"
#include "sales/quick_invoice_page.h"
#include "ui/row_window_model.h"
#include "ui/theme.h"
#include "ui/windowed_table.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>

namespace {

// Drives three ways of reaching the print dialog and checks that the job lands in the fixture's
// recording printers. Each data row starts a fresh AppFixture, logs in, adds one product and
// follows its route: a save on the standard page, a save on the quick page, or printing from a
// listed invoice's details. The routes then meet in one shared ending, which picks a printer in
// the dialog, clicks print and compares the recorded job's printer and document name.
enum class Route { StandardSave, QuickSave, ListDetails };

template <typename T>
T* shown(QMainWindow* root) {
    // The search covers all descendants, and hidden widgets of the type are passed over, so a
    // dialog that exists but is not on screen does not count.
    for (T* widget : root->findChildren<T*>()) {
        if (widget->isVisible()) return widget;
    }
    // Null means "not yet", which lets callers poll this function inside QTRY_VERIFY.
    return nullptr;
}

}  // namespace

class TestAppPrinting : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { ui::setup_styles(); }
    // Runs after each data row, when that row's AppFixture, a local of the test function, is
    // already destroyed.
    void cleanup() { test_support::flush_deleted_widgets(); }

    void printing_screens_use_the_programs_printers_data() {
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("prefix");
        // The prefixes tell the two sale screens apart: a name with "QINV-" after the space does
        // not start with the standard row's prefix, whose "INV-" follows the space directly.
        QTest::newRow("standard invoice saved") << int(Route::StandardSave) << "فاکتور INV-";
        QTest::newRow("quick invoice saved") << int(Route::QuickSave) << "فاکتور QINV-";
        QTest::newRow("details of a listed invoice") << int(Route::ListDetails) << "فاکتور OLD-1";
    }
    void printing_screens_use_the_programs_printers() {
        QFETCH(int, route);
        QFETCH(QString, prefix);
        AppFixture app;
        QVERIFY(app.started);
        // Two names are set before any print dialog opens, so its list has a second entry to
        // choose.
        app.printers.set_printer_names({QStringLiteral("Bar"), QStringLiteral("Kitchen")});
        app.log_in(QStringLiteral("admin"), test_support::kAdminPassword);
        const QSqlDatabase db = app.system.context().db;
        // Written straight to the database before a sale page opens, so that page's load finds it.
        // It is the only product, which is why the standard route waits for a count of exactly 1.
        store::run_query(db, QStringLiteral("INSERT INTO products (name, price, created_by) "
                                            "VALUES ('چای', 50000, 1)"));
        QMainWindow* root = app.system.root();

        switch (Route(route)) {
            case Route::StandardSave: {
                app.system.show_invoice_page();
                test_support::flush_deleted_widgets();
                auto* page = qobject_cast<sales::InvoicePage*>(app.screen());
                QVERIFY(page);
                auto* combo = page->findChild<QComboBox*>(QStringLiteral("product_combo"));
                QTRY_COMPARE(combo->count(), 1);  // the products arrive from a worker
                combo->setEditText(combo->itemText(0));
                QVERIFY(QMetaObject::invokeMethod(page, "add_to_invoice"));
                // The yes has to be queued first: invokeMethod on an object of the same thread
                // runs the slot to its end before it returns, so nothing could be answered in
                // between.
                app.dialogs.queue_answer(true);
                QVERIFY(QMetaObject::invokeMethod(page, "save_invoice"));
                break;
            }
            case Route::QuickSave: {
                app.system.show_quick_invoice_page();
                test_support::flush_deleted_widgets();
                auto* page = qobject_cast<sales::QuickInvoicePage*>(app.screen());
                QVERIFY(page);
                // Q_ARG type names must match the slot's parameters, or invokeMethod returns false
                // and QVERIFY fails. The id 1 and price 50000 repeat the product row inserted
                // above.
                QVERIFY(QMetaObject::invokeMethod(page, "increase_product_quantity",
                                                  Q_ARG(qint64, 1), Q_ARG(QString, "چای"),
                                                  Q_ARG(double, 50000.0)));
                app.dialogs.queue_answer(true);
                QVERIFY(QMetaObject::invokeMethod(page, "save_quick_invoice"));
                break;
            }
            case Route::ListDetails: {
                store::run_query(db, QStringLiteral("INSERT INTO invoices (invoice_number, "
                                                    "customer_name, total_amount, created_by) "
                                                    "VALUES ('OLD-1', 'x', 5, 1)"));
                app.system.show_invoices_list();
                test_support::flush_deleted_widgets();
                auto* page = qobject_cast<records::InvoicesPage*>(app.screen());
                QVERIFY(page);
                // Rows are counted only once the model reports itself complete; an earlier count
                // could miss the invoice.
                QTRY_VERIFY(page->model()->complete());
                QCOMPARE(page->model()->rowCount(), 1);
                // The details slot takes no argument, so the invoice is chosen through the table's
                // selection beforehand.
                page->table()->selection()->select(
                    page->model()->index(0, 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                QVERIFY(QMetaObject::invokeMethod(page, "show_invoice_details"));
                QTRY_VERIFY(shown<records::InvoiceDetailsDialog>(root));
                QVERIFY(QMetaObject::invokeMethod(shown<records::InvoiceDetailsDialog>(root),
                                                  "print_invoice"));
                break;
            }
        }

        // All routes end here. The dialog is polled for, as it need not be visible the moment the
        // route's last call returns.
        QTRY_VERIFY(shown<printing::PrintDialog>(root));
        auto* dialog = shown<printing::PrintDialog>(root);
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printer_combo"));
        QCOMPARE(printers->count(), 2);
        // Index 1 is "Kitchen". Choosing the second entry shows that the choice itself reaches the
        // job, which a first entry picked by default would not prove.
        printers->setCurrentIndex(1);
        test_support::click(dialog, QStringLiteral("چاپ"));
        QCOMPARE(app.printers.jobs().size(), 1);
        QCOMPARE(app.printers.jobs()[0].printer_name, QStringLiteral("Kitchen"));
        QVERIFY2(app.printers.jobs()[0].document_name.startsWith(prefix),
                 qPrintable(app.printers.jobs()[0].document_name));
    }
};

QTEST_MAIN(TestAppPrinting)
#include "tst_app_printing.moc"
