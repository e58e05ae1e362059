/*
 * Feeds sequences of verdicts to a NoticeBoard and checks the step it answers with: show a notice,
 * hide it, say that the receipt printed after all, or do nothing. The board remembers earlier
 * updates, so the order within a story matters. Receipts held up on one printer by the same
 * lasting cause share one notice, while a final failure is said for each receipt.
 */
#include "core/print_notices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qv::print_watch;
using Kind = NoticeStep::Kind;

// The last field tells whether the verdict is final. The first three leave the receipt open to
// further updates, the other four end it.
const Verdict waiting{Fate::na_fila, std::nullopt, false};
const Verdict paused{Fate::parada, Cause::paused, false};
const Verdict no_paper{Fate::na_fila, Cause::no_paper, false};
const Verdict printed{Fate::impresso, std::nullopt, true};
const Verdict cancelled{Fate::cancelada, Cause::cancelled, true};
// Final, but with neither fate nor cause, so the board may hide a notice and must not say that the
// receipt printed.
const Verdict gone{std::nullopt, std::nullopt, true};
const Verdict given_up{Fate::na_fila, Cause::still_waiting, true};

struct Update {
    std::uint64_t receipt;
    const char* printer;
    Verdict verdict;
    Kind kind;
    // Compared only when a step is expected, so rows of Kind::none leave it out.
    const char* notice_printer = "";
};

// Each story runs on a board of its own; every update's step is checked.
TEST(PrintNotices, OneNoticePerPrinterAndCauseTakenAwayWhenItStopsBeingTrue) {
    struct Story {
        const char* what;
        std::vector<Update> updates;
    } stories[] = {
        {"a receipt that prints says nothing", {{1, "A", waiting, Kind::none}, {1, "A", printed, Kind::none}}},
        {"a paused queue: said once, then printed after all",
         {{1, "A", paused, Kind::show, "A"},
          {1, "A", paused, Kind::none},
          {1, "A", waiting, Kind::hide, "A"},
          {1, "A", printed, Kind::printed, "A"}}},
        {"resumed and printed between two looks",
         {{1, "A", paused, Kind::show, "A"}, {1, "A", printed, Kind::printed, "A"}}},
        {"many receipts on one paused queue: one notice",
         {{1, "A", paused, Kind::show, "A"},
          {2, "A", paused, Kind::none},
          {3, "A", paused, Kind::none},
          {1, "A", printed, Kind::none},  // the others are still waiting behind the pause
          {2, "A", printed, Kind::none},
          {3, "A", printed, Kind::printed, "A"}}},
        {"two printers, each its own notice",
         {{1, "A", paused, Kind::show, "A"},
          {2, "B", paused, Kind::show, "B"},
          {1, "A", paused, Kind::none},
          {2, "B", printed, Kind::printed, "B"}}},
        {"a new cause replaces the old one",
         {{1, "A", paused, Kind::show, "A"}, {1, "A", no_paper, Kind::show, "A"}, {1, "A", printed, Kind::printed, "A"}}},
        {"cancelled: the notice stays, and a later cancel is said again",
         {{1, "A", cancelled, Kind::show, "A"}, {2, "A", cancelled, Kind::show, "A"}}},
        {"a job gone takes its notice away and claims nothing",
         {{1, "A", paused, Kind::show, "A"}, {1, "A", gone, Kind::hide, "A"}}},
        {"given up after the limit: the notice stays",
         {{1, "A", given_up, Kind::show, "A"}, {2, "A", given_up, Kind::show, "A"}}},
        {"a cause said again after it stopped being true",
         {{1, "A", paused, Kind::show, "A"}, {1, "A", waiting, Kind::hide, "A"}, {1, "A", paused, Kind::show, "A"}}},
    };
    for (const auto& story : stories) {
        SCOPED_TRACE(story.what);
        // Receipt 1 and printer A return in story after story; a shared board would carry an old
        // notice into the next one.
        NoticeBoard board;
        int n = 0;
        for (const auto& u : story.updates) {
            SCOPED_TRACE(++n);
            const NoticeStep step = board.update(u.receipt, u.printer, u.verdict);
            EXPECT_EQ(step.kind, u.kind);
            if (u.kind != Kind::none) {
                EXPECT_EQ(step.printer, u.notice_printer);
            }
            if (u.kind == Kind::show) {
                // Reads the cause without a check, so a row that expects show must use a verdict
                // that has one.
                EXPECT_EQ(step.cause, *u.verdict.cause);
            }
        }
    }
}

// The second verdict carries no cause, so the one in the hide step can come only from what the
// board kept. The quotes in the name must come back unchanged.
TEST(PrintNotices, AHiddenNoticeNamesTheCauseItHad) {
    NoticeBoard board;
    board.update(7, "Cupom \"2\"", no_paper);
    const NoticeStep step = board.update(7, "Cupom \"2\"", waiting);
    EXPECT_EQ(step.kind, Kind::hide);
    EXPECT_EQ(step.printer, "Cupom \"2\"");
    EXPECT_EQ(step.cause, Cause::no_paper);
}

}  // namespace
