#pragma once
// The program's five native commands, as pages call them through the bridge.

#include "shell/shell.hpp"

namespace qv::commands {

// Answers the commands of core/command_names.hpp (names compared byte for byte);
// false for any other name.
bool dispatch(shell::App& app, shell::Call& call);

}  // namespace qv::commands
