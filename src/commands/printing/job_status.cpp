#include "commands/printing/job_status.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <string_view>

namespace qv::printing {
namespace {

struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// Sends `request` to the printing system this process reaches (its default, or the
// one its environment names for every CUPS client); its answer, success or not, or
// nothing when it did not answer.
IppPtr ask(ipp_t* request, const char* const* wanted, int count) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count, nullptr, wanted);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest takes the request over, whatever happens.
    return IppPtr(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
}

bool succeeded(const IppPtr& response) {
    return response && ippGetStatusCode(response.get()) <= IPP_STATUS_OK_CONFLICTING;
}

// A queue's state as print_watch reads it, from the attributes of a printer in an answer.
print_watch::Queue queue_of(ipp_attribute_t* state, ipp_attribute_t* reasons, ipp_attribute_t* accepting) {
    print_watch::Queue queue;
    switch (ippGetInteger(state, 0)) {
        case IPP_PSTATE_IDLE:
            queue.state = print_watch::PrinterState::idle;
            break;
        case IPP_PSTATE_PROCESSING:
            queue.state = print_watch::PrinterState::processing;
            break;
        default:
            queue.state = print_watch::PrinterState::stopped;
            break;
    }
    if (reasons) {
        for (int i = 0; i < ippGetCount(reasons); ++i) {
            if (const char* reason = ippGetString(reasons, i, nullptr)) queue.reasons.emplace_back(reason);
        }
    }
    if (accepting) queue.accepting = ippGetBoolean(accepting, 0) != 0;
    return queue;
}

}  // namespace

std::optional<print_watch::Queue> queue_status(const std::string& printer) {
    // The name goes into the address escaped: a queue's name is the printing system's
    // to allow, and nothing in it may change which queue is asked.
    std::array<char, HTTP_MAX_URI> uri{};
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp", nullptr, "localhost",
                         ippPort(), "/printers/%s", printer.c_str()) != HTTP_URI_STATUS_OK)
        return std::nullopt;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.data());
    static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs"};
    const IppPtr response = ask(request, wanted, 3);
    if (!succeeded(response)) return std::nullopt;

    ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    if (!state) return std::nullopt;
    return queue_of(state, ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD),
                    ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN));
}

std::optional<print_watch::JobState> job_status(int job_id) {
    if (job_id <= 0) return std::nullopt;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
    static const char* const wanted[] = {"job-state"};
    const IppPtr response = ask(request, wanted, 1);
    if (response && ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND) return print_watch::JobState::gone;
    if (!succeeded(response)) return std::nullopt;
    ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
    if (!state) return std::nullopt;
    switch (ippGetInteger(state, 0)) {
        case IPP_JSTATE_PENDING:
            return print_watch::JobState::pending;
        case IPP_JSTATE_HELD:
            return print_watch::JobState::held;
        case IPP_JSTATE_PROCESSING:
            return print_watch::JobState::processing;
        case IPP_JSTATE_STOPPED:
            return print_watch::JobState::stopped;
        case IPP_JSTATE_CANCELED:
            return print_watch::JobState::cancelled;
        case IPP_JSTATE_ABORTED:
            return print_watch::JobState::aborted;
        case IPP_JSTATE_COMPLETED:
            return print_watch::JobState::completed;
        default:
            return std::nullopt;
    }
}

std::optional<std::vector<QueueReport>> all_queues() {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name", "printer-state", "printer-state-reasons",
                                         "printer-is-accepting-jobs", "queued-job-count"};
    const IppPtr response = ask(request, wanted, 5);
    // No queue at all is an answer too (IPP says "not found" for it).
    if (response && ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND) return std::vector<QueueReport>{};
    if (!succeeded(response)) return std::nullopt;

    std::vector<QueueReport> queues;
    // Each printer's attributes form one group of the answer.
    for (ipp_attribute_t* at = ippFirstAttribute(response.get()); at;) {
        while (at && ippGetGroupTag(at) != IPP_TAG_PRINTER) at = ippNextAttribute(response.get());
        if (!at) break;
        const char* name = nullptr;
        ipp_attribute_t *state = nullptr, *reasons = nullptr, *accepting = nullptr;
        int queued = 0;
        for (; at && ippGetGroupTag(at) == IPP_TAG_PRINTER; at = ippNextAttribute(response.get())) {
            const char* attribute = ippGetName(at);
            if (!attribute) continue;
            const std::string_view which(attribute);
            if (which == "printer-name") name = ippGetString(at, 0, nullptr);
            if (which == "printer-state") state = at;
            if (which == "printer-state-reasons") reasons = at;
            if (which == "printer-is-accepting-jobs") accepting = at;
            if (which == "queued-job-count") queued = ippGetInteger(at, 0);
        }
        if (!name || !state) continue;
        queues.push_back({name, queue_of(state, reasons, accepting), static_cast<std::size_t>(std::max(queued, 0))});
    }

    // How long the oldest job still to be done has waited in each queue that has any.
    const auto now = static_cast<long long>(time(nullptr));
    for (auto& q : queues) {
        if (q.jobs_waiting == 0) continue;
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, q.name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
        long long oldest = now;
        for (int k = 0; k < count; ++k) oldest = std::min(oldest, static_cast<long long>(jobs[k].creation_time));
        if (count > 0) q.oldest_waiting = std::chrono::seconds{std::max(0LL, now - oldest)};
        cupsFreeJobs(count, jobs);
    }
    return queues;
}

}  // namespace qv::printing
