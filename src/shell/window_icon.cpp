#include "shell/window_icon.hpp"

#include <string>

#include "config/build_config.hpp"
#include "shell/callbacks.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {
namespace {

// The sizes the binary carries that suit a window icon, exactly as drawn.
constexpr const char* window_icon_sizes[] = {"32x32", "128x128"};

void set_icon(GtkWindow* window, const std::string& icon_name) {
    // Windows made later (the About panel) find it through the icon theme.
    gtk_window_set_default_icon_name(icon_name.c_str());
    // This one takes the pictures straight from the binary: through the icon theme
    // GTK would first scan every installed theme (60 M instructions here).
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!surface || !GDK_IS_TOPLEVEL(surface)) return;
    GList* textures = nullptr;
    for (const char* size : window_icon_sizes) {
        const std::string path =
            std::string(config::icon_resource_path()) + "/" + size + "/apps/" + icon_name + ".png";
        GBytesPtr png(g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
        if (!png) continue;
        if (GdkTexture* texture = gdk_texture_new_from_bytes(png.get(), nullptr))
            textures = g_list_append(textures, texture);
    }
    if (textures) gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), textures);
    g_list_free_full(textures, g_object_unref);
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
    // Once only: the first finished load hands the icon to an idle task and ends the
    // connection, and with it what it holds (the window reference is harmless if the
    // window is closed meanwhile).
    auto handler = std::make_shared<gulong>(0);
    *handler = connect<void(WebKitLoadEvent)>(
        view, "load-changed",
        [view, handler, window = GObjectPtr<GtkWindow>::share(window), name = std::move(icon_name)](WebKitLoadEvent event) {
            if (event != WEBKIT_LOAD_FINISHED) return;
            run_when_idle([window, name] { set_icon(window.get(), name); }, G_PRIORITY_LOW);
            g_signal_handler_disconnect(view, *handler);
        });
}

}  // namespace qv::shell
