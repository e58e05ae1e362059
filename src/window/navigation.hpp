#pragma once

#include "shell/shell.hpp"

namespace qv::window {

// Every navigation, new window, download and permission request of the window's
// pages, decided by who asked and where it leads (core/trust_rule.hpp) for this
// service.
trust::Answer decide(const trust::Request& request);

// The service's https pages ask as the service; the program's pages as the program.
trust::Source page_source(const Url& address);

// The rules that keep the top-level document on the service before any request.
std::string top_level_block_rules();

}  // namespace qv::window
