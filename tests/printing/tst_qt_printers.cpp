// SPDX-License-Identifier: GPL-3.0-or-later
// QtPrinters' page: where each line is drawn, in which font, and the same page as a PDF file.
#include "printing/qt_printers.h"
#include "printing/receipt_text.h"
#include "printing_fixture.h"
#include "support/test_environment.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextItem>
#include <map>
#include <tuple>

namespace {

// A page that keeps every text run drawn on it: its baseline, left end, text and font.
struct DrawnRun {
    QPointF baseline;
    QString text;
    QFont font;
};

class RecordingEngine final : public QPaintEngine {
  public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        runs.append({p, item.text(), item.font()});
    }
    Type type() const override { return QPaintEngine::User; }
    QList<DrawnRun> runs;
};

class RecordingPage final : public QPaintDevice {
  public:
    explicit RecordingPage(int dpi) : m_dpi(dpi) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<DrawnRun> runs() const { return m_engine.runs; }

  protected:
    // An A4 sheet at the page's resolution.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return qRound(210 / 25.4 * m_dpi);
            case PdmHeight:
                return qRound(297 / 25.4 * m_dpi);
            case PdmWidthMM:
                return 210;
            case PdmHeightMM:
                return 297;
            case PdmNumColors:
                return 0x7fffffff;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return m_dpi;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default:
                return 0;
        }
    }

  private:
    int m_dpi;
    mutable RecordingEngine m_engine;
};

QStringList worked_example_lines() {
    printing::ReceiptInvoice invoice;
    invoice.invoice_number = QStringLiteral("QINV-14040805-143210");
    invoice.customer_name = QStringLiteral("مشتری عمومی");
    invoice.total_amount = 285000.0;
    invoice.created_date = QStringLiteral("2025-10-27 11:02:10");
    invoice.creator_username = QStringLiteral("admin");
    const QList<printing::ReceiptItem> items = {
        {QStringLiteral("چای"), 2, 50000.0, 100000.0},
        {QStringLiteral("کیک شکلاتی مخصوص"), 1, 185000.0, 185000.0}};
    return printing::generate_receipt_text(invoice, items, {}).split(QLatin1Char('\n'));
}

QString run(const QString& program, const QStringList& arguments) {
    const printing_fixture::ToolRun result = printing_fixture::run_tool(program, arguments);
    return result.exit_code == 0 ? result.output : QString();
}

}  // namespace

