#pragma once
// The program's five native commands, as pages call them through the bridge, and what
// the Diagnóstico window learns of them.

#include <memory>

#include "shell/shell.hpp"

namespace qv::commands {

// The commands of one run of the program: the receipts followed and the last installer
// fetched belong to the run, and the dispatch and the diagnosis share them.
class Commands {
public:
    Commands();

    // Answers the commands of core/command_names.hpp (names compared byte for byte);
    // false for any other name. Printed receipts are followed until they are out.
    [[nodiscard]] shell::Dispatch dispatcher() const;

    // Adds the Rede, Impressão and Atualização lines to the app's Diagnóstico window.
    void offer_diagnosis(shell::App& app) const;

    struct Run;  // what the run keeps (dispatch.cpp)

private:
    std::shared_ptr<Run> run_;
};

}  // namespace qv::commands
