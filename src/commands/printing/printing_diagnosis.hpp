#pragma once
// The Diagnóstico window's Impressão section: whether the printing system answers, each
// queue with its state, the jobs waiting and a test receipt of its own, and this run's
// receipts.

#include <functional>
#include <memory>

#include "commands/printing/receipt_follower.hpp"
#include "shell/diagnosis.hpp"

namespace qv::printing {

// `follower` gives the run's receipt follower (made when first wanted), which keeps
// the receipts and follows the test receipts like any other.
shell::DiagnosisSource printing_diagnosis(std::function<std::shared_ptr<ReceiptFollower>()> follower);

}  // namespace qv::printing
