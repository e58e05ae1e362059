#pragma once
// The program's network session: web data under its data directory, the HTTP cache
// under the user's cache directory, and cookies kept for the next start.

#include <webkit/webkit.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {

struct NetworkSession {
    GObjectPtr<WebKitNetworkSession> session;
    // Why logins will not be kept for the next start, when they will not.
    std::optional<std::string> cookie_problem;
};

// Cookies with an expiry are stored in a SQLite file that only the user can read
// (they are logins); session cookies end with the program. The HTTP cache folder is the
// user's alone too. Without a data directory, or where the cookie file cannot be made
// the user's alone, cookies stay in memory and the session says why.
// Where the cache cannot be the user's alone, `context` caches nothing.
NetworkSession make_network_session(std::string_view identifier, const Result<std::filesystem::path>& data_dir,
                                    WebKitWebContext* context);

}  // namespace qv::shell
