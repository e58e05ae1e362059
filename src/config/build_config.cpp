#include "config/build_config.hpp"

#include <cstddef>

#include "config/build_settings.hpp"
#include "core/command_names.hpp"
#include "core/load_failure.hpp"

namespace qv::embedded {
extern const unsigned char back_button_js[];
extern const std::size_t back_button_js_size;
extern const unsigned char update_watcher_js[];
extern const std::size_t update_watcher_js_size;
extern const unsigned char link_opener_js[];
extern const std::size_t link_opener_js_size;
extern const unsigned char bridge_page_js[];
extern const std::size_t bridge_page_js_size;
extern const unsigned char bridge_relay_js[];
extern const std::size_t bridge_relay_js_size;
extern const unsigned char request_source_js[];
extern const std::size_t request_source_js_size;
extern const unsigned char notifications_js[];
extern const std::size_t notifications_js_size;
extern const unsigned char focus_js[];
extern const std::size_t focus_js_size;
extern const unsigned char window_icon_rgba[];
extern const std::size_t window_icon_rgba_size;
extern const unsigned char splash_html_br[];
extern const std::size_t splash_html_br_size;
extern const unsigned char failure_html_br[];
extern const std::size_t failure_html_br_size;
extern const unsigned char icon_png_br[];
extern const std::size_t icon_png_br_size;
}  // namespace qv::embedded

namespace qv::config {
namespace {

std::string_view embedded_text(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

std::string join(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

BuildConfig make_build_config() {
    const ServiceSettings& service = service_settings();
    BuildConfig c;
    c.product_name = generated::product_name;
    c.version = generated::version;
    c.identifier = generated::identifier;
    c.package_name = generated::package_name;
    c.description = generated::description;
    c.authors = generated::authors;
    c.global_bridge = true;
    c.component_settings = join(R"({"deep-link":{"desktop":{"schemes":[")", deep_link_scheme(), R"("]}}})");

    std::vector<std::string> program;
    for (const auto& [command, name] : command_table) program.emplace_back(name);
    permissions::GrantSet everywhere;
    everywhere.window = main_window_label;
    everywhere.embedded = true;
    everywhere.remote_patterns = {join("https://", service.service_host, "/*"),
                                  join("https://www.", service.service_host, "/*")};
    everywhere.commands = program;

    permissions::GrantSet embedded_only;
    embedded_only.window = main_window_label;
    embedded_only.embedded = true;
    embedded_only.commands = program;
    embedded_only.commands.insert(embedded_only.commands.end(),
                                  {deep_link_query_command, opener_open_url_command, opener_reveal_command});
    embedded_only.address_scopes = {{opener_open_url_command, {"mailto:*", "tel:*", "http://*", "https://*"}}};
    c.permissions.sets = {everywhere, embedded_only};

    // The splash page first: it answers every path that is not in the table.
    c.assets = {{"/index.html", {embedded::splash_html_br, embedded::splash_html_br_size}, "text/html"},
                {load_failure::page_path, {embedded::failure_html_br, embedded::failure_html_br_size}, "text/html"},
                {"/icone.png", {embedded::icon_png_br, embedded::icon_png_br_size}, "image/png"}};
    c.default_window_icon = {embedded::window_icon_rgba, embedded::window_icon_rgba_size};
    return c;
}

}  // namespace

std::string ServiceSettings::panel_url() const { return generated::panel_url; }
std::string ServiceSettings::version_document_url() const { return generated::version_document_url; }
std::string ServiceSettings::downloads_page_url() const { return generated::downloads_page_url; }

const ServiceSettings& service_settings() {
    static const ServiceSettings settings{generated::service_host, generated::panel_path,
                                          generated::version_document_path, generated::downloads_page_path,
                                          generated::update_public_key};
    return settings;
}

const BuildConfig& build_config() {
    static const BuildConfig config = make_build_config();
    return config;
}

std::string_view version() { return generated::version; }
std::string_view app_token() { return generated::app_token; }
std::string_view deep_link_scheme() { return generated::deep_link_scheme; }
const char* icon_resource_path() { return generated::icon_resource_path; }

std::string_view script_back_button() { return embedded_text(embedded::back_button_js, embedded::back_button_js_size); }
std::string_view script_update_watcher() {
    return embedded_text(embedded::update_watcher_js, embedded::update_watcher_js_size);
}
std::string_view script_link_opener() { return embedded_text(embedded::link_opener_js, embedded::link_opener_js_size); }
std::string_view script_bridge_page() { return embedded_text(embedded::bridge_page_js, embedded::bridge_page_js_size); }
std::string_view script_bridge_relay() {
    return embedded_text(embedded::bridge_relay_js, embedded::bridge_relay_js_size);
}
std::string_view script_request_source() {
    return embedded_text(embedded::request_source_js, embedded::request_source_js_size);
}
std::string_view script_notifications() {
    return embedded_text(embedded::notifications_js, embedded::notifications_js_size);
}
std::string_view script_focus() { return embedded_text(embedded::focus_js, embedded::focus_js_size); }

}  // namespace qv::config
