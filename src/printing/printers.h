// SPDX-License-Identifier: GPL-3.0-or-later
// The workstation's printers: listing them and printing lines of text as one named job.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace printing {

class Printers {
  public:
    virtual ~Printers() = default;
    // The printer names in the order the platform lists them.
    virtual QStringList printer_names() = 0;
    // Prints every line on one page of the named printer as one job called `document_name`,
    // in Tahoma at a height of 40 pixels, line k at (50, 100 + 60 k), pixels of a 203-dpi receipt
    // printer scaled to the printer's resolution. Returns nothing once the print system has
    // taken the job; otherwise its reason (a queue that refuses jobs or is stopped, a job it
    // aborted).
    virtual std::optional<QString> print_lines(const QString& printer_name,
                                               const QString& document_name,
                                               const QStringList& lines) = 0;
};

}  // namespace printing
