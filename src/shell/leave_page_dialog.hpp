#pragma once
// The question a page asks before it is left (its "beforeunload"): closing the window,
// quitting, or going to another page.

#include <gtk/gtk.h>

#include <functional>

namespace qv::shell {

// Asks the user over `parent`; `answer` gets true for "Sair" and false for "Ficar" (or
// the dialog closed), exactly once.
void ask_to_leave_page(GtkWindow* parent, std::function<void(bool leave)> answer);

}  // namespace qv::shell
