#pragma once
// The way to the panel, tried as the web view goes: the desktop's proxy route for its
// address, then one request whose steps (name, connection, secure connection, answer)
// are timed and each given a time limit. Blocking.

#include <chrono>
#include <functional>
#include <string>

#include "core/network_words.hpp"
#include "shell/diagnosis.hpp"

namespace qv::network {

// Each step is given up after `step_limit`; `route_known` hears the route as soon as it
// is (the request's steps take longer). `network_available`: what the system says.
diagnostics::Probe probe_panel(const std::string& panel_url, std::chrono::milliseconds step_limit,
                               bool network_available,
                               const std::function<void(const diagnostics::Probe&)>& route_known);

// The Rede section: the route and the request's steps toward the panel's address.
shell::DiagnosisSource network_diagnosis();

}  // namespace qv::network
