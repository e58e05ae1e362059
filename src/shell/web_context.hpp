#pragma once
// The engine's context for the program's pages, one per run: the memory its page and
// network processes may hold before they give some back, and spelling in Portuguese.

#include <webkit/webkit.h>

#include "shell/gobject_ptr.hpp"

namespace qv::shell {

// Made before the first network session: the network process's memory setting is
// read when a session starts.
GObjectPtr<WebKitWebContext> make_web_context();

// Spelling in Brazilian Portuguese where the system has the dictionary; without it text
// fields are simply not checked. The dictionary costs the program's process about
// 40 MiB once loaded, so it is turned on when a page first has the caret in a text
// field, not at start.
void turn_spelling_on(WebKitWebContext* context);

}  // namespace qv::shell
