// Linux: xdg-open is the system opener, data lives under the XDG data directory.
#include <gio/gio.h>
#include <malloc.h>

#include <memory>

#include "shell/gobject_ptr.hpp"
#include "shell/platform.hpp"
#include "shell/process.hpp"

namespace qv::platform {

void open_url(std::string_view url) {
    auto child =
        shell::spawn({"xdg-open", std::string(url)}, {shell::Stream::null, shell::Stream::null, shell::Stream::null});
    if (child) child.value().detach();
}

Status start_opener(std::string_view target) {
    auto child = shell::spawn({"xdg-open", std::string(target)},
                              {shell::Stream::inherit, shell::Stream::inherit, shell::Stream::inherit});
    if (!child) return Error{child.error()};
    child.value().detach();
    return ok_status();
}

Result<std::filesystem::path> user_data_dir(std::string_view identifier) {
    const char* base = g_get_user_data_dir();
    // Unaccented like every answer to a page: baixar_atualizacao passes this text on.
    if (!base || !*base) return Error{"a pasta de dados do usuario nao foi encontrada"};
    return std::filesystem::path(base) / std::string(identifier);
}

Result<std::filesystem::path> user_state_dir(std::string_view identifier) {
    const char* base = g_get_user_state_dir();
    if (!base || !*base) return Error{"a pasta de estado do usuário não foi encontrada"};
    return std::filesystem::path(base) / std::string(identifier);
}

std::filesystem::path downloads_folder() {
    // The XDG user folder when the user has one (it may be translated, "Downloads"
    // or otherwise); without one, the usual name in the home folder.
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const char* home = g_get_home_dir();
    if (folder && *folder && (!home || std::filesystem::path(folder) != std::filesystem::path(home))) return folder;
    return std::filesystem::path(home ? home : "/") / "Downloads";
}

void reveal_file(const std::filesystem::path& file) {
    // File managers that speak org.freedesktop.FileManager1 select the file; without
    // one the folder is opened by the system opener.
    const std::string folder = file.parent_path().string();
    auto bus = shell::GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) {
        (void)start_opener(folder);
        return;
    }
    auto location = shell::GObjectPtr<GFile>::adopt(g_file_new_for_path(file.c_str()));
    shell::GCharPtr uri(g_file_get_uri(location.get()));
    const char* uris[] = {uri.get(), nullptr};
    g_dbus_connection_call(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::string> folder(static_cast<std::string*>(data));
            const shell::UnrefPtr<GVariant, g_variant_unref> reply(
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
            if (!reply) (void)start_opener(*folder);
        },
        new std::string(folder));
}

Result<std::vector<std::string>> proxies_for(const std::string& url) {
    // GLib's default resolver is the one the web view's network session asks: the
    // environment, GNOME's settings or libproxy (a PAC file), whichever the desktop has.
    shell::GErrorPtr error;
    GError* raw = nullptr;
    const shell::UnrefPtr<gchar*, g_strfreev> answers(
        g_proxy_resolver_lookup(g_proxy_resolver_get_default(), url.c_str(), nullptr, &raw));
    error.reset(raw);
    if (!answers) return Error{error ? error->message : "o resolvedor de proxy falhou"};
    std::vector<std::string> list;
    for (gchar** at = answers.get(); *at; ++at) list.emplace_back(*at);
    return list;
}

bool network_available() { return g_network_monitor_get_network_available(g_network_monitor_get_default()); }

std::filesystem::path printer_queue_folder(const std::filesystem::path& home) {
    // Queue applications are a macOS idea; the same place is searched here so that
    // both builds follow one rule.
    return home / "Library/Printers";
}

void release_free_memory() {
    // glibc keeps freed blocks for reuse and returns only the top of the main heap on
    // its own; this returns the free pages of every arena.
    (void)malloc_trim(0);
}

}  // namespace qv::platform
