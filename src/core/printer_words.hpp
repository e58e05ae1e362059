#pragma once
// The Impressão section in plain Portuguese: whether the printing system answers, each
// queue's state and what its printer says of itself, what to do about it, and the
// receipts of this run. Trouble is named as print_watch names it, so the diagnostic
// says what the window's notices said.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic_report.hpp"
#include "core/local_time.hpp"
#include "core/print_watch.hpp"

namespace qv::diagnostics {

// "pronta", "imprimindo" or "pausada"; "recusando trabalhos" for a queue that takes no
// new jobs ("pausada e recusando trabalhos" when both).
std::string queue_state(const print_watch::Queue& queue);

struct ReasonWords {
    std::string words;   // "sem papel"; the keyword itself when it has no words here
    std::string advice;  // "Ponha papel na impressora."; empty: nothing to do
};

// One of the printer's state reasons ("media-empty-error", "toner-low-warning",
// "offline-report": the same words with or without the suffix); nothing for "none".
std::optional<ReasonWords> reason_words(std::string_view keyword);

// What to do about a cause print_watch gives.
std::string_view advice(print_watch::Cause cause);

// "sistema de impressão": whether the printing system answered, and with how many queues.
Check printing_system_check(bool answers, std::size_t queues);

// "fila <name>": a problem when print_watch would give a receipt sent there a cause, or
// the oldest job waiting there (`oldest_waiting` old, being sent while the queue is
// printing) one; its state, the jobs waiting and the printer's reasons in the details.
Check queue_check(std::string_view name, const print_watch::Queue& queue, std::size_t jobs_waiting,
                  std::chrono::seconds oldest_waiting = std::chrono::seconds{0});

struct Receipt {
    LocalTime sent;
    std::string printer;
    print_watch::Verdict verdict;  // its last
};

inline constexpr std::size_t receipts_shown = 20;

// "cupons desta sessão": the last receipts_shown receipts (given oldest first), one
// detail line each with its time, printer and fate; a problem when one of them has a
// cause and did not print.
Check receipts_check(const std::vector<Receipt>& receipts);

// The test receipt a queue's button prints: ESC/POS's reset, the program's name, the
// moment and the queue's name in plain ASCII (what any receipt printer prints; another
// character is one "?"), a few blank lines, then the paper cut.
std::string test_receipt(std::string_view program, const LocalTime& made, std::string_view queue);

}  // namespace qv::diagnostics
