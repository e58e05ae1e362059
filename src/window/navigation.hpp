#pragma once

#include "shell/shell.hpp"

namespace qv::window {

// Internal and service addresses stay in the window. Other web sites load in frames,
// and go to the system's browser when the page itself would go there; service links
// marked abrir_fora=1, mail and other applications go there when the user asked for
// them. New windows are web addresses the user asked for, opened by the browser.
shell::NavigationVerdict navigation_decision(const shell::Navigation& navigation);

// Files are accepted from the service, this machine and the program's own pages.
bool accepts_download(const Url& url);

// The rules that keep the top-level document on the service before any request.
std::string top_level_block_rules();

}  // namespace qv::window
