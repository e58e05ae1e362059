#include "shell/window_icon.hpp"

#include <memory>

#include "shell/gobject_ptr.hpp"

namespace qv::shell {
namespace {

struct PendingIcon {
    GObjectPtr<GtkWindow> window;  // a reference: harmless if the window is closed meanwhile
    std::string icon_name;
    gulong handler = 0;
};

constexpr char icons_resource_path[] = "/com/quorvane/sistemas/administrador/icons";

struct StrvFree {
    void operator()(char** v) const { g_strfreev(v); }
};
using GStrvPtr = std::unique_ptr<char*, StrvFree>;

gboolean set_icon(gpointer data) {
    const auto* pending = static_cast<const PendingIcon*>(data);
    add_program_icons();
    gtk_window_set_default_icon_name(pending->icon_name.c_str());
    gtk_window_set_icon_name(pending->window.get(), pending->icon_name.c_str());
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* pending = static_cast<PendingIcon*>(data);
    // Once only: the idle callback takes the request over, and the handler goes.
    auto* later = new PendingIcon{pending->window, pending->icon_name, 0};
    g_idle_add_full(G_PRIORITY_LOW, set_icon, later, [](gpointer p) { delete static_cast<PendingIcon*>(p); });
    g_signal_handler_disconnect(view, pending->handler);  // frees `pending`
}

}  // namespace

void add_program_icons() {
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
    GStrvPtr paths(gtk_icon_theme_get_resource_path(theme));
    for (char** p = paths.get(); p && *p; ++p) {
        if (g_str_equal(*p, icons_resource_path)) return;
    }
    gtk_icon_theme_add_resource_path(theme, icons_resource_path);
}

void set_icon_after_first_load(GtkWindow* window, WebKitWebView* view, std::string icon_name) {
    auto* pending = new PendingIcon{GObjectPtr<GtkWindow>::share(window), std::move(icon_name), 0};
    pending->handler = g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), pending,
                                             [](gpointer p, GClosure*) { delete static_cast<PendingIcon*>(p); },
                                             GConnectFlags(0));
}

}  // namespace qv::shell
