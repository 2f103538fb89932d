// SPDX-License-Identifier: GPL-3.0-or-later
// A receipt printed through QtPrinters to the CUPS PDF queue that scripts/start-print-queue sets
// up: the job completes under the invoice's document name, its PDF file appears and its letters
// are 5 mm high; a queue of its own that refuses jobs or is stopped gives the failure message.
#include "printing/print_dialog.h"
#include "printing/print_system.h"
#include "printing/qt_printers.h"
#include "printing_fixture.h"
#include "support/test_environment.h"
#include "support/widget_driving.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

using test_support::TestEnvironment;

namespace {

using printing_fixture::find_pdf;
using printing_fixture::Job;
using printing_fixture::pdf_folders;
using printing_fixture::queue_jobs;
const QString& kQueue = printing_fixture::kPdfQueue;
const QString& kQueueUri = printing_fixture::kPdfQueueUri;
// The printed page is looked at in pixels of this resolution.
constexpr int kPictureDpi = 300;

using printing_fixture::run_tool;

// The CUPS administration tools live in sbin, which an ordinary PATH leaves out.
QString admin_tool(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(
                                 name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                           : found;
}

// A PDF queue of this test alone, on the same cups-pdf back end as CafePDF, removed again at the
// end; the shared queue, which other test runs print to meanwhile, is never touched.
class TemporaryQueue {
  public:
    explicit TemporaryQueue(const QString& tag)
        : m_name(
              QStringLiteral("CafeTest_%1_%2").arg(QCoreApplication::applicationPid()).arg(tag)) {
        QStringList driver;
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        if (QFileInfo(ppd).isReadable()) {
            driver = {QStringLiteral("-P"), ppd};
        } else {
            const QStringList models =
                run_tool(QStringLiteral("lpinfo"), {QStringLiteral("-m")}, 60000)
                    .output.split(QLatin1Char('\n'))
                    .filter(QStringLiteral("cups-pdf"), Qt::CaseInsensitive);
            if (models.isEmpty()) return;
            driver = {QStringLiteral("-m"), models.first().section(QLatin1Char(' '), 0, 0)};
        }
        m_created = run_tool(admin_tool(QStringLiteral("lpadmin")),
                             QStringList{QStringLiteral("-p"), m_name, QStringLiteral("-E"),
                                         QStringLiteral("-v"), QStringLiteral("cups-pdf:/")} +
                                 driver)
                        .exit_code == 0;
    }
    ~TemporaryQueue() {
        if (m_created)
            run_tool(admin_tool(QStringLiteral("lpadmin")), {QStringLiteral("-x"), m_name});
    }
    TemporaryQueue(const TemporaryQueue&) = delete;
    TemporaryQueue& operator=(const TemporaryQueue&) = delete;

    bool created() const { return m_created; }
    const QString& name() const { return m_name; }
    QString uri() const { return QStringLiteral("ipp://localhost/printers/") + m_name; }

  private:
    QString m_name;
    bool m_created = false;
};

QString write_request(const QTemporaryDir& dir) {
    return printing_fixture::write_get_jobs_request(dir.path());
}

// A number of this run and process, so that the job's name tells it from any other run.
QString unique_number(const QString& tag) {
    return QStringLiteral("QINV-%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(tag, QDateTime::currentDateTime().toString(QStringLiteral("HHmmss")));
}

// Opens the printer dialog for the stored invoice, picks the queue and presses "چاپ"; gives the
// receipt's lines as the dialog showed them.
QStringList print_from_dialog(TestEnvironment& env, printing::Printers& printers, qint64 invoice_id,
                              const QString& queue) {
    printing::print_invoice(env.context(), printers, invoice_id);
    auto* dialog = env.main_window().findChild<printing::PrintDialog*>();
    if (!dialog) return {};
    const QStringList receipt_lines =
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("receipt_preview"))
            ->toPlainText()
            .split(QLatin1Char('\n'));
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("printer_combo"));
    combo->setCurrentIndex(combo->findText(queue));
    if (combo->currentText() != queue) return {};
    test_support::click(dialog, QStringLiteral("چاپ"));
    return receipt_lines;
}

}  // namespace

