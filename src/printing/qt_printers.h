// SPDX-License-Identifier: GPL-3.0-or-later
// The workstation's printers through Qt's print support (CUPS on Linux, the spooler on Windows).
#pragma once

#include "printing/printers.h"

class QPainter;
class QPrinter;

namespace printing {

// Draws with Qt; whether the queue takes the job is asked of the print system itself
// (print_system.h), since Qt's painter ends well even when the queue refuses the job.
class QtPrinters final : public Printers {
  public:
    QStringList printer_names() override;
    std::optional<QString> print_lines(const QString& printer_name, const QString& document_name,
                                       const QStringList& lines) override;
};

// Prints the lines as one job named `document_name` on a printer that is already set up (a
// real queue, or a PDF file); the painter is ended in every case. Returns the reason of a failure.
std::optional<QString> print_on(QPrinter& printer, const QString& document_name,
                                const QStringList& lines);

// Draws the lines on the painter's page: Tahoma 40 pixels high, line k with its top-left corner
// at (50, 100 + 60 k), every line right to left from its own left end at x = 50 with its
// left-to-right runs isolated (receipt_line.h), as the preview shows it. The pixels are those of
// a 203-dpi receipt printer, scaled by the device's resolution.
void draw_lines(QPainter& painter, const QStringList& lines);

}  // namespace printing
