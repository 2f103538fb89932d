// SPDX-License-Identifier: GPL-3.0-or-later
// Asking CUPS about a queue and its jobs through libcups.
#include "printing/print_system.h"

#ifdef CAFE_HAVE_CUPS
#include <cups/cups.h>

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <memory>
#endif

namespace printing {

#ifdef CAFE_HAVE_CUPS
namespace {

// Asks the local CUPS server about a queue or a job and returns the reason for a refusal as text,
// or nothing. To follow a job, last_job_id() is taken before the hand-over and passed to
// job_refusal() afterwards, which looks for a newer job with the document's title. job_refusal()
// also reads the last CUPS error of its thread, so it must run on the thread that printed, with no
// other CUPS call in between. Built without CAFE_HAVE_CUPS, the three functions report no refusal
// and job id 0.
struct IppDeleter {
    void operator()(ipp_t* message) const { ippDelete(message); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

// CUPS keeps one last error per thread, so read this before the next request replaces it.
QString last_cups_error() { return QString::fromUtf8(cupsLastErrorString()); }

QByteArray queue_uri(const QString& printer_name) {
    char uri[HTTP_MAX_URI];
    // The coding flag percent-encodes what a URI cannot hold, so "é" in a printer name becomes
    // "%C3%A9".
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", printer_name.toUtf8().constData());
    return QByteArray(uri);
}

// The texts of a keyword or text attribute, "none" left out.
QStringList texts_of(ipp_t* response, const char* name) {
    QStringList texts;
    // IPP_TAG_ZERO matches an attribute of whatever type. A missing attribute gives null, so the
    // loop does not run and the list stays empty.
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
        const QString text = QString::fromUtf8(ippGetString(attribute, i, nullptr));
        if (!text.isEmpty() && text != QStringLiteral("none")) texts << text;
    }
    return texts;
}

// The printer's own message (set by `cupsreject -r` or `cupsdisable -r`), else its reasons.
QString printer_reason(ipp_t* response) {
    const QStringList message = texts_of(response, "printer-state-message");
    if (!message.isEmpty()) return message.join(QStringLiteral("; "));
    const QStringList reasons = texts_of(response, "printer-state-reasons");
    return reasons.isEmpty() ? QStringLiteral("no reason given")
                             : reasons.join(QStringLiteral(", "));
}

QString job_reason(int job_id) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/jobs/%d", job_id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // cupsDoRequest() frees the request itself, so only the response needs an owner.
    const IppMessage response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    if (!response) return last_cups_error();
    // Collects the printer's message and the job's state reasons together, unlike
    // printer_reason(), which uses the reasons only when there is no message.
    QStringList reasons = texts_of(response.get(), "job-printer-state-message");
    reasons << texts_of(response.get(), "job-state-reasons");
    return reasons.isEmpty() ? QStringLiteral("no reason given")
                             : reasons.join(QStringLiteral(", "));
}

// Owns the job array that CUPS allocates. Copying is forbidden because two owners would free the
// same array.
struct JobList {
    cups_job_t* jobs = nullptr;
    int count = 0;
    explicit JobList(const QString& printer_name) {
        // The 1 limits the list to the current user's jobs, and CUPS_WHICHJOBS_ALL includes
        // finished ones, so a job that failed quickly can still be found. On failure the count is
        // -1 and loops over the list do not run.
        count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer_name.toUtf8().constData(), 1,
                             CUPS_WHICHJOBS_ALL);
    }
    ~JobList() { cupsFreeJobs(count, jobs); }
    JobList(const JobList&) = delete;
    JobList& operator=(const JobList&) = delete;
};

}  // namespace

std::optional<QString> queue_refusal(const QString& printer_name) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queue_uri(printer_name).constData());
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state",
                                         "printer-state-message", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(wanted)), nullptr, wanted);
    const IppMessage response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    const ipp_status_t status = cupsLastError();
    // A queue the local server does not hold itself (a printer found on the network) has no
    // state to ask for here; the job's own fate still tells.
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return std::nullopt;
    // IPP success codes run up to IPP_STATUS_OK_EVENTS_COMPLETE; a status above it is an error
    // even if a response came back.
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return QStringLiteral("the print system gave no state for \"%1\": %2")
            .arg(printer_name, last_cups_error());
    }
    ipp_attribute_t* accepting =
        ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // An attribute the server did not send is not held against the printer; only an explicit false
    // refuses.
    if (accepting && !ippGetBoolean(accepting, 0)) {
        return QStringLiteral("the printer \"%1\" is not accepting jobs: %2")
            .arg(printer_name, printer_reason(response.get()));
    }
    ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    // A stopped queue can still accept jobs but does not print them, so it needs its own test.
    if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
        return QStringLiteral("the printer \"%1\" is stopped: %2")
            .arg(printer_name, printer_reason(response.get()));
    }
    return std::nullopt;
}

int last_job_id(const QString& printer_name) {
    const JobList list(printer_name);
    int last = 0;
    // Ids 12 and 15 give 15. With no jobs, or a failed listing, the result is 0, below every CUPS
    // job id.
    for (int i = 0; i < list.count; ++i) last = std::max(last, list.jobs[i].id);
    return last;
}

std::optional<QString> job_refusal(const QString& printer_name, const QString& document_name,
                                   int after_job_id) {
    // Qt's hand-over is the last print-system call of this thread; its outcome is still kept.
    const ipp_status_t handed_over = cupsLastError();
    // Copied before the JobList below is made, since its own request overwrites the last error.
    const QString handed_over_text = last_cups_error();
    const QByteArray title = document_name.toUtf8();
    const JobList list(printer_name);
    const cups_job_t* job = nullptr;
    for (int i = 0; i < list.count; ++i) {
        const cups_job_t& candidate = list.jobs[i];
        // Takes the newest matching job: with after_job_id 15 and ids 15, 16 and 18 under the same
        // title, 15 is skipped and 18 wins. The title test keeps out other documents sent
        // meanwhile.
        if (candidate.id > after_job_id && title == candidate.title &&
            (!job || candidate.id > job->id)) {
            job = &candidate;
        }
    }
    if (!job) {
        // A server that keeps no job history may already have dropped a finished job; only a
        // refused hand-over is a failure then.
        if (handed_over > IPP_STATUS_OK_EVENTS_COMPLETE) {
            return QStringLiteral("the printer \"%1\" did not take the job \"%2\": %3")
                .arg(printer_name, document_name, handed_over_text);
        }
        return std::nullopt;
    }
    // Looks once and does not wait: a job still pending, held or printing counts as no refusal,
    // just like a completed one.
    if (job->state == IPP_JSTATE_ABORTED || job->state == IPP_JSTATE_CANCELED) {
        return QStringLiteral("the job \"%1\" on \"%2\" was %3: %4")
            .arg(document_name, printer_name,
                 job->state == IPP_JSTATE_ABORTED ? QStringLiteral("aborted")
                                                  : QStringLiteral("cancelled"),
                 job_reason(job->id));
    }
    return std::nullopt;
}

#else

std::optional<QString> queue_refusal(const QString&) { return std::nullopt; }
int last_job_id(const QString&) { return 0; }
std::optional<QString> job_refusal(const QString&, const QString&, int) { return std::nullopt; }

#endif

}  // namespace printing
