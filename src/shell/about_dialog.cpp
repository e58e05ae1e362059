// The About dialog.
#include "shell/about_dialog.hpp"

#include "shell/window_icon.hpp"

namespace qv::shell {

void show_about(GtkWindow* parent, const config::BuildConfig& config) {
    add_program_icons();
    const std::string name(config.product_name), version(config.version), description(config.description);
    const std::string title = "Sobre o " + name, icon(config.identifier);
    // The icon theme holds the program's icon in several sizes (window_icon.hpp).
    // The title goes last: setting the program name rewrites it.
    gtk_show_about_dialog(parent, "program-name", name.c_str(), "version", version.c_str(), "comments",
                          description.c_str(), "logo-icon-name", icon.c_str(), "title", title.c_str(), nullptr);
}

}  // namespace qv::shell
