// SPDX-License-Identifier: GPL-3.0-or-later
// A Printers fake for tests: a fixed printer list, every job recorded, failures on request.
#pragma once

#include "printing/printers.h"

#include <QList>

namespace test_support {

class RecordingPrinters final : public printing::Printers {
  public:
    struct Job {
        QString printer_name;
        QString document_name;
        QStringList lines;
    };

    explicit RecordingPrinters(QStringList names = {QStringLiteral("Receipt Printer")})
        : m_names(std::move(names)) {}

    void set_printer_names(QStringList names) { m_names = std::move(names); }
    // Every later job fails with this reason (nothing: jobs succeed again).
    void fail_with(std::optional<QString> reason) { m_failure = std::move(reason); }

    QStringList printer_names() override { return m_names; }
    std::optional<QString> print_lines(const QString& printer_name, const QString& document_name,
                                       const QStringList& lines) override;

    const QList<Job>& jobs() const { return m_jobs; }

  private:
    QStringList m_names;
    std::optional<QString> m_failure;
    QList<Job> m_jobs;
};

}  // namespace test_support
