// SPDX-License-Identifier: GPL-3.0-or-later
// A receipt printed through QtPrinters to the CUPS PDF queue that scripts/start-print-queue sets
// up: the job completes under the invoice's document name and its PDF file appears.
#include "printing/invoice_printing.h"
#include "printing/print_dialog.h"
#include "printing/qt_printers.h"
#include "printing_fixture.h"
#include "support/test_environment.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

using test_support::TestEnvironment;

namespace {

const QString kQueue = QStringLiteral("CafePDF");
const QString kQueueUri = QStringLiteral("ipp://localhost/printers/CafePDF");

using printing_fixture::run_tool;

// Asks the server for every job of the queue; the job name is kept exactly as CUPS stores it,
// so a Persian document name is compared as text and not as the file name cups-pdf makes of it.
const char kGetJobsRequest[] = R"({
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR name requesting-user-name $user
  ATTR keyword which-jobs all
  ATTR keyword requested-attributes job-id,job-state,job-name
  DISPLAY job-id
  DISPLAY job-state
  DISPLAY job-name
}
)";

struct Job {
    QString state;
    QString name;
};

std::map<int, Job> queue_jobs(const QString& request_file) {
    std::map<int, Job> jobs;
    const printing_fixture::ToolRun result =
        run_tool(QStringLiteral("ipptool"), {QStringLiteral("-c"), kQueueUri, request_file});
    const QStringList rows = result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QString& row = rows[i];
        const qsizetype first = row.indexOf(QLatin1Char(','));
        const qsizetype second = row.indexOf(QLatin1Char(','), first + 1);
        if (first < 0 || second < 0) continue;
        QString name = row.mid(second + 1);
        if (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
            name =
                name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        }
        jobs[row.left(first).toInt()] = {row.mid(first + 1, second - first - 1), name};
    }
    return jobs;
}

// Where cups-pdf writes: the "Out" folder of its configuration, ${HOME} being the job owner's.
QStringList pdf_folders() {
    QStringList folders;
    QFile config(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (config.open(QIODevice::ReadOnly)) {
        const QRegularExpression out(QStringLiteral("^\\s*Out\\s+(\\S+)"));
        for (const QString& line : QString::fromUtf8(config.readAll()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = out.match(line);
            if (match.hasMatch()) {
                folders << QString(match.captured(1))
                               .replace(QStringLiteral("${HOME}"), QDir::homePath());
            }
        }
    }
    folders << QDir::homePath() + QStringLiteral("/PDF")
            << QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
    folders.removeDuplicates();
    return folders;
}

QString find_pdf(int job_id) {
    const QString suffix = QStringLiteral("job_%1.pdf").arg(job_id);
    for (const QString& folder : pdf_folders()) {
        for (const QFileInfo& file :
             QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
            if (file.fileName().endsWith(suffix)) return file.absoluteFilePath();
        }
    }
    return QString();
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
        const QString request = dir.filePath(QStringLiteral("get-jobs.test"));
        {
            QFile file(request);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kGetJobsRequest);
        }
        const std::map<int, Job> before = queue_jobs(request);
        const int last_before = before.empty() ? 0 : before.rbegin()->first;

        TestEnvironment env;
        printing::QtPrinters printers;
        QVERIFY2(printers.printer_names().contains(kQueue),
                 qPrintable(printers.printer_names().join(", ")));
        ui::Context context = printing_fixture::context_with(env, printers);

        // A number of this run and process, so that the job's name tells it from any other run.
        const QString number =
            QStringLiteral("QINV-%1-%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("HHmmss")));
        const qint64 id =
            printing_fixture::store_invoice(env, number, {{QStringLiteral("چای"), 2, 50000.0}});

        printing::print_invoice(context, id);
        auto* dialog = env.main_window().findChild<printing::PrintDialog*>();
        QVERIFY(dialog);
        const QStringList receipt_lines =
            dialog->findChild<QPlainTextEdit*>(QStringLiteral("receipt_preview"))
                ->toPlainText()
                .split(QLatin1Char('\n'));
        QCOMPARE(receipt_lines.size(), 24);
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("printer_combo"));
        combo->setCurrentIndex(combo->findText(kQueue));
        QCOMPARE(combo->currentText(), kQueue);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("چاپ")) QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(env.dialogs.texts(ui::ScriptedDialogs::Kind::Error), QStringList());
        QCOMPARE(env.dialogs.texts(ui::ScriptedDialogs::Kind::Information),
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
        for (QDeadlineTimer deadline(60000); job_id == 0 && !deadline.hasExpired();
             QTest::qWait(200)) {
            poll_job();
        }
        QVERIFY2(job_id != 0, qPrintable(QStringLiteral("no job named \"%1\" within 60 s; jobs: %2")
                                             .arg(document, seen.join(QStringLiteral("; ")))));

        QString pdf;
        for (QDeadlineTimer deadline(60000); pdf.isEmpty() && !deadline.hasExpired();
             QTest::qWait(200)) {
            pdf = find_pdf(job_id);
        }
        QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no PDF of job %1 in %2 within 60 s")
                                                .arg(job_id)
                                                .arg(pdf_folders().join(QStringLiteral(", ")))));

        const auto finished = [&] {
            return state == QStringLiteral("completed") || state == QStringLiteral("aborted") ||
                   state == QStringLiteral("canceled");
        };
        for (QDeadlineTimer deadline(60000); !finished() && !deadline.hasExpired();
             QTest::qWait(200)) {
            poll_job();
        }
        QCOMPARE(state, QStringLiteral("completed"));

        const QString picture = printing_fixture::render_pdf(
            pdf, QStringLiteral("print_queue_receipt"), 600, 700, 1000);
        if (picture.isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed to look at the PDF");

        // cups-pdf passes the page through Ghostscript, which keeps the drawing but not a text
        // layer worth reading back; the page count and the ink on the page are checked instead.
        QVERIFY(run_tool(QStringLiteral("pdfinfo"), {pdf})
                    .output.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        // Ink lies on the rows of the lines that are not blank, and only there: each band of
        // inked pixel rows is placed on the line grid (60 device pixels a line, seen at 600 dpi).
        const QImage page(picture + QStringLiteral("_corner.png"));
        QVERIFY(!page.isNull());
        const qreal step =
            60.0 * 600.0 /
            QPrinter(QPrinterInfo::printerInfo(kQueue), QPrinter::HighResolution).resolution();
        QList<qreal> band_centres;
        int band_start = -1;
        for (int y = 0; y <= page.height(); ++y) {
            bool inked = false;
            for (int x = 0; y < page.height() && x < page.width() && !inked; ++x) {
                inked = qGray(page.pixel(x, y)) < 128;
            }
            if (inked && band_start < 0) band_start = y;
            if (!inked && band_start >= 0) {
                band_centres << (band_start + y - 1) / 2.0;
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
    }
};

QTEST_MAIN(TestPrintQueue)
#include "tst_print_queue.moc"
