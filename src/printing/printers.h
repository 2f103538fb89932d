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
    // in Tahoma at a height of 40 device pixels, line k at (50, 100 + 60 k). Returns nothing on
    // success, or the platform's reason for the failure.
    virtual std::optional<QString> print_lines(const QString& printer_name,
                                               const QString& document_name,
                                               const QStringList& lines) = 0;
};

}  // namespace printing
