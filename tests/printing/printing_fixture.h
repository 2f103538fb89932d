// SPDX-License-Identifier: GPL-3.0-or-later
// What the printing tests share: a stored invoice to print, printers that write a PDF file, and
// running the PDF tools.
#pragma once

#include "printing/printers.h"
#include "support/test_environment.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace printing_fixture {

struct StoredLine {
    QString product_name;
    qint64 quantity;
    double unit_price;
};

// Stores an invoice created by admin on 2025-10-27 11:02:10 UTC for "مشتری عمومی" with no
// phone, one product per line, the total being the lines' sum; returns its id.
qint64 store_invoice(test_support::TestEnvironment& env, const QString& invoice_number,
                     const QList<StoredLine>& lines);

// Stores invoice INV-14040805-101500 of 2025-10-27 06:45 UTC by the cashier "sara" for
// "John Smith", phone +986227788668, with the lines چای (1 x 60,000), Latte (2 x 85,000) and
// Iced Mocha (3 x 1,000); returns its id.
qint64 store_latin_invoice(test_support::TestEnvironment& env);

// One printer, "PDF", that prints each job through QtPrinters' own page drawing into a PDF file
// at 1200 dpi, as a PDF queue would; the last file is kept.
class PdfFilePrinters final : public printing::Printers {
  public:
    explicit PdfFilePrinters(QString pdf_path) : m_pdf_path(std::move(pdf_path)) {}
    QStringList printer_names() override { return {QStringLiteral("PDF")}; }
    std::optional<QString> print_lines(const QString& printer_name, const QString& document_name,
                                       const QStringList& lines) override;
    const QString& pdf_path() const { return m_pdf_path; }

  private:
    QString m_pdf_path;
};

struct ToolRun {
    bool started = false;
    int exit_code = -1;
    QString output;
};

// Runs a command-line tool to its end (at most `timeout_ms`) and keeps its standard output.
ToolRun run_tool(const QString& program, const QStringList& arguments, int timeout_ms = 30000);

// The first page of a PDF as NAME.png in the screenshot folder, at 50 dots per inch, and its
// top-left corner (width by height pixels at `corner_dpi`) as NAME_corner.png. Returns the
// path without ".png", or nothing when pdftoppm is missing.
QString render_pdf(const QString& pdf, const QString& name, int corner_dpi, int width, int height);

// A word of a PDF page as pdftotext -bbox-layout gives it: its text and its box, in points.
struct PageWord {
    QString text;
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
};

// The page's words in the order pdftotext reads them; empty when pdftotext is missing.
QList<PageWord> pdf_words(const QString& pdf);

// The shared CUPS PDF queue that scripts/start-print-queue sets up.
inline const QString kPdfQueue = QStringLiteral("CafePDF");
inline const QString kPdfQueueUri = QStringLiteral("ipp://localhost/printers/CafePDF");

// A job of a queue as the server lists it.
struct Job {
    QString state;
    QString name;
};

// Writes the IPP request that lists every job of a queue into `folder`; returns its path.
QString write_get_jobs_request(const QString& folder);

// Every job of the queue at `uri` by id, through ipptool and the request file.
std::map<int, Job> queue_jobs(const QString& request_file, const QString& uri = kPdfQueueUri);

// Where cups-pdf writes its files, and the PDF of a job there (empty until it appears).
QStringList pdf_folders();
QString find_pdf(int job_id);

// Why the PDF queue cannot be used here (no CUPS client, no server, no queue, no ipptool), or
// nothing when it can.
std::optional<QString> pdf_queue_missing();

}  // namespace printing_fixture
