// SPDX-License-Identifier: GPL-3.0-or-later
// The close of the day printed from its screen through the real printers to the CUPS PDF queue
// that scripts/start-print-queue sets up: the job completes under the close's name and its page
// carries one line of ink for each line of the close's receipt.
#include "printing/print_dialog.h"
#include "printing/qt_printers.h"
#include "printing_fixture.h"
#include "shift/day_close_page.h"
#include "shift/shift_fixture.h"
#include "support/keyboard.h"
#include "support/widget_driving.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using printing_fixture::kPdfQueue;
using test_support::TestEnvironment;

// Where the printing tools or the queue are absent the test skips itself, so a machine without
// them does not report a failure.
class ClosePrintQueueTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        ui::setup_styles();
        // A skip inside initTestCase skips the test functions of the whole class, so the test
        // below can rely on the queue being there.
        if (const std::optional<QString> missing = printing_fixture::pdf_queue_missing())
            QSKIP(qPrintable(*missing));
    }

    void close_reaches_the_pdf_queue() {
        QTemporaryDir dir;
        const QString request = printing_fixture::write_get_jobs_request(dir.path());
        const std::map<int, printing_fixture::Job> before = printing_fixture::queue_jobs(request);
        // The map is ordered by job id, so its last key is the newest job before this test prints.
        // Jobs of earlier runs can carry the same document name, and this mark keeps them apart
        // from the new one.
        const int last_before = before.empty() ? 0 : before.rbegin()->first;

        TestEnvironment env;
        env.log_in_admin();
        env.main_window().resize(1366, 768);
        shift_test::sell(env, 150000, 0, env.admin_id());
        shift_test::sell(env, 0, 82000, env.admin_id());
        printing::QtPrinters printers;
        auto* page = new shift::DayClosePage(env.context(), printers);
        env.main_window().setCentralWidget(page);
        test_support::show_active(page);
        QTRY_VERIFY(!page->busy());
        test_support::type_into(page->findChild<QLineEdit*>("counted_edit"),
                                QStringLiteral("147500"));
        page->close_day();
        QTRY_VERIFY(page->last_close().has_value());

        printing::PrintDialog* dialog = nullptr;
        // The assignment is part of the condition: each retry looks again, and the dialog is kept
        // once it is found.
        QTRY_VERIFY((dialog = env.main_window().findChild<printing::PrintDialog*>()));
        const QStringList lines =
            dialog->findChild<QPlainTextEdit*>("receipt_preview")->toPlainText().split('\n');
        auto* combo = dialog->findChild<QComboBox*>("printer_combo");
        // findText gives -1 when the queue is not listed, which clears the selection; the
        // comparison below then fails before anything is sent to another printer.
        combo->setCurrentIndex(combo->findText(kPdfQueue));
        QCOMPARE(combo->currentText(), kPdfQueue);
        test_support::click(dialog, QStringLiteral("چاپ"));
        QCOMPARE(env.dialogs.texts(test_support::ScriptedDialogs::Kind::Error), QStringList());

        const QString document = QStringLiteral("بستن صندوق 1");
        int job_id = 0;
        QString state;
        // Until a job is chosen, this takes the first one newer than last_before with the close's
        // name. From then on it follows that id alone and only refreshes its state.
        const auto poll = [&] {
            for (const auto& [job, attributes] : printing_fixture::queue_jobs(request)) {
                if ((job_id == 0 && job > last_before && attributes.name == document) ||
                    job == job_id) {
                    job_id = job;
                    state = attributes.state;
                }
            }
        };
        // The comma operator asks the queue anew on each retry before the condition is tested.
        QTRY_VERIFY_WITH_TIMEOUT((poll(), job_id != 0), 60000);
        QString pdf;
        QTRY_VERIFY_WITH_TIMEOUT(!(pdf = printing_fixture::find_pdf(job_id)).isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(
            (poll(), state != QStringLiteral("processing") && state != QStringLiteral("pending")),
            60000);
        // The wait above ends on any state but pending and processing, so a job that was aborted
        // fails here with its state shown.
        QCOMPARE(state, QStringLiteral("completed"));

        constexpr int kDpi = 150;
        const QString picture =
            printing_fixture::render_pdf(pdf, QStringLiteral("close_receipt_pdf"), kDpi, 700, 2400);
        if (picture.isEmpty()) QSKIP("pdftoppm (poppler-utils) is not installed");
        QVERIFY(printing_fixture::run_tool(QStringLiteral("pdfinfo"), {pdf})
                    .output.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        // Ink stands on the rows of the lines that are not blank, and only there, one line every
        // 7.5 mm (60 pixels of a 203-dpi receipt printer).
        const QImage corner(picture + QStringLiteral("_corner.png"));
        QVERIFY(!corner.isNull());
        // 60 * 150 / 203 gives about 44.3 pixels of the picture for each receipt line.
        const qreal step = 60.0 * kDpi / 203.0;
        QList<qreal> centres;
        int start = -1;
        // The loop runs one row past the picture; that row counts as blank, so a band of ink
        // touching the bottom edge is closed too.
        for (int y = 0; y <= corner.height(); ++y) {
            bool inked = false;
            for (int x = 0; y < corner.height() && x < corner.width() && !inked; ++x)
                inked = qGray(corner.pixel(x, y)) < 128;
            if (inked && start < 0) start = y;
            if (!inked && start >= 0) {
                // The middle of the band: ink on rows 10 to 19 ends at y = 20 and gives 14.5.
                centres << (start + y - 1) / 2.0;
                start = -1;
            }
        }
        QList<int> expected_rows;
        for (int k = 0; k < lines.size(); ++k) {
            if (!lines[k].trimmed().isEmpty()) expected_rows << k;
        }
        QVERIFY(!centres.isEmpty());
        // The first band is taken for the first line that is not blank, so the page's margin does
        // not matter. Only the distances between the lines are tested.
        const qreal origin = centres.first() - step * expected_rows.first();
        QList<int> inked_rows;
        for (const qreal centre : centres) {
            const int row = qRound((centre - origin) / step);
            // Dots standing apart from their letters form bands of their own; rounding brings them
            // to the same row, which is listed once.
            if (!inked_rows.contains(row)) inked_rows << row;
        }
        QCOMPARE(inked_rows, expected_rows);
    }
};

QTEST_MAIN(ClosePrintQueueTest)
#include "tst_close_print_queue.moc"
