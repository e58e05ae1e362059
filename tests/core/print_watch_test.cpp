/*
 * Checks how judge turns one look at a queue and a job into a fate, a cause and a settled flag,
 * when being_reached holds, and what sentence notice writes for each cause. Time is passed in with
 * the observation, so long waits are tested without sleeping. Where a row shows several signs at
 * once, it fixes which of them wins, and that order is what a change to judge is most likely to
 * upset.
 */
#include "core/print_watch.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::print_watch;
using std::chrono::seconds;

// The defaults describe a queue that takes jobs and reports nothing, so a row spells out only what
// matters to it.
Queue queue(PrinterState state, std::vector<std::string> reasons = {"none"}, bool accepting = true) {
    return Queue{state, accepting, std::move(reasons)};
}

// The job's end outranks the queue: a completed job is impresso even under a paused queue, and a
// job that is gone gets no cause from it. Among the queue's own signs, missing paper wins over
// "paused", and a pause wins over a printer that was being reached for 30 seconds.
TEST(PrintWatch, EachStateOfJobAndQueueHasItsFateAndWord) {
    const auto idle = queue(PrinterState::idle);
    const auto busy = queue(PrinterState::processing);
    struct Case {
        const char* what;
        // The first duration is how long the job has been followed, the second how long the
        // printer has been reached. In the row with 18 and 15 seconds it is the 15 that gives
        // not_responding; with 5 and 5 there is no cause yet.
        Observation seen;
        // Empty when nothing can be said of the job's end, as for a job that is gone. A silent
        // printing system still gives na_fila, but without a cause.
        std::optional<Fate> fate;
        std::optional<Cause> cause;
        // True once there is nothing more to wait for: printed, cancelled, aborted, gone, or
        // followed for 120 seconds. At 25 seconds a pending job already has the cause
        // still_waiting but is not settled.
        bool settled;
    } cases[] = {
        {"printed", {busy, JobState::completed, seconds{3}, seconds{0}}, Fate::impresso, std::nullopt, true},
        {"printed, whatever the queue says now",
         {queue(PrinterState::stopped, {"paused"}), JobState::completed, seconds{3}, seconds{0}}, Fate::impresso,
         std::nullopt, true},
        {"cancelled", {idle, JobState::cancelled, seconds{3}, seconds{0}}, Fate::cancelada, Cause::cancelled, true},
        {"aborted", {idle, JobState::aborted, seconds{3}, seconds{0}}, Fate::cancelada, Cause::aborted, true},
        {"just sent", {busy, JobState::processing, seconds{2}, seconds{0}}, Fate::na_fila, std::nullopt, false},
        {"pending a while", {busy, JobState::pending, seconds{25}, seconds{0}}, Fate::na_fila, Cause::still_waiting,
         false},
        {"paused queue", {queue(PrinterState::stopped, {"paused"}), JobState::pending, seconds{1}, seconds{0}},
         Fate::parada, Cause::paused, false},
        {"stopped after an error", {queue(PrinterState::stopped, {"none"}), JobState::pending, seconds{1}, seconds{0}},
         Fate::parada, Cause::stopped, false},
        {"stopped for want of paper",
         {queue(PrinterState::stopped, {"paused", "media-empty-error"}), JobState::pending, seconds{1}, seconds{0}},
         Fate::parada, Cause::no_paper, false},
        {"out of paper", {queue(PrinterState::processing, {"media-needed"}), JobState::processing, seconds{1},
                          seconds{0}},
         Fate::na_fila, Cause::no_paper, false},
        {"paper running low is no trouble",
         {queue(PrinterState::processing, {"media-low-warning"}), JobState::processing, seconds{1}, seconds{0}},
         Fate::na_fila, std::nullopt, false},
        {"cover open", {queue(PrinterState::processing, {"cover-open-error"}), JobState::processing, seconds{1},
                        seconds{0}},
         Fate::na_fila, Cause::cover_open, false},
        {"jam", {queue(PrinterState::processing, {"media-jam"}), JobState::processing, seconds{1}, seconds{0}},
         Fate::na_fila, Cause::paper_jam, false},
        {"offline, as the printing system reports it",
         {queue(PrinterState::processing, {"offline-report"}), JobState::processing, seconds{1}, seconds{0}},
         Fate::na_fila, Cause::offline, false},
        {"connecting a moment",
         {queue(PrinterState::processing, {"connecting-to-device"}), JobState::processing, seconds{5}, seconds{5}},
         Fate::na_fila, std::nullopt, false},
        {"connecting too long",
         {queue(PrinterState::processing, {"connecting-to-device"}), JobState::processing, seconds{16}, seconds{16}},
         Fate::na_fila, Cause::not_responding, false},
        {"sent to a printer that does not take it",
         {queue(PrinterState::processing, {"none"}), JobState::processing, seconds{18}, seconds{15}}, Fate::na_fila,
         Cause::not_responding, false},
        {"a paused queue says so, however long it was reached before",
         {queue(PrinterState::stopped, {"paused"}), JobState::processing, seconds{40}, seconds{30}}, Fate::parada,
         Cause::paused, false},
        {"held", {idle, JobState::held, seconds{1}, seconds{0}}, Fate::na_fila, Cause::held, false},
        {"job stopped", {idle, JobState::stopped, seconds{1}, seconds{0}}, Fate::parada, Cause::job_stopped, false},
        {"a queue refusing jobs, before a job",
         {queue(PrinterState::idle, {"none"}, false), std::nullopt, seconds{0}, seconds{0}}, Fate::parada,
         Cause::not_accepting, false},
        {"a paused queue, before a job", {queue(PrinterState::stopped, {"paused"}), std::nullopt, seconds{0}, seconds{0}},
         Fate::parada, Cause::paused, false},
        // Nothing known: nothing claimed, not even after a while.
        {"the printing system silent", {std::nullopt, std::nullopt, seconds{60}, seconds{0}}, Fate::na_fila,
         std::nullopt, false},
        // Purged or its queue deleted: settled, and nothing claimed of it.
        {"the job gone", {queue(PrinterState::stopped, {"paused"}), JobState::gone, seconds{4}, seconds{0}},
         std::nullopt, std::nullopt, true},
        {"followed long enough", {busy, JobState::pending, seconds{120}, seconds{0}}, Fate::na_fila,
         Cause::still_waiting, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Verdict v = judge(c.seen);
        // EXPECT rather than ASSERT, so one run reports every field that is wrong, in every row.
        EXPECT_EQ(v.fate, c.fate);
        EXPECT_EQ(v.cause, c.cause);
        EXPECT_EQ(v.settled, c.settled);
    }
}

// Either sign is enough: the queue's connecting reason or our own job being processed, even if the
// other side is unknown. A processing queue with our job still pending does not count, as it may
// be busy with another job.
TEST(PrintWatch, ThePrinterIsBeingReachedWhileConnectingOrSendingOurJob) {
    EXPECT_TRUE(being_reached(queue(PrinterState::processing, {"connecting-to-device"}), JobState::pending));
    // The "-report" ending must not hide the reason.
    EXPECT_TRUE(being_reached(queue(PrinterState::processing, {"connecting-to-device-report"}), std::nullopt));
    EXPECT_TRUE(being_reached(std::nullopt, JobState::processing));
    EXPECT_FALSE(being_reached(queue(PrinterState::processing, {"none"}), JobState::pending));
    EXPECT_FALSE(being_reached(std::nullopt, std::nullopt));
}

// The name goes into the sentence as given, with its underscore, quotes or accents. These are
// exact texts, so a change of wording has to be made here too.
TEST(PrintWatch, NoticesNameThePrinterAsItIsNamed) {
    EXPECT_EQ(notice("Cupom_Balcao", Cause::paused), "A impressora Cupom_Balcao está pausada \u2014 o cupom ficou na fila.");
    EXPECT_EQ(notice("Cupom_Balcao", Cause::no_paper), "A impressora Cupom_Balcao está sem papel.");
    EXPECT_EQ(notice("Cupom_Balcao", Cause::not_responding), "A impressora Cupom_Balcao não responde.");
    EXPECT_EQ(notice("Caixa \"2\" açaí", Cause::offline),
              "A impressora Caixa \"2\" açaí está desligada ou desconectada.");
    EXPECT_EQ(notice("Cupom_Balcao", Cause::not_accepting), "A impressora Cupom_Balcao não está aceitando cupons.");
    EXPECT_EQ(notice("Cupom_Balcao", Cause::still_waiting), "O cupom ainda não saiu na impressora Cupom_Balcao.");
    // This is the identifier with its underscore, not the "na fila" that users read in the list of
    // receipts.
    EXPECT_EQ(fate_name(Fate::na_fila), "na_fila");
}

// The notices are read aloud by screen readers: an unaccented "nao" or "esta" is
// spoken as another word.
TEST(PrintWatch, EveryNoticeIsWrittenWithItsAccents) {
    // The list is kept by hand: a new cause is checked only once it is added here.
    for (Cause cause : {Cause::paused, Cause::stopped, Cause::not_accepting, Cause::no_paper, Cause::cover_open,
                        Cause::paper_jam, Cause::offline, Cause::not_responding, Cause::held, Cause::job_stopped,
                        Cause::cancelled, Cause::aborted, Cause::still_waiting}) {
        const std::string text = notice("X", cause);
        SCOPED_TRACE(text);
        // The spaces on both sides keep a short word such as "so" from being found inside a longer
        // one. The accented forms have other bytes and do not match.
        for (const char* bare : {" nao ", " esta ", " ja ", " so "}) EXPECT_EQ(text.find(bare), std::string::npos);
    }
}

}  // namespace
