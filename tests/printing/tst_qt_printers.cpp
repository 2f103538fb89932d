// SPDX-License-Identifier: GPL-3.0-or-later
// QtPrinters' page: where each line is drawn, in which font, and the same page as a PDF file.
#include "printing/print_dialog.h"
#include "printing/qt_printers.h"
#include "printing/receipt_text.h"
#include "printing_fixture.h"
#include "support/test_environment.h"
#include "support/widget_driving.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSqlQuery>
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

using printing_fixture::PageWord;

const PageWord* find_word(const QList<PageWord>& words, const QString& text) {
    for (const PageWord& word : words) {
        if (word.text == text) return &word;
    }
    return nullptr;
}

// The words printed on the same line as `anchor`, from left to right.
QList<PageWord> row_of(const QList<PageWord>& words, const PageWord& anchor) {
    const qreal centre = (anchor.top + anchor.bottom) / 2;
    QList<PageWord> row;
    for (const PageWord& word : words) {
        if (qAbs((word.top + word.bottom) / 2 - centre) < 7) row << word;
    }
    std::sort(row.begin(), row.end(),
              [](const PageWord& a, const PageWord& b) { return a.left < b.left; });
    return row;
}

// The left end of the Persian letters of a row (pdftotext gives each shaped letter as a word).
qreal right_to_left_left_end(const QList<PageWord>& row) {
    qreal left = 1e9;
    for (const PageWord& word : row) {
        const QChar::Direction direction = word.text.at(0).direction();
        if (direction == QChar::DirAL || direction == QChar::DirR) left = qMin(left, word.left);
    }
    return left;
}

