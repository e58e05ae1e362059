#pragma once
// Which addresses the main window may show, and what happens to the others.

#include <string>
#include <string_view>

#include "core/url.hpp"

namespace qv::navigation {

// True for the schemes that never leave the window (data, blob, file, about and the
// shell's own), for http(s) on internal hosts, and for service-host addresses without
// the abrir_fora=1 marker in their query. False means: open it outside the window.
bool stays_in_window(const Url& url, std::string_view service_host);

// The addresses that may become the top document at all, whoever asks: web addresses
// of the service (marked or not) and of this machine. The rules below stop every other
// top-level web load before its request.
bool loads_as_top_document(const Url& url, std::string_view service_host);

// Content rules (the engine's content-blocker JSON) that stop a top-level document load
// of any web address that does not load as the top document before a request is made;
// frames are left alone. The rules match the address's text,
// so they are written for the serialisation the URL parser gives, user name included.
std::string top_level_block_rules(std::string_view service_host);

}  // namespace qv::navigation
