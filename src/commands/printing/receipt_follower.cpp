#include "commands/printing/receipt_follower.hpp"

#include <utility>

#include "commands/printing/job_status.hpp"
#include "commands/printing/printing.hpp"
#include "core/event_words.hpp"
#include "shell/blocking_job.hpp"
#include "shell/local_clock.hpp"

namespace qv::printing {
namespace {

using Clock = std::chrono::steady_clock;

// Often enough that a stopped queue is said at once and a printed receipt soon after.
constexpr std::chrono::milliseconds look_every{1000};
// Long enough to read; the receipt is out.
constexpr std::chrono::seconds printed_notice_time{4};

struct Seen {
    std::optional<print_watch::Queue> queue;
    std::optional<print_watch::JobState> job;
};

std::string notice_key(const std::string& printer, const char* what) { return "impressao\n" + printer + "\n" + what; }

std::string notice_key(const std::string& printer, print_watch::Cause cause) {
    return notice_key(printer, std::to_string(static_cast<int>(cause)).c_str());
}

}  // namespace

struct ReceiptFollower::Receipt {
    std::uint64_t id = 0;
    std::string printer;
    std::optional<int> job;
    std::string window_label;
    shell::PageEvents events;
    Clock::time_point sent;
    std::optional<Clock::time_point> reaching_since;  // the printer being reached, without a break
    // What the page last heard; a receipt simply on its way is not news.
    std::optional<print_watch::Fate> told_fate = print_watch::Fate::na_fila;
    std::optional<print_watch::Cause> told_cause;
};

void ReceiptFollower::follow(const std::string& printer, std::optional<int> job, const std::string& window_label,
                             shell::PageEvents events) {
    auto receipt = std::make_shared<Receipt>();
    receipt->id = next_receipt_++;
    receipt->printer = printer;
    receipt->job = job;
    receipt->window_label = window_label;
    receipt->events = std::move(events);
    receipt->sent = Clock::now();
    record_.emplace_back(receipt->id, diagnostics::Receipt{shell::local_now(), printer, print_watch::Verdict{}});
    if (record_.size() > diagnostics::receipts_shown) record_.pop_front();
    look(receipt);
}

std::vector<diagnostics::Receipt> ReceiptFollower::receipts() const {
    std::vector<diagnostics::Receipt> kept;
    for (const auto& [id, receipt] : record_) kept.push_back(receipt);
    return kept;
}

void ReceiptFollower::look(const std::shared_ptr<Receipt>& receipt) {
    std::weak_ptr<ReceiptFollower> self = weak_from_this();
    shell::run_blocking<Seen>(
        [printer = receipt->printer, job = receipt->job]() -> Result<Seen> {
            Seen seen{queue_status(printer), std::nullopt};
            if (job) seen.job = job_status(*job);
            return seen;
        },
        [self, receipt](Result<Seen> seen) {
            auto follower = self.lock();
            if (!follower) return;
            // A look that failed inside knows nothing: the same as a silent printing system.
            if (!seen) return follower->seen(receipt, std::nullopt, std::nullopt);
            follower->seen(receipt, std::move(seen.value().queue), seen.value().job);
        });
}

void ReceiptFollower::seen(const std::shared_ptr<Receipt>& receipt, std::optional<print_watch::Queue> queue,
                           std::optional<print_watch::JobState> job) {
    const auto now = Clock::now();
    if (print_watch::being_reached(queue, job)) {
        if (!receipt->reaching_since) receipt->reaching_since = now;
    } else {
        receipt->reaching_since.reset();
    }
    print_watch::Observation observation;
    observation.queue = std::move(queue);
    observation.job = job;
    observation.since_sent = std::chrono::duration_cast<std::chrono::seconds>(now - receipt->sent);
    if (receipt->reaching_since)
        observation.unanswered_for = std::chrono::duration_cast<std::chrono::seconds>(now - *receipt->reaching_since);

    print_watch::Verdict verdict = print_watch::judge(observation);
    // Without the job's number its end cannot be seen; the queue is looked at once.
    if (!receipt->job) verdict.settled = true;

    show(*receipt, board_.update(receipt->id, receipt->printer, verdict));
    for (auto& [id, kept] : record_) {
        if (id == receipt->id) kept.verdict = verdict;
    }

    const bool news = verdict.fate && (verdict.fate != receipt->told_fate || verdict.cause != receipt->told_cause);
    // What the page hears, and the end of following, in the log too.
    if (news || verdict.settled)
        app_.record_event(
            event_words::receipt_kind,
            event_words::receipt_fate(receipt->printer, receipt->job, verdict.fate, verdict.cause, verdict.settled));
    if (news) {
        receipt->told_fate = verdict.fate;
        receipt->told_cause = verdict.cause;
        receipt->events.dispatch(
            print_event, {{"impressora", receipt->printer},
                          {"estado", print_watch::fate_name(*verdict.fate)},
                          {"motivo", verdict.cause ? nlohmann::json(print_watch::notice(receipt->printer, *verdict.cause))
                                                   : nlohmann::json(nullptr)}});
    }
    if (verdict.settled) return;
    std::weak_ptr<ReceiptFollower> self = weak_from_this();
    shell::run_after(look_every, [self, receipt] {
        if (auto follower = self.lock()) follower->look(receipt);
    });
}

void ReceiptFollower::show(const Receipt& receipt, const print_watch::NoticeStep& step) {
    shell::Window* window = app_.window(receipt.window_label);
    if (!window) return;
    switch (step.kind) {
        case print_watch::NoticeStep::Kind::none:
            return;
        case print_watch::NoticeStep::Kind::show: {
            std::vector<shell::NoticeAction> actions;
            std::weak_ptr<ReceiptFollower> self = weak_from_this();
            actions.push_back({"Abrir fila", [self, printer = step.printer, label = receipt.window_label] {
                                   auto follower = self.lock();
                                   if (!follower) return;
                                   if (auto opened = abrir_fila(printer); !opened) {
                                       if (shell::Window* w = follower->app_.window(label))
                                           w->show_notice(notice_key(printer, "fila"),
                                                          "Não consegui abrir a fila: " + opened.error(), {},
                                                          std::chrono::seconds{8});
                                   }
                               }});
            window->show_notice(notice_key(step.printer, step.cause), print_watch::notice(step.printer, step.cause),
                                std::move(actions), std::nullopt);
            return;
        }
        case print_watch::NoticeStep::Kind::hide:
            window->hide_notice(notice_key(step.printer, step.cause));
            return;
        case print_watch::NoticeStep::Kind::printed:
            window->show_notice(notice_key(step.printer, "impresso"), print_watch::printed_after_all, {},
                                printed_notice_time);
            return;
    }
}

}  // namespace qv::printing
