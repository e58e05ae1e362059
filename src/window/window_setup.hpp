#pragma once

#include "shell/shell.hpp"

namespace qv::window {

// Creates the main window on the panel and serves the link the program was started with.
Status setup_main_window(shell::App& app);

// The product name, a blank and the version.
std::string window_title();
// Browser identification, program identification with the app token, "v" + version.
std::string user_agent();

}  // namespace qv::window
