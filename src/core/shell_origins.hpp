#pragma once
// The origins the shell serves itself. Pages on them are the program's own.

#include <string_view>

namespace qv {

// The embedded assets are served as asset_scheme://asset_host/<path>.
inline constexpr char asset_scheme[] = "quorvane-app";
inline constexpr char asset_host[] = "localhost";

// The shell offers no origin for local files and serves nothing over http(s) under a
// host name of its own.

}  // namespace qv
