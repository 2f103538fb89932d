// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through QPrinter and QPainter.
#include "printing/qt_printers.h"

#include "printing/print_system.h"
#include "printing/receipt_line.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>
#include <QTextOption>

namespace printing {
namespace {

// The receipt's figures are pixels of the common 80 mm thermal head, which prints 203 dots per
// inch; other printers draw them scaled to the same size on paper (letters 5 mm high, lines
// 7.5 mm apart, a 6 mm left margin), not as a speck in the corner of a 1200-dpi page.
constexpr qreal kReceiptDpi = 203;
constexpr qreal kLeft = 50;
constexpr qreal kFirstTop = 100;
constexpr qreal kLineStep = 60;
constexpr qreal kFontPixels = 40;
// Wider than any page, within what the text layout's fixed-point widths can hold.
constexpr qreal kUnboundedWidth = 1 << 20;

}  // namespace

QStringList QtPrinters::printer_names() { return QPrinterInfo::availablePrinterNames(); }

std::optional<QString> QtPrinters::print_lines(const QString& printer_name,
                                               const QString& document_name,
                                               const QStringList& lines) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer_name);
    if (info.isNull()) {
        return QStringLiteral("the printer \"%1\" does not exist").arg(printer_name);
    }
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid()) {
        return QStringLiteral("the printer \"%1\" cannot be opened").arg(printer_name);
    }
    if (auto refusal = queue_refusal(printer_name)) return refusal;
    const int last_job = last_job_id(printer_name);
    if (auto failure = print_on(printer, document_name, lines)) return failure;
    return job_refusal(printer_name, document_name, last_job);
}

std::optional<QString> print_on(QPrinter& printer, const QString& document_name,
                                const QStringList& lines) {
    printer.setDocName(document_name);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return QStringLiteral("the print job \"%1\" could not be started on \"%2\"")
            .arg(document_name, printer.printerName());
    }
    draw_lines(painter, lines);
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error) {
        return QStringLiteral("the print job \"%1\" failed on \"%2\"")
            .arg(document_name, printer.printerName());
    }
    return std::nullopt;
}

void draw_lines(QPainter& painter, const QStringList& lines) {
    QPaintDevice* device = painter.device();
    const qreal x_scale = device ? device->logicalDpiX() / kReceiptDpi : 1;
    const qreal y_scale = device ? device->logicalDpiY() / kReceiptDpi : 1;
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(qMax(1, qRound(kFontPixels * y_scale)));
    painter.setFont(font);
    const QTextOption option = receipt_line_option();
    for (qsizetype k = 0; k < lines.size(); ++k) {
        QTextLayout layout(receipt_display_line(lines[k]), font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            // Nothing is cut or wrapped: the line is as wide as its text, blanks included, and
            // the painter does not clip to the page.
            line.setLineWidth(kUnboundedWidth);
            line.setLineWidth(line.naturalTextWidth());
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        const qreal top = (kFirstTop + kLineStep * static_cast<qreal>(k)) * y_scale;
        layout.draw(&painter, QPointF(kLeft * x_scale, top));
    }
}

}  // namespace printing
