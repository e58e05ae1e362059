#pragma once
// What becomes of a receipt once the printing system has accepted it: from what the
// printing system says of the job and of its queue, whether the receipt has printed,
// waits, or will not come, and the notice that tells the user why, in plain words.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::print_watch {

using std::chrono::seconds;

// A job is followed this long at most; after that nothing more is said of it.
inline constexpr seconds follow_limit{120};
// A job still waiting this long (with no other cause known) is worth a word.
inline constexpr seconds waiting_limit{20};
// A printer still being reached this long does not answer: a receipt is a few
// kilobytes, out in a second or two once the printer has taken the connection.
inline constexpr seconds unanswered_limit{15};

enum class PrinterState { idle, processing, stopped };

struct Queue {
    PrinterState state = PrinterState::idle;
    bool accepting = true;
    // The printer's state reasons as the printing system words them ("media-empty-error",
    // "offline-report", "connecting-to-device", "paused", "none").
    std::vector<std::string> reasons;
};

// `gone`: the printing system answers but no longer knows the job (purged, its queue
// deleted); what became of it cannot be told.
enum class JobState { pending, held, processing, stopped, cancelled, aborted, completed, gone };

struct Observation {
    std::optional<Queue> queue;   // nothing: the printing system said nothing of it
    std::optional<JobState> job;  // nothing: not known (the system did not say)
    seconds since_sent{0};
    // How long the printer has been being reached without a break: the queue reporting
    // "connecting-to-device", or our job being sent to it (the printing system's socket
    // backend says nothing else while it retries a printer that does not answer).
    seconds unanswered_for{0};
};

// Why a receipt is not coming (or not yet).
enum class Cause {
    paused,          // the queue was paused
    stopped,         // the printing system stopped the queue after an error
    not_accepting,   // the queue refuses new jobs
    no_paper,
    cover_open,
    paper_jam,
    offline,         // switched off or unplugged
    not_responding,  // nothing answers at the printer's address
    held,            // the job is held in the queue
    job_stopped,
    cancelled,
    aborted,
    still_waiting,  // nothing known against it, but it has not printed yet
};

// The job's fate as the page hears it.
enum class Fate { impresso, na_fila, parada, cancelada };

struct Verdict {
    // Nothing: what became of the receipt cannot be told (nothing is said of it).
    std::optional<Fate> fate = Fate::na_fila;
    std::optional<Cause> cause;  // nothing: no word for the user (yet)
    bool settled = false;        // nothing more will change: stop following
};

Verdict judge(const Observation& observation);

// Whether the printing system is trying to reach the printer for us right now: the
// queue says it is connecting, or our job is being sent. How long this lasts without
// a break is Observation::unanswered_for.
bool being_reached(const std::optional<Queue>& queue, std::optional<JobState> job);

// The notice for `cause` on `printer` (its name as the printing system has it).
std::string notice(std::string_view printer, Cause cause);

// Said briefly when a receipt that had a notice has printed after all.
inline constexpr char printed_after_all[] = "Cupom impresso";

// "impresso", "na_fila", "parada" or "cancelada".
std::string_view fate_name(Fate fate);

}  // namespace qv::print_watch
