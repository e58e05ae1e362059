#pragma once
// Follows each receipt the printing system has accepted until it has printed, will not
// come, or two minutes have passed; tells the window (a notice naming the printer and
// the reason) and the page that sent it (the qv-impressao event). Runs on the
// user-interface thread; the printing system is asked on worker threads.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/print_notices.hpp"
#include "core/print_watch.hpp"
#include "core/printer_words.hpp"
#include "shell/shell.hpp"

namespace qv::printing {

// The page's event, on the document that sent the receipt.
inline constexpr char print_event[] = "qv-impressao";

class ReceiptFollower : public std::enable_shared_from_this<ReceiptFollower> {
public:
    explicit ReceiptFollower(shell::App& app) : app_(app) {}

    // `job`: the printing system's number for the receipt; without it only the queue is
    // looked at, once (a stopped queue is still worth a word).
    void follow(const std::string& printer, std::optional<int> job, const std::string& window_label,
                shell::PageEvents events);

    // The run's last receipts, oldest first, each with what was last seen of it: what
    // the Diagnóstico window tells.
    [[nodiscard]] std::vector<diagnostics::Receipt> receipts() const;

private:
    struct Receipt;
    void look(const std::shared_ptr<Receipt>& receipt);
    void seen(const std::shared_ptr<Receipt>& receipt, std::optional<print_watch::Queue> queue,
              std::optional<print_watch::JobState> job);
    void show(const Receipt& receipt, const print_watch::NoticeStep& step);

    shell::App& app_;
    print_watch::NoticeBoard board_;
    std::uint64_t next_receipt_ = 1;
    std::deque<std::pair<std::uint64_t, diagnostics::Receipt>> record_;  // by receipt id
};

}  // namespace qv::printing
