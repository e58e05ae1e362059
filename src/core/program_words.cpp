/*
 * Turns a filled-in ProgramFacts into the checks of the Programa section, in a fixed order and all
 * in state ok, since they inform and do not judge.
 */
#include "core/program_words.hpp"

#include "core/redaction.hpp"

namespace qv::diagnostics {
namespace {

constexpr std::string_view dot = " \u00B7 ";

// An empty summary becomes "não identificado", so callers pass unknown facts on as they are.
Check fact(std::string name, std::string summary) {
    Check check{Section::programa, std::move(name)};
    check.state = State::ok;
    check.summary = summary.empty() ? "não identificado" : std::move(summary);
    return check;
}

}  // namespace

std::vector<Check> program_checks(const ProgramFacts& f) {
    std::vector<Check> checks;
    checks.push_back(fact("versão", f.version));
    checks.push_back(
        fact("configuração", "serviço " + f.service_host + std::string(dot) +
                                 (f.update_key ? "chave de atualização embutida" : "sem chave de atualização") +
                                 std::string(dot) + "token " + shown_token(f.app_token)));
    checks.push_back(fact("GTK", f.gtk));
    checks.push_back(fact("WebKitGTK", f.webkit));
    checks.push_back(
        fact("desenho", f.software_rendering ? "por software (sem placa de vídeo)" : "pela placa de vídeo (GL)"));
    std::string system = f.system;
    // The dot goes in only between two known parts; when both are empty, so is `system`, and
    // fact() words it.
    if (!f.display.empty()) system += (system.empty() ? "" : std::string(dot)) + f.display;
    checks.push_back(fact("sistema", system));
    return checks;
}

}  // namespace qv::diagnostics
