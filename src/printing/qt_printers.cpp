// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through QPrinter and QPainter.
#include "printing/qt_printers.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextOption>

namespace printing {
namespace {

constexpr qreal kLeft = 50;
constexpr qreal kFirstTop = 100;
constexpr qreal kLineStep = 60;
constexpr int kFontPixels = 40;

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
    return print_on(printer, document_name, lines);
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
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(kFontPixels);
    painter.setFont(font);
    // Each line reads from its left end, whatever script it starts with, as the receipt's
    // columns are laid out; the Persian runs inside it are still shaped and ordered right to left.
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    const QRectF page = painter.viewport();
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const qreal top = kFirstTop + kLineStep * static_cast<qreal>(k);
        // Nothing is cut: the box reaches past the page, and the painter does not clip to it.
        const QRectF box(kLeft, top, qMax<qreal>(page.width(), 1) * 4, kLineStep * 4);
        painter.drawText(box, lines[k], option);
    }
}

}  // namespace printing
