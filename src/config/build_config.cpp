#include "config/build_config.hpp"

#include <cstddef>

#include "config/build_settings.hpp"

namespace qv::embedded {
extern const unsigned char script_voltar[];
extern const std::size_t script_voltar_size;
extern const unsigned char script_vigia[];
extern const std::size_t script_vigia_size;
extern const unsigned char script_abridor[];
extern const std::size_t script_abridor_size;
extern const unsigned char script_ponte[];
extern const std::size_t script_ponte_size;
extern const unsigned char script_ponte_isolada[];
extern const std::size_t script_ponte_isolada_size;
extern const unsigned char window_icon_rgba[];
extern const std::size_t window_icon_rgba_size;
extern const unsigned char index_html_br[];
extern const std::size_t index_html_br_size;
extern const unsigned char falha_html_br[];
extern const std::size_t falha_html_br_size;
extern const unsigned char icone_png_br[];
extern const std::size_t icone_png_br_size;
}  // namespace qv::embedded

namespace qv::config {
namespace {

std::string_view text_of(const unsigned char* data, std::size_t size) {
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
    c.product_name = "Quorvane Administrador";
    c.version = generated::version;
    c.identifier = "com.quorvane.sistemas.administrador";
    c.package_name = "quorvane-admin";
    c.description = "Quorvane Administrador \u2014 o painel do administrador como programa de mesa";
    c.authors = "";
    c.global_bridge = true;
    c.component_settings = join(R"({"deep-link":{"desktop":{"schemes":[")", deep_link_scheme(), R"("]}}})");

    std::vector<std::string> program(std::begin(program_commands), std::end(program_commands));
    GrantSet everywhere;
    everywhere.window = "main";
    everywhere.embedded = true;
    everywhere.remote_patterns = {join("https://", service.service_host, "/*"),
                                  join("https://www.", service.service_host, "/*")};
    everywhere.commands = program;

    GrantSet embedded_only;
    embedded_only.window = "main";
    embedded_only.embedded = true;
    embedded_only.commands = program;
    embedded_only.commands.insert(embedded_only.commands.end(),
                                  {deep_link_query_command, opener_open_url_command, opener_reveal_command});
    embedded_only.address_scopes = {{opener_open_url_command, {"mailto:*", "tel:*", "http://*", "https://*"}}};
    c.permissions.sets = {everywhere, embedded_only};

    // The splash page first: it answers every path that is not in the table.
    c.assets = {{"/index.html", {embedded::index_html_br, embedded::index_html_br_size}, "text/html"},
                {"/falha.html", {embedded::falha_html_br, embedded::falha_html_br_size}, "text/html"},
                {"/icone.png", {embedded::icone_png_br, embedded::icone_png_br_size}, "image/png"}};
    c.default_window_icon = {embedded::window_icon_rgba, embedded::window_icon_rgba_size};
    return c;
}

}  // namespace

std::string ServiceSettings::panel_url() const { return join("https://", service_host, panel_path); }
std::string ServiceSettings::version_document_url() const {
    return join("https://", service_host, version_document_path);
}
std::string ServiceSettings::downloads_page_url() const {
    return join("https://", service_host, downloads_page_path);
}

const ServiceSettings& service_settings() {
    static const ServiceSettings settings{generated::service_host, "/app/administrador/",
                                          "/baixar/versao-admin.json", "/baixar/"};
    return settings;
}

const BuildConfig& build_config() {
    static const BuildConfig config = make_build_config();
    return config;
}

std::string_view version() { return generated::version; }
std::string_view app_token() { return generated::app_token; }
std::string_view deep_link_scheme() { return "quorvane-admin"; }

std::string_view script_back_button() { return text_of(embedded::script_voltar, embedded::script_voltar_size); }
std::string_view script_update_watcher() { return text_of(embedded::script_vigia, embedded::script_vigia_size); }
std::string_view script_link_opener() { return text_of(embedded::script_abridor, embedded::script_abridor_size); }
std::string_view script_bridge_page() { return text_of(embedded::script_ponte, embedded::script_ponte_size); }
std::string_view script_bridge_relay() {
    return text_of(embedded::script_ponte_isolada, embedded::script_ponte_isolada_size);
}

}  // namespace qv::config
