#include "commands/printing/printing_diagnosis.hpp"

#include "commands/printing/job_status.hpp"
#include "commands/printing/printing.hpp"
#include "config/build_config.hpp"
#include "core/printer_words.hpp"
#include "shell/blocking_job.hpp"
#include "shell/local_clock.hpp"

namespace qv::printing {
namespace {

using diagnostics::Check;
using diagnostics::Section;

constexpr char system_slot[] = "sistema";
constexpr char receipts_slot[] = "cupons";

// Prints the test receipt through lp as a page's receipt goes, then follows it: a
// notice in the main window says what becomes of it, as for any receipt.
shell::DiagnosisAction test_receipt_action(const std::string& queue,
                                           std::function<std::shared_ptr<ReceiptFollower>()> follower) {
    return {"Imprimir cupom de teste", "Imprimir cupom de teste em " + queue,
            [queue, follower = std::move(follower)](std::function<void(std::string)> told) {
                const std::string bytes =
                    diagnostics::test_receipt(config::build_config().product_name, shell::local_now(), queue);
                shell::run_blocking<Sent>(
                    [queue, bytes] { return print_raw(queue, bytes, std::string("Cupom de teste")); },
                    [queue, follower, told = std::move(told)](Result<Sent> sent) {
                        if (!sent) return told("O cupom de teste não foi para a fila " + queue + ": " + sent.error());
                        told("Cupom de teste enviado para a fila " + queue + ".");
                        if (auto f = follower()) f->follow(queue, sent.value().job, config::main_window_label, {});
                    });
            }};
}

}  // namespace

shell::DiagnosisSource printing_diagnosis(std::function<std::shared_ptr<ReceiptFollower>()> follower) {
    return [follower = std::move(follower)] {
        // The receipts are the user-interface thread's: taken here, told on the worker.
        std::vector<diagnostics::Receipt> receipts;
        if (auto f = follower()) receipts = f->receipts();
        shell::DiagnosisJob job;
        job.pending.emplace_back(system_slot, Check{Section::impressao, "sistema de impressão"});
        job.pending.emplace_back(receipts_slot, Check{Section::impressao, "cupons desta sessão"});
        job.run = [follower, receipts = std::move(receipts)](shell::DiagnosisLines& lines) {
            // Known already: told even when the printing system then keeps the job waiting.
            lines.settle(receipts_slot, diagnostics::receipts_check(receipts));
            const auto queues = all_queues();
            lines.settle(system_slot,
                         diagnostics::printing_system_check(queues.has_value(), queues ? queues->size() : 0));
            if (queues) {
                for (const auto& q : *queues) {
                    lines.settle("fila\n" + q.name,
                                 diagnostics::queue_check(q.name, q.queue, q.jobs_waiting, q.oldest_waiting),
                                 {test_receipt_action(q.name, follower)});
                }
            }
        };
        return job;
    };
}

}  // namespace qv::printing
