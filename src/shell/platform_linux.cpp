// Linux: xdg-open is the system opener, data lives under the XDG data directory.
#include <glib.h>

#include "shell/platform.hpp"
#include "shell/process.hpp"

namespace qv::platform {

void open_url_and_wait(std::string_view url) {
    auto child = shell::spawn({"xdg-open", std::string(url)}, {shell::Stream::null, shell::Stream::null, shell::Stream::null});
    if (child) (void)child.value().wait();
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
    if (!base || !*base) return Error{"a pasta de dados do usuario nao foi encontrada"};
    return std::filesystem::path(base) / std::string(identifier);
}

std::filesystem::path printer_queue_folder(const std::filesystem::path& home) {
    // Queue applications are a macOS idea; the same place is searched here so that
    // both builds follow one rule.
    return home / "Library/Printers";
}

}  // namespace qv::platform
