#pragma once
// The program's five native commands, as pages call them through the bridge.

#include "shell/shell.hpp"

namespace qv::commands {

// Answers the commands of core/command_names.hpp (names compared byte for byte);
// false for any other name. Printed receipts are followed until they are out.
shell::Dispatch dispatcher();

}  // namespace qv::commands