QString page_text(const QList<PageWord>& words) {
    QStringList texts;
    for (const PageWord& word : words) texts << word.text;
    return texts.join(QLatin1Char(' '));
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
            // The isolates around left-to-right runs are invisible: they are left out.
            auto sorted = [](QString text) {
                text.remove(QLatin1Char(' '));
                text.remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")));
                std::sort(text.begin(), text.end());
                return text;
            };
            QCOMPARE(sorted(drawn), sorted(line));
            if (!line.startsWith(QLatin1Char(' '))) QVERIFY(qAbs(left - 50.0 * scale) < 0.05);
        }
        QCOMPARE(rows.rbegin()->first, 24);  // the last line at y = 1540

        // Each line is one right-to-left paragraph: the value of an information line stands
        // left of its key, a Latin user name as a Persian one would, and the figures of an item
        // line left of its name.
        auto left_of = [&](int row, const QString& piece) {
            for (const DrawnRun& run : rows[row]) {
                if (run.text.contains(piece)) return run.baseline.x();
            }
            return -1.0;
        };
        const QList<std::tuple<int, QString, QString>> orders = {
            {6, QStringLiteral("143210"), QStringLiteral("شماره")},
            {8, QStringLiteral("admin"), QStringLiteral("صندوقدار")},
            {13, QStringLiteral("50,000"), QStringLiteral("چای")},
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

    void printed_receipt_reads_right_to_left() {
        // Printed through the program's own path, from the stored invoice to the page's glyphs.
        test_support::TestEnvironment env;
        QTemporaryDir dir;
        printing_fixture::PdfFilePrinters printers(dir.filePath(QStringLiteral("receipt.pdf")));
        env.session.cafe_settings.phone_number = QStringLiteral("021-88776655");
        env.session.cafe_settings.instagram_id = QStringLiteral("cafe_roma");
        printing::print_invoice(env.context(), printers,
                                printing_fixture::store_latin_invoice(env));
        auto* dialog = env.main_window().findChild<printing::PrintDialog*>();
        QVERIFY(dialog);
        test_support::click(dialog, QStringLiteral("چاپ"));
        QCOMPARE(env.dialogs.texts(test_support::ScriptedDialogs::Kind::Error), QStringList());
        const QList<PageWord> words = printing_fixture::pdf_words(printers.pdf_path());
        if (words.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        printing_fixture::render_pdf(printers.pdf_path(), QStringLiteral("receipt_latin_pdf"), 200,
                                     800, 2000);

        // Runs that read left to right come out as stored, not with their dash, plus, slashes or
        // at sign carried to the other end.
        for (const QString& stored :
             {QStringLiteral("021-88776655"), QStringLiteral("+986227788668"),
              QStringLiteral("1404/08/05"), QStringLiteral("@cafe_roma"),
              QStringLiteral("https://vermalin.ir"), QStringLiteral("101500")}) {
            QVERIFY2(find_word(words, stored),
                     qPrintable(stored + QStringLiteral(" is not on the page as stored: ") +
                                page_text(words)));
        }

        // Each key stands at the right of its line and its value to the left of it, whether the
        // value is Persian, Latin or a number.
        for (const QString& value :
             {QStringLiteral("021-88776655"), QStringLiteral("+986227788668"),
              QStringLiteral("1404/08/05"), QStringLiteral("sara"), QStringLiteral("Smith"),
              QStringLiteral("101500")}) {
            const PageWord* word = find_word(words, value);
            QVERIFY(word);
            const QList<PageWord> row = row_of(words, *word);
            QVERIFY2(
                right_to_left_left_end(row) > word->right,
                qPrintable(value + QStringLiteral(" is not left of its key: ") + page_text(row)));
        }
        const QList<PageWord> customer = row_of(words, *find_word(words, QStringLiteral("John")));
        QVERIFY(find_word(customer, QStringLiteral("John"))->right <
                find_word(customer, QStringLiteral("Smith"))->left);

        // Item lines: the name at the right, then the price, the quantity at the left, for a
        // Persian name and a Latin one alike, with the quantities in one column.
        const struct {
            QString name;
            QString price;
            QString quantity;
        } items[] = {{QString(), QStringLiteral("60,000"), QStringLiteral("1")},
                     {QStringLiteral("Latte"), QStringLiteral("85,000"), QStringLiteral("2")},
                     {QStringLiteral("Iced"), QStringLiteral("1,000"), QStringLiteral("3")}};
        QList<qreal> quantity_lefts;
        for (const auto& item : items) {
            const PageWord* price = find_word(words, item.price);
            QVERIFY2(price, qPrintable(item.price));
            const QList<PageWord> row = row_of(words, *price);
            const PageWord* quantity = find_word(row, item.quantity);
            QVERIFY2(quantity, qPrintable(page_text(row)));
            const qreal name_left =
                item.name.isEmpty() ? right_to_left_left_end(row) : find_word(row, item.name)->left;
            QVERIFY2(quantity->right < price->left && price->right < name_left,
                     qPrintable(QStringLiteral("mirrored item line: ") + page_text(row)));
            quantity_lefts << quantity->left;
        }
        const PageWord* mocha = find_word(words, QStringLiteral("Mocha"));
        QVERIFY(mocha && find_word(words, QStringLiteral("Iced"))->right < mocha->left);
        for (const qreal left : quantity_lefts) QVERIFY(qAbs(left - quantity_lefts.first()) < 3);

        // The total's label reads "جمع کل :", its colon after the words, at their left.
        const PageWord* total = find_word(words, QStringLiteral("233,000"));
        QVERIFY2(total, qPrintable(page_text(words)));
        const PageWord* colon = nullptr;
        for (const PageWord& word : words) {
            if (word.text == QStringLiteral(":") && word.top < total->top &&
                (!colon || word.top > colon->top))
                colon = &word;
        }
        QVERIFY2(colon, qPrintable(page_text(words)));
        const QList<PageWord> total_row = row_of(words, *colon);
        QVERIFY2(total_row.size() >= 2, qPrintable(page_text(total_row)));
        for (const PageWord& word : total_row) {
            if (&word == colon || word.text == QStringLiteral(":")) continue;
            QVERIFY2(colon->right <= word.left + 1,
                     qPrintable(QStringLiteral("the total's colon is not at the left: ") +
                                page_text(total_row)));
        }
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
