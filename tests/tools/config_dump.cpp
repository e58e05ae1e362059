// Prints, as JSON, every value the build derives from its settings, the program's
// identity and command names, and the page texts that carry the service host, so a
// test can configure a build with other settings and check that all of them follow.
#include <iostream>

#include <nlohmann/json.hpp>

#include "config/build_config.hpp"
#include "core/command_names.hpp"

int main() {
    using namespace qv::config;
    const auto& s = service_settings();
    const auto& c = build_config();
    nlohmann::json patterns = nlohmann::json::array();
    for (const auto& set : c.permissions.sets)
        for (const auto& p : set.remote_patterns) patterns.push_back(p);
    nlohmann::json commands = nlohmann::json::array();
    for (const auto& [command, name] : qv::command_table) commands.push_back(name);
    nlohmann::json out = {
        {"service_host", s.service_host},
        {"panel_url", s.panel_url()},
        {"version_document_url", s.version_document_url()},
        {"downloads_page_url", s.downloads_page_url()},
        {"remote_patterns", patterns},
        {"version", version()},
        {"config_version", c.version},
        {"product_name", c.product_name},
        {"identifier", c.identifier},
        {"package_name", c.package_name},
        {"description", c.description},
        {"deep_link_scheme", deep_link_scheme()},
        {"icon_resource_path", icon_resource_path()},
        {"commands", commands},
        {"component_settings", nlohmann::json::parse(c.component_settings)},
        {"script_back_button", script_back_button()},
        {"script_update_watcher", script_update_watcher()},
    };
    std::cout << out.dump(2) << "\n";
}
