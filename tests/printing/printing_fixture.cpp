// SPDX-License-Identifier: GPL-3.0-or-later
// The printing tests' shared fixture.
#include "printing_fixture.h"

#include "printing/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QXmlStreamReader>
#include <tuple>

namespace printing_fixture {

// Stores the invoice first and its lines afterwards, as the lines need the invoice's id. A new
// product is added for each line, and the administrator is the creator of everything. Without
// lines it leaves an invoice with a total of 0. The customer and the date are fixed, so printed
// text can be compared word for word.
qint64 store_invoice(test_support::TestEnvironment& env, const QString& invoice_number,
                     const QList<StoredLine>& lines) {
    const qint64 admin = env.admin_id();
    // The total is worked out in a pass of its own because the invoice row that carries it is
    // written before the lines. Two pieces at 1500 and one at 500 give 3500.
    double total = 0;
    for (const StoredLine& line : lines)
        total += line.unit_price * static_cast<double>(line.quantity);
    const qint64 id =
        env.sql(QStringLiteral(
                    "INSERT INTO invoices (invoice_number, customer_name, customer_phone, "
                    "total_amount, created_by, created_date) VALUES (?, ?, NULL, ?, ?, ?)"),
                {invoice_number, QStringLiteral("مشتری عمومی"), total, admin,
                 QStringLiteral("2025-10-27 11:02:10")})
            .lastInsertId()
            .toLongLong();
    for (const StoredLine& line : lines) {
        const qint64 product = env.add_product(line.product_name, line.unit_price, admin);
        env.sql(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, "
                               "unit_price, total_price) VALUES (?, ?, ?, ?, ?)"),
                {id, product, line.quantity, line.unit_price,
                 line.unit_price * static_cast<double>(line.quantity)});
    }
    return id;
}

// An invoice of a cafe that writes Latin names: a Latin cashier, customer and product beside a
// Persian one, and a phone with a plus.
qint64 store_latin_invoice(test_support::TestEnvironment& env) {
    const qint64 cashier = env.add_user(QStringLiteral("sara"), QStringLiteral("x"));
    // The time is stored in UTC. 06:45:00 is 10:15:00 at UTC+3:30, which agrees with the "101500"
    // in the invoice number, so number and printed time match.
    const qint64 id =
        env.sql(QStringLiteral(
                    "INSERT INTO invoices (invoice_number, customer_name, customer_phone, "
                    "total_amount, created_by, created_date) VALUES (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("INV-14040805-101500"), QStringLiteral("John Smith"),
                 QStringLiteral("+986227788668"), 233000.0, cashier,
                 QStringLiteral("2025-10-27 06:45:00")})
            .lastInsertId()
            .toLongLong();
    const QList<std::tuple<QString, qint64, double>> lines = {
        {QStringLiteral("چای"), 1, 60000.0},
        {QStringLiteral("Latte"), 2, 85000.0},
        {QStringLiteral("Iced Mocha"), 3, 1000.0}};
    for (const auto& [name, quantity, price] : lines) {
        const qint64 product = env.add_product(name, price, cashier);
        env.sql(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, "
                               "unit_price, total_price) VALUES (?, ?, ?, ?, ?)"),
                {id, product, quantity, price, price * static_cast<double>(quantity)});
    }
    return id;
}

// Stands in for a real printer by drawing into the PDF file at m_pdf_path through
// printing::print_on(), whose result is passed on unchanged. A name other than "PDF" is answered
// with an error text before any file is touched. The path is the same for each call, so a second
// print replaces the first.
std::optional<QString> PdfFilePrinters::print_lines(const QString& printer_name,
                                                    const QString& document_name,
                                                    const QStringList& lines) {
    if (printer_name != QStringLiteral("PDF")) return QStringLiteral("no such printer");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_pdf_path);
    return printing::print_on(printer, document_name, lines);
}

// Runs a program to its end and blocks meanwhile. The result has three cases: not started, which
// callers take as not installed; started but stopped for taking too long, with no exit code or
// output filled in; and finished, with both. Only standard output is returned.
ToolRun run_tool(const QString& program, const QStringList& arguments, int timeout_ms) {
    QProcess process;
    process.start(program, arguments);
    ToolRun result;
    // Starting has its own limit of five seconds, apart from timeout_ms, which covers the run
    // itself.
    if (!process.waitForStarted(5000)) return result;
    result.started = true;
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        // kill() only sends the signal. Waiting again lets the process really end before the
        // QProcess object is destroyed.
        process.waitForFinished();
        return result;
    }
    result.exit_code = process.exitCode();
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

// Makes two pictures of the first page: the whole page at 50 dpi, and its top left corner at
// corner_dpi for a close look. pdftoppm adds ".png" itself, so the returned path has no extension,
// and the corner lies beside it with "_corner" in its name. An empty string means that pdftoppm
// could not be started.
QString render_pdf(const QString& pdf, const QString& name, int corner_dpi, int width, int height) {
    const QString folder = qEnvironmentVariable(
        "CAFE_SCREENSHOT_DIR", QDir::currentPath() + QStringLiteral("/screenshots"));
    QDir().mkpath(folder);
    const QString picture = folder + QLatin1Char('/') + name;
    const ToolRun page =
        run_tool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                  QStringLiteral("-singlefile"), pdf, picture});
    if (!page.started) return QString();
    // Width and height are pixels at corner_dpi, not at the 50 dpi of the full page. At 200 dpi, a
    // width of 400 covers two inches of paper.
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(corner_dpi),
              QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"),
              QStringLiteral("-W"), QString::number(width), QStringLiteral("-H"),
              QString::number(height), QStringLiteral("-singlefile"), pdf,
              picture + QStringLiteral("_corner")});
    return picture;
}

