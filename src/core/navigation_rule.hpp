#pragma once
// Which addresses the main window may show.

#include <string_view>

#include "core/url.hpp"

namespace qv::navigation {

// True for the schemes that never leave the window (data, blob, file, about and the
// shell's own), for http(s) on internal hosts, and for service-host addresses without
// the abrir_fora=1 marker in their query. False means: open it outside the window.
bool stays_in_window(const Url& url, std::string_view service_host);

}  // namespace qv::navigation
