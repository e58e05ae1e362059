#pragma once
// The seam of the Diagnóstico window: what the wiring adds to it. The shell checks the
// program, its data folders and its log itself; a source the wiring registers on the
// App (printing, the network, updates) adds its section's lines. Nothing of GTK here.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic_report.hpp"

namespace qv::shell {

// A button beside a line ("Imprimir cupom de teste").
struct DiagnosisAction {
    std::string label;
    // What a screen reader says of it: the label and what it acts on.
    std::string accessible_name;
    // Runs on the user-interface thread when pressed; `told` takes, once, what came of
    // it in words for the user (at once or later).
    std::function<void(std::function<void(std::string)> told)> run;
};

// Where a source's job puts what it finds, a line at a time, from its own worker thread.
// Once the window's time is up, or it has closed, what comes is dropped.
class DiagnosisLines {
public:
    virtual ~DiagnosisLines() = default;
    // The line named `slot`: the source's pending line of that name, or a new one after
    // the source's other lines.
    virtual void settle(const std::string& slot, diagnostics::Check check,
                        std::vector<DiagnosisAction> actions = {}) = 0;
    // Takes a pending line away (a step that was never reached).
    virtual void drop(const std::string& slot) = 0;
};

// What a source does each time the window opens.
struct DiagnosisJob {
    // Shown at once, as waiting, in this order: (slot, check with its name and subject).
    std::vector<std::pair<std::string, diagnostics::Check>> pending;
    // Runs on a worker thread of its own; may block (the window does not wait past its
    // time limit). Every pending line should be settled or dropped.
    std::function<void(DiagnosisLines& lines)> run;
};

// Called on the user-interface thread as the window opens, to take what the program
// holds there (the receipts of this run) before the job leaves for its thread.
using DiagnosisSource = std::function<DiagnosisJob()>;

}  // namespace qv::shell
