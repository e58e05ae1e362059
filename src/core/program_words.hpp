#pragma once
// The Programa section: which program this is, as built, and what it runs on.

#include <string>
#include <vector>

#include "core/diagnostic_report.hpp"

namespace qv::diagnostics {

struct ProgramFacts {
    std::string version{};
    std::string service_host{};
    bool update_key = false;  // a release key is built in
    std::string app_token{};  // shown only as its first characters
    std::string gtk{};        // "4.8.3", as the running library says
    std::string webkit{};
    bool software_rendering = false;  // drawing without a graphics processor
    std::string system{};             // the distribution's name; empty when unknown
    std::string display{};            // "X11", "Wayland"; empty when unknown
};

// One check a line: versão, configuração, GTK, WebKitGTK, desenho, sistema.
std::vector<Check> program_checks(const ProgramFacts& facts);

}  // namespace qv::diagnostics
