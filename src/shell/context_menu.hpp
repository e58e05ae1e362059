#pragma once
// The page's context menu, cut to what fits the program: editing, spelling suggestions,
// copying a link's address or an image, back, forward and reload, all in Portuguese.
// Entries that would open, save or inspect what the page points at are not there: the
// window decides where addresses go, and files are saved only when a page asks.

#include <webkit/webkit.h>

namespace qv::shell {

// Rewrites the menu the engine is about to show.
void fit_context_menu(WebKitContextMenu* menu);

}  // namespace qv::shell
