/*
 * Judges how a receipt sent to a printer is doing and words the result. judge reads one
 * Observation and gives a Verdict: a fate, a cause and whether following may end. It takes the
 * job's own end first, then the queue's trouble, then the job's waiting states, and returns at the
 * first that applies, so the order of its tests is the priority of the causes. notice turns a
 * cause into the sentence for the user. The functions keep no state; elapsed times arrive in the
 * observation.
 */
#include "core/print_watch.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace qv::print_watch {
namespace {

// A reason keyword without its severity suffix, and whether that severity is a mere
// report or warning (which stop nothing).
std::pair<std::string_view, bool> reason_of(std::string_view keyword) {
    // "media-empty-warning" gives "media-empty" and true. The size test leaves a keyword that is
    // nothing but the suffix whole, so the reason is not emptied.
    for (std::string_view minor : {"-report", "-warning"}) {
        if (keyword.size() > minor.size() && keyword.ends_with(minor))
            return {keyword.substr(0, keyword.size() - minor.size()), true};
    }
    constexpr std::string_view error = "-error";
    // "media-jam-error" gives "media-jam" and false, the same as the bare keyword.
    if (keyword.size() > error.size() && keyword.ends_with(error)) keyword.remove_suffix(error.size());
    return {keyword, false};
}

// The printer's own trouble, in the order a user should hear of it.
std::optional<Cause> printer_trouble(const Queue& queue) {
    constexpr std::array<std::pair<std::string_view, Cause>, 7> troubles = {{
        {"media-empty", Cause::no_paper},
        {"media-needed", Cause::no_paper},
        {"cover-open", Cause::cover_open},
        {"door-open", Cause::cover_open},
        {"media-jam", Cause::paper_jam},
        {"offline", Cause::offline},
        {"shutdown", Cause::offline},
    }};
    // The table is the outer loop, so its order wins over the order the queue lists its reasons
    // in: "offline" followed by "media-empty" still gives no_paper.
    for (const auto& [name, cause] : troubles) {
        for (const auto& keyword : queue.reasons) {
            const auto [reason, minor] = reason_of(keyword);
            // The printing system reports a printer it cannot reach as offline-report.
            if (reason == name && (!minor || cause == Cause::offline)) return cause;
        }
    }
    return std::nullopt;
}

// Severity is ignored here, so "paused-report" counts as "paused".
bool says(const Queue& queue, std::string_view wanted) {
    return std::any_of(queue.reasons.begin(), queue.reasons.end(),
                       [wanted](const std::string& keyword) { return reason_of(keyword).first == wanted; });
}

}  // namespace

Verdict judge(const Observation& o) {
    // The job's own end settles it, whatever the queue says.
    if (o.job == JobState::completed) return {Fate::impresso, std::nullopt, true};
    if (o.job == JobState::cancelled) return {Fate::cancelada, Cause::cancelled, true};
    if (o.job == JobState::aborted) return {Fate::cancelada, Cause::aborted, true};
    // A job that is gone ends the following with neither fate nor cause, because nothing tells how
    // it ended.
    if (o.job == JobState::gone) return {std::nullopt, std::nullopt, true};

    Verdict v;
    // Set before the returns below, so whichever cause is found, the verdict is also settled once
    // the limit is reached.
    v.settled = o.since_sent >= follow_limit;
    if (o.queue) {
        const Queue& q = *o.queue;
        const auto trouble = printer_trouble(q);
        if (q.state == PrinterState::stopped) {
            v.fate = Fate::parada;
            // Paused by someone, or stopped by the printing system (often for the very
            // trouble the printer reports).
            v.cause = trouble ? *trouble : says(q, "paused") ? Cause::paused : Cause::stopped;
            return v;
        }
        // The queue has not stopped, so only the cause is given and the fate stays as Verdict
        // starts it.
        if (trouble) {
            v.cause = trouble;
            return v;
        }
        // Checked after the printer's own trouble, so a known reason such as no paper is preferred
        // to a bare lack of response.
        if (o.unanswered_for >= unanswered_limit) {
            v.cause = Cause::not_responding;
            return v;
        }
        // A queue that refuses jobs matters when ours may not be in it.
        if (!q.accepting && !o.job) {
            v.fate = Fate::parada;
            v.cause = Cause::not_accepting;
            return v;
        }
    }
    // Reached only when the queue gave no cause or was not observed. A held or stopped job is
    // named at once, without waiting for waiting_limit.
    if (o.job == JobState::held) {
        v.cause = Cause::held;
    } else if (o.job == JobState::stopped) {
        v.fate = Fate::parada;
        v.cause = Cause::job_stopped;
    } else if (o.since_sent >= waiting_limit && (o.job || o.queue)) {
        // With neither a job nor a queue observed, the passing of time alone gives no cause.
        v.cause = Cause::still_waiting;
    }
    return v;
}

// Either sign is enough; an empty job or queue simply counts as no sign.
bool being_reached(const std::optional<Queue>& queue, std::optional<JobState> job) {
    return job == JobState::processing || (queue && says(*queue, "connecting-to-device"));
}

// Has a sentence for each cause; the last return serves only a value outside the enumeration. The
// switch has no default, which lets a compiler warn when a new cause lacks its sentence.
std::string notice(std::string_view printer, Cause cause) {
    const std::string p(printer);
    switch (cause) {
        case Cause::paused:
            return "A impressora " + p + " está pausada \u2014 o cupom ficou na fila.";
        case Cause::stopped:
            return "A impressora " + p + " parou por um erro \u2014 o cupom ficou na fila.";
        case Cause::not_accepting:
            return "A impressora " + p + " não está aceitando cupons.";
        case Cause::no_paper:
            return "A impressora " + p + " está sem papel.";
        case Cause::cover_open:
            return "A impressora " + p + " está com a tampa aberta.";
        case Cause::paper_jam:
            return "O papel enroscou na impressora " + p + ".";
        case Cause::offline:
            return "A impressora " + p + " está desligada ou desconectada.";
        case Cause::not_responding:
            return "A impressora " + p + " não responde.";
        case Cause::held:
            return "O cupom ficou retido na fila da impressora " + p + ".";
        case Cause::job_stopped:
            return "A impressora " + p + " parou o cupom \u2014 ele ficou na fila.";
        case Cause::cancelled:
            return "O cupom foi cancelado na fila da impressora " + p + ".";
        case Cause::aborted:
            return "A impressora " + p + " não conseguiu imprimir o cupom.";
        case Cause::still_waiting:
            return "O cupom ainda não saiu na impressora " + p + ".";
    }
    return "A impressora " + p + " não imprimiu o cupom.";
}

// These names are fixed text without spaces or accents, unlike the sentences of notice; a value
// outside the enumeration reads as "na_fila".
std::string_view fate_name(Fate fate) {
    switch (fate) {
        case Fate::impresso:
            return "impresso";
        case Fate::na_fila:
            return "na_fila";
        case Fate::parada:
            return "parada";
        case Fate::cancelada:
            return "cancelada";
    }
    return "na_fila";
}

}  // namespace qv::print_watch
