#include "instance/instance.hpp"

#include <optional>

#include "config/build_config.hpp"
#include "core/deep_link_rule.hpp"
#include "shell/components.hpp"

namespace qv::instance {
namespace {

// Nothing when the build's panel address does not parse: there is then no page on
// the service that a link could safely lead to.
std::optional<Url> target_of(const Url& link) {
    const auto& service = config::service_settings();
    const auto panel = Url::parse(service.panel_url());
    if (!panel) return std::nullopt;
    return deep_link::target(link, service.service_host, *panel);
}

}  // namespace

void on_second_start(shell::App& app, const std::vector<std::string>&, const std::string&) {
    if (shell::Window* w = app.window(config::main_window_label)) w->focus();
}

void on_deep_links(shell::App& app, const std::vector<Url>& links) {
    for (const auto& link : links) {
        shell::Window* w = app.window(config::main_window_label);
        if (!w) continue;
        if (const auto target = target_of(link)) w->navigate(*target);
        w->focus();
    }
}

void serve_start_up_link(shell::App& app) {
    shell::DeepLinks* links = shell::deep_links(app);
    if (!links) return;
    links->on_open(on_deep_links);
    auto current = links->current();
    if (!current || current.value().empty()) return;
    shell::Window* w = app.window(config::main_window_label);
    if (!w) return;
    if (const auto target = target_of(current.value().front())) w->navigate(*target);
}

}  // namespace qv::instance
