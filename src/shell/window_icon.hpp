#pragma once
// The window's icon, set once its first page has loaded rather than when the window
// is first shown, and taken from the binary's resources rather than through GTK's
// icon theme: finding it there loads the whole theme, work that neither the first
// paint nor the icon needs. The program's icons join the icon theme only for what
// asks the theme for them (the About panel's logo): with them in it, GTK's first
// look-up of any icon (the menu button's own) loads the whole theme.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

namespace qv::shell {

// Gives `window` the program's icon `icon_name` (and makes it the default of windows
// made later) when `view` has finished its first load, as soon as nothing more urgent
// is waiting.
void set_icon_after_first_load(GtkWindow* window, WebKitWebView* view, std::string icon_name);

// Puts the program's icons, carried in the binary, in the display's icon theme (once),
// also when the program is not installed.
void add_program_icons();

}  // namespace qv::shell
