// The window's size, maximized state and zoom, kept for the next run.
#include "shell/web_window.hpp"

#include "shell/platform.hpp"
#include "shell/window_state_file.hpp"

namespace qv::shell {
namespace {

// How long the window's state must stay put before it is written: a resize is many
// small changes.
constexpr std::chrono::milliseconds save_state_after{800};

constexpr const char* state_file_name = "janela.ini";

}  // namespace

void WebWindow::restore_state() {
    normal_size_ = {static_cast<int>(options_.width), static_cast<int>(options_.height)};
    if (!options_.keeps_state) return;
    auto folder = platform::user_state_dir(app_.config().identifier);
    if (!folder) return;
    state_file_ = folder.value() / state_file_name;

    window_state::Limits limits;
    limits.preferred = normal_size_;
    limits.minimum = {static_cast<int>(options_.min_width), static_cast<int>(options_.min_height)};
    // The screen the window opens on; the header bar takes its share of it.
    GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default());
    if (auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0))) {
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        g_object_unref(monitor);
        constexpr int header_allowance = 48;
        limits.room = window_state::Size{area.width, area.height - header_allowance};
    }
    const auto state = window_state::restore(read_window_state(*state_file_, options_.label), limits);
    normal_size_ = state.size;
    options_.width = state.size.width;
    options_.height = state.size.height;
    webkit_web_view_set_zoom_level(view_, state.zoom);
    if (state.maximized) {
        gtk_window_maximize(window_);
        opened_maximized_ = true;
    }

    // Any change of size is the surface's (maximizing is the window's, on_maximized_changed).
    connect<&WebWindow::on_realized>(window_, "realize", self_.weak());
}

void WebWindow::on_realized() {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
    for (const char* property : {"notify::width", "notify::height"})
        connect<&WebWindow::save_state_soon>(surface, property, self_.weak());
}

void WebWindow::save_state_soon() {
    if (!state_file_ || !window_) return;
    if (save_timer_) g_source_remove(save_timer_);
    save_timer_ = start_timer(save_state_after, [self = self_.weak()] {
        if (WebWindow* w = self.get()) {
            w->save_timer_ = 0;
            w->save_state();
        }
    });
}

void WebWindow::save_state() {
    if (!state_file_ || !window_ || !view_) return;
    if (save_timer_) g_source_remove(std::exchange(save_timer_, 0));
    window_state::State state;
    state.maximized = gtk_window_is_maximized(window_);
    const int width = gtk_widget_get_width(GTK_WIDGET(view_)), height = gtk_widget_get_height(GTK_WIDGET(view_));
    // Maximized, the window's own size is the one it goes back to.
    if (!state.maximized && width > 0 && height > 0) normal_size_ = {width, height};
    state.size = normal_size_;
    state.zoom = webkit_web_view_get_zoom_level(view_);
    // A state that cannot be kept costs the next run its size, nothing more.
    (void)write_window_state(*state_file_, options_.label, state);
}

}  // namespace qv::shell
