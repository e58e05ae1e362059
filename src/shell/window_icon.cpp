#include "shell/window_icon.hpp"

#include "shell/gobject_ptr.hpp"

namespace qv::shell {
namespace {

struct PendingIcon {
    GObjectPtr<GtkWindow> window;  // a reference: harmless if the window is closed meanwhile
    std::string icon_name;
    gulong handler = 0;
};

gboolean set_icon(gpointer data) {
    const auto* pending = static_cast<const PendingIcon*>(data);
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

void set_icon_after_first_load(GtkWindow* window, WebKitWebView* view, std::string icon_name) {
    auto* pending = new PendingIcon{GObjectPtr<GtkWindow>::share(window), std::move(icon_name), 0};
    pending->handler = g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), pending,
                                             [](gpointer p, GClosure*) { delete static_cast<PendingIcon*>(p); },
                                             GConnectFlags(0));
}

}  // namespace qv::shell
