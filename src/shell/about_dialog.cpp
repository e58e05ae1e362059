// The About dialog.
#include "shell/about_dialog.hpp"

#include "shell/window_icon.hpp"

namespace qv::shell {
namespace {

// Where a screen reader user looks for it: what this build's toolkit lets reach the
// screen reader.
std::string screen_reader_note() {
#if GTK_CHECK_VERSION(4, 10, 0)
    return "Leitores de tela: a janela, os avisos e o conteúdo do painel chegam ao leitor de tela.";
#else
    return "Leitores de tela: com o GTK " + std::to_string(gtk_get_major_version()) + "." +
           std::to_string(gtk_get_minor_version()) +
           " deste sistema, a janela, o menu, a busca e os avisos chegam ao leitor de tela, mas o conteúdo do "
           "painel não. Ele chega com o GTK 4.10 ou mais novo (Debian 13, Ubuntu 23.04, Fedora 38 e seguintes).";
#endif
}

}  // namespace

void show_about(GtkWindow* parent, const config::BuildConfig& config) {
    // One at a time: asked again, the open one comes forward.
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* open = nullptr;
    for (GList* w = windows; w; w = w->next) {
        if (GTK_IS_ABOUT_DIALOG(w->data) && gtk_window_get_transient_for(GTK_WINDOW(w->data)) == parent)
            open = GTK_WINDOW(w->data);
    }
    g_list_free(windows);
    if (open) return gtk_window_present(open);
    add_program_icons();
    const std::string name(config.product_name), version(config.version);
    const std::string comments = std::string(config.description) + "\n\n" + screen_reader_note();
    const std::string title = "Sobre o " + name, icon(config.identifier);
    // A dialog for a screen reader (the role is given at construction only), described
    // by what it says. The icon theme holds the program's icon in several sizes
    // (window_icon.hpp). The title goes last: setting the program name rewrites it.
    auto* about = GTK_WINDOW(g_object_new(GTK_TYPE_ABOUT_DIALOG, "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG,
                                          "program-name", name.c_str(), "version", version.c_str(), "comments",
                                          comments.c_str(), "logo-icon-name", icon.c_str(), "modal", TRUE,
                                          "destroy-with-parent", TRUE, "transient-for", parent, nullptr));
    gtk_window_set_title(about, title.c_str());
    const std::string description = name + " " + version + ". " + comments;
    gtk_accessible_update_property(GTK_ACCESSIBLE(about), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, description.c_str(), -1);
    gtk_window_present(about);
}

}  // namespace qv::shell
