// SPDX-License-Identifier: GPL-3.0-or-later
// The recording printers fake.
#include "support/recording_printers.h"

namespace test_support {

// A set failure returns before the append, so a refused job never reaches m_jobs. The reason stays
// in force for later calls until fail_with replaces or clears it.
std::optional<QString> RecordingPrinters::print_lines(const QString& printer_name,
                                                      const QString& document_name,
                                                      const QStringList& lines) {
    if (m_failure) return m_failure;
    m_jobs.append({printer_name, document_name, lines});
    return std::nullopt;
}

}  // namespace test_support
