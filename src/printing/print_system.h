// SPDX-License-Identifier: GPL-3.0-or-later
// What the print system itself says about a queue and the job just sent to it.
#pragma once

#include <QString>
#include <optional>

namespace printing {

// Qt's printing hands a document over without learning whether the queue refused it, holds it
// on a stopped printer or failed it, so these ask the print system (CUPS) directly. Where the
// program prints through another system they find nothing to refuse.

// Nothing when the named queue accepts jobs and is not stopped; otherwise the print system's
// reason, for example `the printer "Bar" is not accepting jobs: Rejecting Jobs`.
std::optional<QString> queue_refusal(const QString& printer_name);

// The newest job id the queue has seen, so that the next job can be told from the earlier ones.
int last_job_id(const QString& printer_name);

// After a job named `document_name` was handed to the queue: nothing when the print system took
// it (a job newer than `after_job_id` that is not aborted or cancelled); otherwise the reason.
std::optional<QString> job_refusal(const QString& printer_name, const QString& document_name,
                                   int after_job_id);

}  // namespace printing
