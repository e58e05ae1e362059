#include "shell/window_icon.hpp"

#include <string>

#include "config/build_config.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {
namespace {

struct PendingIcon {
    GObjectPtr<GtkWindow> window;  // a reference: harmless if the window is closed meanwhile
    std::string icon_name;
    gulong handler = 0;
};

// The sizes the binary carries that suit a window icon, exactly as drawn.
constexpr const char* window_icon_sizes[] = {"32x32", "128x128"};

gboolean set_icon(gpointer data) {
    const auto* pending = static_cast<const PendingIcon*>(data);
    // Windows made later (the About panel) find it through the icon theme.
    gtk_window_set_default_icon_name(pending->icon_name.c_str());
    // This one takes the pictures straight from the binary: through the icon theme
    // GTK would first scan every installed theme (60 M instructions here).
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(pending->window.get()));
    if (!surface || !GDK_IS_TOPLEVEL(surface)) return G_SOURCE_REMOVE;
    GList* textures = nullptr;
    for (const char* size : window_icon_sizes) {
        const std::string path =
            std::string(config::icon_resource_path()) + "/" + size + "/apps/" + pending->icon_name + ".png";
        GBytesPtr png(g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
        if (!png) continue;
        if (GdkTexture* texture = gdk_texture_new_from_bytes(png.get(), nullptr))
            textures = g_list_append(textures, texture);
    }
    if (textures) gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), textures);
    g_list_free_full(textures, g_object_unref);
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
    UnrefPtr<char*, g_strfreev> paths(gtk_icon_theme_get_resource_path(theme));
    for (char** p = paths.get(); p && *p; ++p) {
        if (g_str_equal(*p, config::icon_resource_path())) return;
    }
    gtk_icon_theme_add_resource_path(theme, config::icon_resource_path());
}

void set_icon_after_first_load(GtkWindow* window, WebKitWebView* view, std::string icon_name) {
    auto* pending = new PendingIcon{GObjectPtr<GtkWindow>::share(window), std::move(icon_name), 0};
    pending->handler = g_signal_connect_data(
        view, "load-changed", G_CALLBACK(on_load_changed), pending,
        [](gpointer p, GClosure*) { delete static_cast<PendingIcon*>(p); }, GConnectFlags(0));
}

}  // namespace qv::shell
