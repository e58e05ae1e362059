// The Rede section: the route and each step toward the panel's address, as lines that
// settle one by one.
#include <array>

#include "commands/network/panel_probe.hpp"
#include "config/build_config.hpp"
#include "shell/platform.hpp"

namespace qv::network {
namespace {

using diagnostics::Step;

// A step that does not answer is said within the window's own time.
constexpr std::chrono::milliseconds step_limit{5000};

constexpr std::array<std::pair<Step, const char*>, 5> slots = {{{Step::route, "rota"},
                                                                {Step::name, "nome"},
                                                                {Step::connection, "conexao"},
                                                                {Step::tls, "certificado"},
                                                                {Step::answer, "resposta"}}};

const char* slot_of(Step step) {
    for (const auto& [s, slot] : slots) {
        if (s == step) return slot;
    }
    return "rota";
}

}  // namespace

shell::DiagnosisSource network_diagnosis() {
    return [] {
        const std::string panel = config::service_settings().panel_url();
        const std::string host(config::service_settings().service_host);
        // The system's word on the network is asked here, where its monitor lives.
        const bool online = platform::network_available();
        shell::DiagnosisJob job;
        for (const auto& [step, slot] : slots) {
            diagnostics::NetworkStep waiting{step};
            waiting.host = host;
            diagnostics::Check check = diagnostics::network_check(waiting);
            job.pending.emplace_back(slot, diagnostics::Check{check.section, check.name, check.subject});
        }
        job.run = [panel, online](shell::DiagnosisLines& lines) {
            const auto probe = probe_panel(panel, step_limit, online, [&lines](const diagnostics::Probe& route) {
                lines.settle("rota", diagnostics::network_check(diagnostics::network_steps(route).front()));
            });
            const auto steps = diagnostics::network_steps(probe);
            for (const auto& step : steps) lines.settle(slot_of(step.step), diagnostics::network_check(step));
            // The steps after the one that failed were never tried.
            for (std::size_t k = steps.size(); k < slots.size(); ++k) lines.drop(slots[k].second);
        };
        return job;
    };
}

}  // namespace qv::network