// pdftotext writes a tree of pages, blocks, lines and words with a box around each. Only the word
// elements are taken, in the order of the output. Their edges are in points, measured from the top
// left of the page. A failed run gives an empty list.
QList<PageWord> pdf_words(const QString& pdf) {
    const ToolRun run = run_tool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    QList<PageWord> words;
    if (run.exit_code != 0) return words;
    QXmlStreamReader xml(run.output);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"word") continue;
        // The box must be fetched before readElementText(), which moves the reader on to the
        // closing tag, where these attributes are gone.
        const QXmlStreamAttributes box = xml.attributes();
        PageWord word;
        word.left = box.value(QStringLiteral("xMin")).toDouble();
        word.top = box.value(QStringLiteral("yMin")).toDouble();
        word.right = box.value(QStringLiteral("xMax")).toDouble();
        word.bottom = box.value(QStringLiteral("yMax")).toDouble();
        word.text = xml.readElementText();
        words << word;
    }
    return words;
}

// Asks the server for every job of the queue; the job name is kept exactly as CUPS stores it,
// so a Persian document name is compared as text and not as the file name cups-pdf makes of it.
namespace {

// ipptool fills in $uri and $user itself. Asking for all jobs includes the finished ones, which a
// short print job soon is. The DISPLAY lines set the order of the columns, and queue_jobs() counts
// on id, state, name.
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

}  // namespace

// The file is closed when the function returns, so its content is complete before ipptool reads
// it. The folder must exist already.
QString write_get_jobs_request(const QString& folder) {
    const QString request = folder + QStringLiteral("/get-jobs.test");
    QFile file(request);
    if (file.open(QIODevice::WriteOnly)) file.write(kGetJobsRequest);
    return request;
}

// Reads the comma separated output of ipptool into a map from job id to state and name. A row such
// as 12,completed,"Bill ""A"", 2" becomes job 12 with the state completed and the name Bill "A",
// 2. If ipptool gives no output, the map is empty.
std::map<int, Job> queue_jobs(const QString& request_file, const QString& uri) {
    std::map<int, Job> jobs;
    const printing_fixture::ToolRun result =
        run_tool(QStringLiteral("ipptool"), {QStringLiteral("-c"), uri, request_file});
    const QStringList rows = result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Row 0 holds the column names, so the jobs start at 1.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QString& row = rows[i];
        const qsizetype first = row.indexOf(QLatin1Char(','));
        const qsizetype second = row.indexOf(QLatin1Char(','), first + 1);
        if (first < 0 || second < 0) continue;
        // The name is everything after the second comma, not just up to the next one, so commas
        // within a document name survive. This works only while the name is the last column.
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
        // The pattern allows only blanks before "Out", so a line commented out with # does not
        // match. The path ends at the first blank.
        const QRegularExpression out(QStringLiteral("^\\s*Out\\s+(\\S+)"));
        for (const QString& line : QString::fromUtf8(config.readAll()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = out.match(line);
            if (match.hasMatch()) {
                folders << QString(match.captured(1))
                               .replace(QStringLiteral("${HOME}"), QDir::homePath());
            }
        }
    }
    // The usual folders are added whether or not the configuration could be read, and after the
    // configured one, so that one is searched first. A configured ${HOME}/PDF equals the first of
    // them, and removeDuplicates() then keeps the earlier entry.
    folders << QDir::homePath() + QStringLiteral("/PDF")
            << QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
    folders.removeDuplicates();
    return folders;
}

// Searches by the end of the file name, so the document name before it does not matter. The
// underscore guards the number: for job 7 the ending is "job_7.pdf", which "bill-job_17.pdf" does
// not have. The first folder with a match wins, and an empty string means that there is no such
// file yet.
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

// Checks in order of dependence: the client, the server it asks, the queue on that server, then
// ipptool. The text names the first thing missing, ready for a skip message, and nullopt means
// that all four are there.
std::optional<QString> pdf_queue_missing() {
    const ToolRun scheduler = run_tool(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    if (!scheduler.started) return QStringLiteral("the CUPS client (lpstat) is not installed");
    // The wording is checked and not the exit code. "is not running" does not contain "is
    // running", so a stopped server is told apart.
    if (!scheduler.output.contains(QStringLiteral("is running")))
        return QStringLiteral("no CUPS server answers; scripts/start-print-queue starts one");
    if (run_tool(QStringLiteral("lpstat"), {QStringLiteral("-p"), kPdfQueue}).exit_code != 0)
        return QStringLiteral(
            "the CUPS queue CafePDF is missing; scripts/start-print-queue adds it");
    // Only whether the program starts is of interest; the exit code of --help is ignored.
    if (!run_tool(QStringLiteral("ipptool"), {QStringLiteral("--help")}).started)
        return QStringLiteral(
            "ipptool (cups-ipp-utils) is not installed to read the job's attributes");
    return std::nullopt;
}

}  // namespace printing_fixture
