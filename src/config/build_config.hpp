#pragma once
// The two build-time records: what the shell is built from (BuildConfig) and how the
// program reaches its web service (ServiceSettings). Both are constants.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/permissions.hpp"

namespace qv::config {

struct ServiceSettings {
    std::string_view service_host;
    std::string_view panel_path;             // "/app/administrador/"
    std::string_view version_document_path;  // "/baixar/versao-admin.json"
    std::string_view downloads_page_path;    // "/baixar/"
    // The base64 line of the minisign key that signs the installers; empty: unsigned.
    std::string_view update_public_key;

    // "https://" + service_host + the path, plain concatenations made by the build,
    // the same texts the page scripts are filled with.
    [[nodiscard]] std::string panel_url() const;
    [[nodiscard]] std::string version_document_url() const;
    [[nodiscard]] std::string downloads_page_url() const;
};

// The permission table is a rules value; the configuration only fills it in.
using PermissionTable = permissions::PermissionTable;

struct Asset {
    std::string_view path;                  // begins with "/"
    std::span<const unsigned char> brotli;  // one Brotli stream of the whole file
    std::string_view mime_type;
};

struct BuildConfig {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view package_name;
    std::string_view description;
    std::string_view authors;
    std::vector<std::string> window_declarations;  // none: the setup step makes the window
    bool global_bridge = true;
    std::optional<std::string> content_security_policy;
    // Component settings as JSON text, keyed by component name at the top level.
    std::string component_settings;
    PermissionTable permissions;
    std::vector<Asset> assets;
    std::span<const unsigned char> default_window_icon;  // 32 x 32 RGBA, rows top to bottom
    int default_window_icon_size = 32;
};

// The label of the program's one main window: its page commands are granted to it.
inline constexpr char main_window_label[] = "main";

// The components' page commands that the permission table names.
inline constexpr char deep_link_query_command[] = "deep-link:links_iniciais";
inline constexpr char opener_open_url_command[] = "abridor:abrir_url";
inline constexpr char opener_reveal_command[] = "abridor:mostrar_na_pasta";

const ServiceSettings& service_settings();
const BuildConfig& build_config();

// Texts compiled in from the same build settings.
std::string_view version();
std::string_view app_token();
std::string_view deep_link_scheme();
// Where the compiled-in icon theme resources live: "/" + identifier with "/" for "." + "/icons".
const char* icon_resource_path();

// The page scripts, filled in at build time.
std::string_view script_back_button();     // page marker and back button
std::string_view script_update_watcher();  // update watcher
std::string_view script_link_opener();     // the link-opener component's click script
std::string_view script_bridge_page();     // the bridge global in the page's world
std::string_view script_bridge_relay();    // the relay in the bridge's isolated world
std::string_view
script_request_source();  // who asked: the user's input, the links the top document followed, its frames
std::string_view script_notifications();  // notifications already granted answer "granted"
std::string_view script_focus();          // the keyboard's way out of the page and back in

}  // namespace qv::config