class TestPrintQueue : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        ui::setup_styles();
        const printing_fixture::ToolRun scheduler =
            run_tool(QStringLiteral("lpstat"), {QStringLiteral("-r")});
        if (!scheduler.started) QSKIP("the CUPS client (lpstat) is not installed");
        if (!scheduler.output.contains(QStringLiteral("is running"))) {
            QSKIP("no CUPS server answers; scripts/start-print-queue starts one");
        }
        if (run_tool(QStringLiteral("lpstat"), {QStringLiteral("-p"), kQueue}).exit_code != 0) {
            QSKIP("the CUPS queue CafePDF is missing; scripts/start-print-queue adds it");
        }
        if (!run_tool(QStringLiteral("ipptool"), {QStringLiteral("--help")}).started) {
            QSKIP("ipptool (cups-ipp-utils) is not installed to read the job's attributes");
        }
    }

    void receipt_reaches_the_pdf_queue() {
        QTemporaryDir dir;
        const QString request = write_request(dir);
        const std::map<int, Job> before = queue_jobs(request);
        const int last_before = before.empty() ? 0 : before.rbegin()->first;

        TestEnvironment env;
        printing::QtPrinters printers;
        QVERIFY2(printers.printer_names().contains(kQueue),
                 qPrintable(printers.printer_names().join(", ")));

        const QString number = unique_number(QStringLiteral("ok"));
        const qint64 id =
            printing_fixture::store_invoice(env, number, {{QStringLiteral("چای"), 2, 50000.0}});
        const QStringList receipt_lines = print_from_dialog(env, printers, id, kQueue);
        QCOMPARE(receipt_lines.size(), 24);
        QCOMPARE(env.dialogs.texts(test_support::ScriptedDialogs::Kind::Error), QStringList());
        QCOMPARE(env.dialogs.texts(test_support::ScriptedDialogs::Kind::Information),
                 QStringList{QStringLiteral("فاکتور با موفقیت به صف چاپ اضافه شد")});

        const QString document = QStringLiteral("فاکتور ") + number;
        int job_id = 0;
        QString state;
        // Each wait is bounded by the clock: the job under its name, then its PDF, then its
        // completed state.
        QStringList seen;
        const auto poll_job = [&] {
            seen.clear();
            for (const auto& [job, attributes] : queue_jobs(request)) {
                seen << QStringLiteral("%1 %2 %3").arg(job).arg(attributes.state, attributes.name);
                // Once finished, a job may be listed without its name: it is followed by its id.
                if ((job_id == 0 && job > last_before && attributes.name == document) ||
                    job == job_id) {
                    job_id = job;
                    state = attributes.state;
                }
            }
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            (poll_job(), job_id != 0),
            qPrintable(QStringLiteral("no job named \"%1\" within 60 s; jobs: %2")
                           .arg(document, seen.join(QStringLiteral("; ")))),
            60000);

        QString pdf;
        QTRY_VERIFY2_WITH_TIMEOUT(!(pdf = find_pdf(job_id)).isEmpty(),
                                  qPrintable(QStringLiteral("no PDF of job %1 in %2 within 60 s")
                                                 .arg(job_id)
                                                 .arg(pdf_folders().join(QStringLiteral(", ")))),
                                  60000);

        const auto finished = [&] {
            return state == QStringLiteral("completed") || state == QStringLiteral("aborted") ||
                   state == QStringLiteral("canceled");
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            (poll_job(), finished()),
            qPrintable(QStringLiteral("job %1 still %2 after 60 s").arg(job_id).arg(state)), 60000);
        QCOMPARE(state, QStringLiteral("completed"));

        const QString picture = printing_fixture::render_pdf(
            pdf, QStringLiteral("print_queue_receipt"), kPictureDpi, 1400, 2600);
        if (picture.isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed to look at the PDF");

        // cups-pdf passes the page through Ghostscript, which keeps the drawing but not a text
        // layer worth reading back; the page count and the ink on the page are checked instead.
        QVERIFY(run_tool(QStringLiteral("pdfinfo"), {pdf})
                    .output.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        // Ink lies on the rows of the lines that are not blank, and only there: each band of
        // inked pixel rows is placed on the line grid, 7.5 mm a line (60 pixels of a 203-dpi
        // receipt printer) whatever the queue's own resolution.
        const QImage page(picture + QStringLiteral("_corner.png"));
        QVERIFY(!page.isNull());
        const qreal step = 60.0 * kPictureDpi / 203.0;
        QList<qreal> band_centres;
        QList<int> band_heights;
        int band_start = -1;
        for (int y = 0; y <= page.height(); ++y) {
            bool inked = false;
            for (int x = 0; y < page.height() && x < page.width() && !inked; ++x) {
                inked = qGray(page.pixel(x, y)) < 128;
            }
            if (inked && band_start < 0) band_start = y;
            if (!inked && band_start >= 0) {
                band_centres << (band_start + y - 1) / 2.0;
                band_heights << y - band_start;
                band_start = -1;
            }
        }
        QList<int> expected_rows;
        for (int k = 0; k < receipt_lines.size(); ++k) {
            if (!receipt_lines[k].trimmed().isEmpty()) expected_rows << k;
        }
        QVERIFY(!band_centres.isEmpty());
        const qreal origin = band_centres.first() - step * expected_rows.first();
        QList<int> inked_rows;
        for (const qreal centre : band_centres) {
            const qreal row = (centre - origin) / step;
            QVERIFY2(qAbs(row - qRound(row)) < 0.3,
                     qPrintable(QStringLiteral("ink between lines at %1").arg(centre)));
            if (!inked_rows.contains(qRound(row))) inked_rows << qRound(row);
        }
        QCOMPARE(inked_rows, expected_rows);

        // The letters are about 5 mm high on paper (40 pixels of a 203-dpi receipt printer): a
        // line of letters, from the top of its highest to the foot of its lowest, spans about
        // one em; the rules of "=" and "-" are only thin strokes. Drawn in the queue's own device
        // pixels the letters would be under 1 mm.
        QList<qreal> letter_mm;
        for (const int height : band_heights) {
            if (height > step / 4) letter_mm << height * 25.4 / kPictureDpi;
        }
        QVERIFY(letter_mm.size() >= 10);
        std::sort(letter_mm.begin(), letter_mm.end());
        const qreal median_mm = letter_mm[letter_mm.size() / 2];
        QVERIFY2(median_mm > 4.0 && median_mm < 6.0,
                 qPrintable(QStringLiteral("lines of letters are %1 mm high").arg(median_mm)));
        const qreal pitch_mm = (band_centres.last() - band_centres.first()) /
                               (inked_rows.last() - inked_rows.first()) * 25.4 / kPictureDpi;
        QVERIFY2(qAbs(pitch_mm - 7.5) < 0.2,
                 qPrintable(QStringLiteral("lines stand %1 mm apart").arg(pitch_mm)));
    }

    void refusing_queue_reports_failure_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("state");
        QTest::newRow("rejecting jobs")
            << QStringLiteral("cupsreject") << QStringLiteral("Closed for the test")
            << QStringLiteral("is not accepting jobs");
        QTest::newRow("stopped") << QStringLiteral("cupsdisable")
                                 << QStringLiteral("Out of paper for the test")
                                 << QStringLiteral("is stopped");
    }

    void refusing_queue_reports_failure() {
        QFETCH(QString, tool);
        QFETCH(QString, reason);
        QFETCH(QString, state);
        const TemporaryQueue queue(QString::fromLatin1(QTest::currentDataTag()).left(4));
        if (!queue.created()) QSKIP("a queue of the test's own could not be added (lpadmin)");
        QCOMPARE(run_tool(admin_tool(tool), {QStringLiteral("-r"), reason, queue.name()}).exit_code,
                 0);

        TestEnvironment env;
        printing::QtPrinters printers;
        const QString number = unique_number(QStringLiteral("refused"));
        const qint64 id =
            printing_fixture::store_invoice(env, number, {{QStringLiteral("چای"), 2, 50000.0}});
        QCOMPARE(print_from_dialog(env, printers, id, queue.name()).size(), 24);

        const QStringList errors = env.dialogs.texts(test_support::ScriptedDialogs::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("خطا در ارسال به پرینتر: ")),
                 qPrintable(errors.first()));
        QVERIFY2(errors.first().contains(state) && errors.first().contains(reason) &&
                     errors.first().contains(queue.name()),
                 qPrintable(errors.first()));
        QCOMPARE(env.dialogs.texts(test_support::ScriptedDialogs::Kind::Information),
                 QStringList());
        QVERIFY(!env.main_window().findChild<printing::PrintDialog*>() ||
                !env.main_window().findChild<printing::PrintDialog*>()->isVisible());

        // Should the queue start refusing between that question and the hand-over, Qt's painter
        // still ends well; the print system's answer to the hand-over tells instead.
        if (tool == QStringLiteral("cupsreject")) {
            const QString document = QStringLiteral("فاکتور ") + number + QStringLiteral("-b");
            const int last_job = printing::last_job_id(queue.name());
            QPrinter printer(QPrinterInfo::printerInfo(queue.name()), QPrinter::HighResolution);
            QCOMPARE(printing::print_on(printer, document, {QStringLiteral("x")}), std::nullopt);
            const std::optional<QString> refusal =
                printing::job_refusal(queue.name(), document, last_job);
            QVERIFY(refusal);
            QVERIFY2(refusal->contains(QStringLiteral("did not take the job")),
                     qPrintable(*refusal));
        }

        // Nothing waits in the queue to come out later.
        QTemporaryDir dir;
        for (const auto& [job, attributes] : queue_jobs(write_request(dir), queue.uri())) {
            QVERIFY2(attributes.name != QStringLiteral("فاکتور ") + number,
                     qPrintable(QStringLiteral("job %1 is %2").arg(job).arg(attributes.state)));
        }
    }
};

QTEST_MAIN(TestPrintQueue)
#include "tst_print_queue.moc"