class TestQtPrinters : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { ui::setup_fonts(); }

    void lines_are_drawn_from_the_top_left_at_their_rows_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("font_pixels");
        // A 203-dpi receipt printer gets the very pixels of the layout; other printers the same
        // sizes on paper: letters 5 mm, lines 7.5 mm apart, a 6 mm margin.
        QTest::newRow("80 mm thermal, 203 dpi") << 203 << 40;
        QTest::newRow("office printer, 600 dpi") << 600 << 118;
        QTest::newRow("PDF queue, 1200 dpi") << 1200 << 236;
    }

    void lines_are_drawn_from_the_top_left_at_their_rows() {
        QFETCH(int, dpi);
        QFETCH(int, font_pixels);
        const qreal scale = dpi / 203.0;
        const QStringList lines = worked_example_lines();
        QCOMPARE(lines.size(), 25);
        RecordingPage page(dpi);
        QPainter painter(&page);
        printing::draw_lines(painter, lines);
        const qreal ascent = QFontMetricsF(painter.font(), &page).ascent();
        painter.end();

        // Runs grouped by the row their baseline puts them on.
        std::map<int, QList<DrawnRun>> rows;
        for (const DrawnRun& run : page.runs()) {
            const qreal top = run.baseline.y() - ascent;
            const int row = qRound((top / scale - 100) / 60);
            // Glyph positions are kept in 1/64 pixel.
            QVERIFY2(qAbs(top - (100 + 60 * row) * scale) < 0.05,
                     qPrintable(QStringLiteral("a run with its top at %1").arg(top)));
            QCOMPARE(run.font.pixelSize(), font_pixels);
            QCOMPARE(run.font.family(), QStringLiteral("Tahoma"));
            rows[row].append(run);
        }
        for (int k = 0; k < lines.size(); ++k) {
            const QString line = lines[k];
            if (line.trimmed().isEmpty()) {
                QVERIFY2(!rows.count(k),
                         qPrintable(QStringLiteral("row %1 should be blank").arg(k)));
                continue;
            }
            QVERIFY2(rows.count(k),
                     qPrintable(
                         QStringLiteral("row %1 (y = %2) was not drawn").arg(k).arg(100 + 60 * k)));
            // Every character of the line is drawn on its row, and nothing else.
            QString drawn;
            qreal left = 1e9;
            for (const DrawnRun& run : rows[k]) {
                drawn += run.text;
                left = qMin(left, run.baseline.x());
            }
            auto sorted = [](QString text) {
                text.remove(QLatin1Char(' '));
                std::sort(text.begin(), text.end());
                return text;
            };
            QCOMPARE(sorted(drawn), sorted(line));
            if (!line.startsWith(QLatin1Char(' '))) QVERIFY(qAbs(left - 50.0 * scale) < 0.05);
        }
        QCOMPARE(rows.rbegin()->first, 24);  // the last line at y = 1540

        // Each line is one left-to-right paragraph, as the platform's text output draws it:
        // a Latin value stays right of its Persian key and the total label's leading colon stays
        // at the left end, while the Persian runs themselves read right to left.
        auto left_of = [&](int row, const QString& piece) {
            for (const DrawnRun& run : rows[row]) {
                if (run.text.contains(piece)) return run.baseline.x();
            }
            return -1.0;
        };
        const QList<std::tuple<int, QString, QString>> orders = {
            {8, QStringLiteral("صندوقدار"), QStringLiteral("admin")},
            {17, QStringLiteral(":"), QStringLiteral("جـمـع")},
        };
        for (const auto& [row, first, second] : orders) {
            const qreal a = left_of(row, first);
            const qreal b = left_of(row, second);
            QVERIFY2(a >= 0 && b >= 0 && a < b,
                     qPrintable(QStringLiteral("row %1: %2 at %3 should be left of %4 at %5")
                                    .arg(row)
                                    .arg(first)
                                    .arg(a)
                                    .arg(second)
                                    .arg(b)));
        }
    }

    void a_pdf_page_holds_the_receipt_in_order() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const QString document = QStringLiteral("فاکتور QINV-14040805-143210");
        QCOMPARE(printing::print_on(printer, document, worked_example_lines()), std::nullopt);

        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        if (info.isEmpty()) QSKIP("pdfinfo (poppler-utils) is not installed");
        QVERIFY2(info.contains(QStringLiteral("Pages:           1")), qPrintable(info));
        QVERIFY2(info.contains(document), qPrintable(info));

        // The text read back from the page keeps the lines' order.
        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QStringList wanted = {QStringLiteral("143210"),  QStringLiteral("1404/08/05"),
                              QStringLiteral("admin"),   QStringLiteral("50,000"),
                              QStringLiteral("185,000"), QStringLiteral("285,000"),
                              QStringLiteral("vermalin")};
        qsizetype at = 0;
        for (const QString& piece : wanted) {
            const qsizetype found = text.indexOf(piece, at);
            QVERIFY2(found >= 0,
                     qPrintable(piece + QStringLiteral(" missing or out of order in:\n") + text));
            at = found;
        }

        // The receipt at the printer's own resolution, to read the shaped lines.
        printing_fixture::render_pdf(pdf, QStringLiteral("receipt_pdf"), 1200, 1000, 1700);
    }

    void job_that_cannot_start_is_a_failure() {
        // A PDF printer writing into a folder that does not exist cannot begin its job.
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("missing/receipt.pdf")));
        const auto failure =
            printing::print_on(printer, QStringLiteral("فاکتور INV-1"), worked_example_lines());
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("فاکتور INV-1")), qPrintable(*failure));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/receipt.pdf"))));
    }

    void unknown_printer_is_refused_with_its_name() {
        printing::QtPrinters printers;
        const auto failure =
            printers.print_lines(QStringLiteral("No Such Printer 42"),
                                 QStringLiteral("فاکتور INV-1"), {QStringLiteral("x")});
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("No Such Printer 42")), qPrintable(*failure));
        QVERIFY(!printers.printer_names().contains(QStringLiteral("No Such Printer 42")));
    }
};

QTEST_MAIN(TestQtPrinters)
#include "tst_qt_printers.moc"
