#pragma once
// The engine's context for the program's pages, one per run: the memory its page and
// network processes may hold before they give some back, and spelling in Portuguese.

#include <webkit/webkit.h>

#include "shell/gobject_ptr.hpp"

namespace qv::shell {

// Made before the first network session: the network process's memory setting is
// read when a session starts.
GObjectPtr<WebKitWebContext> make_web_context();

}  // namespace qv::shell
