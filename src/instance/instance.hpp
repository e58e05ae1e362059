#pragma once
// One running instance, and the deep links that reach it.

#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace qv::instance {

// A second start: bring the main window forward; its arguments change nothing else.
void on_second_start(shell::App& app, const std::vector<std::string>& args, const std::string& cwd);

// Each link navigates the main window to its target and focuses it.
void on_deep_links(shell::App& app, const std::vector<Url>& links);

// At the end of the window setup: listen for later links, then go to the first link
// the program was started with (without focusing).
void serve_start_up_link(shell::App& app);

}  // namespace qv::instance
