#pragma once
// The program's own small dialogs (the leave-page question, the login): a window over
// its parent that a screen reader knows as a dialog, and that Esc closes.

#include <gtk/gtk.h>

namespace qv::shell {

// A modal dialog window over `parent`, titled `title`, not yet shown. Esc closes it,
// as its window's close button does; what closing means is the dialog's to say.
GtkWindow* new_dialog_window(GtkWindow* parent, const char* title);

}  // namespace qv::shell
