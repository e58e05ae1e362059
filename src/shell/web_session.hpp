#pragma once
// The program's network session: web data under its data directory, the HTTP cache
// under the user's cache directory, and cookies kept for the next start.

#include <webkit/webkit.h>

#include <filesystem>
#include <string_view>

#include "core/result.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {

// Cookies with an expiry are stored in a SQLite file that only the user can read
// (they are logins); session cookies end with the program. The HTTP cache folder is the
// user's alone too. Without a data directory
// the engine's default session (memory only) serves.
GObjectPtr<WebKitNetworkSession> make_network_session(std::string_view identifier,
                                                      const Result<std::filesystem::path>& data_dir);

}  // namespace qv::shell
