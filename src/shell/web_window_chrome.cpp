// The window's chrome: header bar and menu, the keys and actions ahead of any page,
// the page area's size, zoom and history moves.
#include "shell/web_window.hpp"

#include <algorithm>

#include "core/focus_cycle.hpp"
#include "core/zoom.hpp"

namespace qv::shell {
namespace {

// One of the window's actions (its keys and menu entries): `run` on the window, while
// it has its view (which goes a moment before the window does).
template <auto run>
void window_action(GSimpleAction*, GVariant*, gpointer window) {
    auto* w = static_cast<WebWindow*>(window);
    if (w->web_view()) run(*w);
}

}  // namespace

void WebWindow::build_chrome(GtkWidget* page) {
    const config::BuildConfig& config = app_.config();
    gtk_widget_insert_action_group(GTK_WIDGET(window_), "app", G_ACTION_GROUP(app_.gapp()));
    install_actions();

    // The standard application menu sits in the header bar.
    GtkWidget* header = gtk_header_bar_new();
    auto menu = GObjectPtr<GMenu>::adopt(g_menu_new());
    auto page_section = GObjectPtr<GMenu>::adopt(g_menu_new());
    g_menu_append(page_section.get(), "Recarregar", "win.recarregar");
    g_menu_append(page_section.get(), "Procurar\u2026", "win.procurar");
    g_menu_append(page_section.get(), "Diagnóstico", "app.diagnostico");
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(page_section.get()));
    auto app_section = GObjectPtr<GMenu>::adopt(g_menu_new());
    const std::string about_label = "Sobre o " + std::string(config.product_name);
    g_menu_append(app_section.get(), about_label.c_str(), "app.about");
    g_menu_append(app_section.get(), "Sair", "app.quit");
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(app_section.get()));
    GtkWidget* menu_button = gtk_menu_button_new();
    gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(menu_button), "open-menu-symbolic");
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menu_button), G_MENU_MODEL(menu.get()));
    gtk_widget_set_tooltip_text(menu_button, "Menu");
    gtk_accessible_update_property(GTK_ACCESSIBLE(menu_button), GTK_ACCESSIBLE_PROPERTY_LABEL, "Menu", -1);
    gtk_menu_button_set_primary(GTK_MENU_BUTTON(menu_button), TRUE);  // F10 opens it
    // The menu itself is named too (a screen reader would say its class), and closed
    // without a choice (Esc) it gives the focus back to the page, where it was.
    GtkPopover* popover = gtk_menu_button_get_popover(GTK_MENU_BUTTON(menu_button));
    gtk_accessible_update_property(GTK_ACCESSIBLE(popover), GTK_ACCESSIBLE_PROPERTY_LABEL, "Menu", -1);
    connect(popover, "closed", [self = self_.weak(), menu_button] {
        // The toolkit hands the focus back to the menu button (its inner toggle) as it
        // closes; a choice that opened something else has moved it on by then.
        run_when_idle([self, menu_button] {
            WebWindow* w = self.get();
            GtkWidget* focus = w && w->window_ ? gtk_root_get_focus(GTK_ROOT(w->window_)) : nullptr;
            if (w && w->view_ && focus && (focus == menu_button || gtk_widget_is_ancestor(focus, menu_button)))
                gtk_widget_grab_focus(GTK_WIDGET(w->view_));
        });
    });
    gtk_header_bar_pack_end(GTK_HEADER_BAR(header), menu_button);
    gtk_window_set_titlebar(window_, header);

    // The window's own keys come first, so that no page can take them.
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(shortcuts, GTK_PHASE_CAPTURE);
    const std::pair<const char*, const char*> keys[] = {
        {"<Control>q", "app.quit"},
        {"F5", "win.recarregar"},
        {"<Control>r", "win.recarregar"},
        {"<Control><Shift>r", "win.recarregar-sem-cache"},
        {"<Shift>F5", "win.recarregar-sem-cache"},
        {"<Control>F5", "win.recarregar-sem-cache"},
        {"<Control>plus", "win.aumentar"},
        {"<Control>equal", "win.aumentar"},
        {"<Control>KP_Add", "win.aumentar"},
        {"<Control>minus", "win.diminuir"},
        {"<Control>KP_Subtract", "win.diminuir"},
        {"<Control>0", "win.tamanho-normal"},
        {"<Control>KP_0", "win.tamanho-normal"},
        {"<Control>KP_Insert", "win.tamanho-normal"},
        {"<Control>f", "win.procurar"},
        {"F3", "win.procurar-proximo"},
        {"<Control>g", "win.procurar-proximo"},
        {"<Shift>F3", "win.procurar-anterior"},
        {"<Control><Shift>g", "win.procurar-anterior"},
        {"<Alt>Left", "win.voltar"},
        {"<Alt>KP_Left", "win.voltar"},
        {"Back", "win.voltar"},
        {"<Alt>Right", "win.avancar"},
        {"<Alt>KP_Right", "win.avancar"},
        {"Forward", "win.avancar"},
    };
    for (const auto& [trigger, action] : keys) {
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(shortcuts),
            gtk_shortcut_new(gtk_shortcut_trigger_parse_string(trigger), gtk_named_action_new(action)));
    }
    gtk_widget_add_controller(GTK_WIDGET(window_), shortcuts);

    // Tab and F6 through the page and the window's own parts (focus_cycle.hpp).
    GtkEventController* focus_keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(focus_keys, GTK_PHASE_CAPTURE);
    connect<&WebWindow::on_focus_key>(focus_keys, "key-pressed", self_.weak());
    gtk_widget_add_controller(GTK_WIDGET(window_), focus_keys);

    // The mouse's back and forward buttons, wherever the pointer is in the window.
    GtkGesture* buttons = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(buttons), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(buttons), GTK_PHASE_CAPTURE);
    connect<&WebWindow::on_mouse_button>(buttons, "pressed", self_.weak());
    gtk_widget_add_controller(GTK_WIDGET(window_), GTK_EVENT_CONTROLLER(buttons));

    // Every press the page gets, wherever in it (a frame included): whose gesture a
    // request was is read against it. It claims nothing.
    GtkGesture* presses = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(presses), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(presses), GTK_PHASE_CAPTURE);
    connect<&WebWindow::on_page_pressed>(presses, "pressed", self_.weak());
    gtk_widget_add_controller(page, GTK_EVENT_CONTROLLER(presses));

    // The page with the window's notices and find bar over it.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), page);
    notice_ = std::make_unique<Notice>(GTK_OVERLAY(overlay));
    connection_notice_ = std::make_unique<Notice>(GTK_OVERLAY(overlay), Notice::Edge::top);
    find_bar_ = std::make_unique<FindBar>(GTK_OVERLAY(overlay), view_);

    // Sizes are the web view's: the header bar comes on top of them.
    int header_height = 0;
    gtk_widget_measure(header, GTK_ORIENTATION_VERTICAL, -1, nullptr, &header_height, nullptr, nullptr);
    gtk_widget_set_size_request(page, static_cast<int>(options_.min_width), static_cast<int>(options_.min_height));
    gtk_window_set_default_size(window_, static_cast<int>(options_.width),
                                static_cast<int>(options_.height) + header_height);
    gtk_window_set_child(window_, overlay);
    fit_page_area();
    connect<&WebWindow::on_maximized_changed>(window_, "notify::maximized", self_.weak());
}

void WebWindow::on_mouse_button(int, double, double, GtkGestureClick* gesture) {
    const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    if (button != 8 && button != 9) return;
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    if (!view_) return;
    if (button == 8)
        go_back();
    else
        go_forward();
}

void WebWindow::on_page_pressed() { sources_.user_pressed(); }

namespace {

// How long after a Tab in the page its giving the focus up counts as that Tab's.
constexpr gint64 tab_out_of_page_us = 2 * G_USEC_PER_SEC;

}  // namespace

std::vector<GtkWidget*> WebWindow::native_controls(std::vector<std::size_t>& regions) const {
    std::vector<GtkWidget*> all;
    regions.clear();
    for (const auto& part : {connection_notice_ ? connection_notice_->controls() : std::vector<GtkWidget*>{},
                             notice_ ? notice_->controls() : std::vector<GtkWidget*>{},
                             find_bar_ ? find_bar_->controls() : std::vector<GtkWidget*>{}}) {
        regions.push_back(part.size());
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

bool WebWindow::focus_in_page(GtkWidget* focus) const {
    return focus && view_ && (focus == GTK_WIDGET(view_) || gtk_widget_is_ancestor(focus, GTK_WIDGET(view_)));
}

void WebWindow::move_focus(focus::Move move, bool from_page) {
    if (!window_ || !view_) return;
    std::vector<std::size_t> regions;
    const std::vector<GtkWidget*> controls = native_controls(regions);
    GtkWidget* now = gtk_root_get_focus(GTK_ROOT(window_));
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < controls.size() && !from_page; ++i) {
        if (now == controls[i] || (now && gtk_widget_is_ancestor(now, controls[i]))) at = i;
    }
    const focus::Stop stop = focus::next(regions, at, move);
    switch (stop.kind) {
        case focus::Stop::Kind::control:
            gtk_widget_grab_focus(controls[stop.index]);
            return;
        case focus::Stop::Kind::page:
            // The page keeps where its focus was.
            gtk_widget_grab_focus(GTK_WIDGET(view_));
            return;
        case focus::Stop::Kind::page_first:
        case focus::Stop::Kind::page_last: {
            // The engine gives the page its focus back where it was: the page itself
            // puts it on its first (or last) control, in the order Tab takes there.
            gtk_widget_grab_focus(GTK_WIDGET(view_));
            GVariantDict arguments;
            g_variant_dict_init(&arguments, nullptr);
            g_variant_dict_insert(&arguments, "borda", "s",
                                  stop.kind == focus::Stop::Kind::page_first ? "primeiro" : "ultimo");
            webkit_web_view_call_async_javascript_function(view_, "return __qvFocarBorda(borda === \"primeiro\");", -1,
                                                           g_variant_dict_end(&arguments), bridge_world, nullptr,
                                                           nullptr, nullptr, nullptr);
            return;
        }
    }
}

bool WebWindow::on_focus_key(guint key, guint, GdkModifierType state) {
    if (!window_ || !view_ || (state & (GDK_CONTROL_MASK | GDK_ALT_MASK))) return false;
    const bool backward = (state & GDK_SHIFT_MASK) || key == GDK_KEY_ISO_Left_Tab;
    GtkWidget* now = gtk_root_get_focus(GTK_ROOT(window_));
    if (key == GDK_KEY_F6) {
        move_focus(backward ? focus::Move::region_backward : focus::Move::region_forward, focus_in_page(now));
        return true;
    }
    if (key != GDK_KEY_Tab && key != GDK_KEY_ISO_Left_Tab && key != GDK_KEY_KP_Tab) return false;
    const focus::Move move = backward ? focus::Move::tab_backward : focus::Move::tab_forward;
    if (focus_in_page(now)) {
        // The page moves through its own controls; should it give the focus up, the
        // window takes it on from there (on_page_gave_focus_up).
        tab_from_page_ = TabFromPage{g_get_monotonic_time(), move};
        return false;
    }
    std::vector<std::size_t> regions;
    const std::vector<GtkWidget*> controls = native_controls(regions);
    const bool native = now && std::any_of(controls.begin(), controls.end(),
                                           [now](GtkWidget* c) { return now == c || gtk_widget_is_ancestor(now, c); });
    // On one of the window's parts, or on nothing at all: the window's own order.
    if (native || !now) {
        move_focus(move, !native);
        return true;
    }
    return false;
}

void WebWindow::on_page_gave_focus_up() {
    // The engine keeps the window's focus on the view when the page gives it up past
    // its last control: nothing would have it. Only a Tab's doing is taken on; the user
    // going to another part of the window, say, is not.
    if (!tab_from_page_ || !window_) return;
    if (!focus_in_page(gtk_root_get_focus(GTK_ROOT(window_)))) return;
    const TabFromPage tab = *std::exchange(tab_from_page_, std::nullopt);
    if (g_get_monotonic_time() - tab.when > tab_out_of_page_us) return;
    move_focus(tab.move, true);
}

void WebWindow::on_maximized_changed() {
    save_state_soon();
    if (window_ && !gtk_window_is_maximized(window_) && opened_maximized_) {
        opened_maximized_ = false;
        fit_page_area();
    }
}

void WebWindow::fit_page_area() {
    fit_tries_left_ = 3;
    fit_frames_left_ = 120;
    fit_last_width_ = fit_last_height_ = -1;
    // The window's frame takes a theme-dependent share of the default size: once the
    // page area has its first size, the window is grown by what it lacks. A window that
    // opens maximized is fitted when it first comes back to its own size.
    gtk_widget_add_tick_callback(
        GTK_WIDGET(view_),
        +[](GtkWidget* view, GdkFrameClock*, gpointer self) -> gboolean {
            WebWindow* w = static_cast<WeakRef<WebWindow>*>(self)->get();
            if (!w || !w->window_ || gtk_window_is_maximized(w->window_)) return G_SOURCE_REMOVE;
            const int width = gtk_widget_get_width(view), height = gtk_widget_get_height(view);
            if (width <= 0 || height <= 0) return G_SOURCE_CONTINUE;
            const int dx = static_cast<int>(w->options_.width) - width;
            const int dy = static_cast<int>(w->options_.height) - height;
            if (dx == 0 && dy == 0) return G_SOURCE_REMOVE;
            // Once the new size is there, it is measured again: the window's frame may
            // not take its share the same way at every size. A few tries at most: the
            // screen or the system may not allow that size.
            if (w->fit_tries_left_ == 0 || w->fit_frames_left_-- == 0) return G_SOURCE_REMOVE;
            if (width != w->fit_last_width_ || height != w->fit_last_height_) {
                --w->fit_tries_left_;
                w->fit_last_width_ = width;
                w->fit_last_height_ = height;
                int default_width = 0, default_height = 0;
                gtk_window_get_default_size(w->window_, &default_width, &default_height);
                gtk_window_set_default_size(w->window_, default_width + dx, default_height + dy);
            }
            return G_SOURCE_CONTINUE;
        },
        new WeakRef<WebWindow>(self_.weak()), [](gpointer self) { delete static_cast<WeakRef<WebWindow>*>(self); });
}

void WebWindow::install_actions() {
    static const GActionEntry entries[] = {
        {"recarregar", window_action<[](WebWindow& w) { w.reload(false); }>, nullptr, nullptr, nullptr, {}},
        {"recarregar-sem-cache", window_action<[](WebWindow& w) { w.reload(true); }>, nullptr, nullptr, nullptr, {}},
        {"aumentar", window_action<[](WebWindow& w) { w.zoom(+1); }>, nullptr, nullptr, nullptr, {}},
        {"diminuir", window_action<[](WebWindow& w) { w.zoom(-1); }>, nullptr, nullptr, nullptr, {}},
        {"tamanho-normal", window_action<[](WebWindow& w) { w.zoom(0); }>, nullptr, nullptr, nullptr, {}},
        {"procurar", window_action<[](WebWindow& w) { w.find_bar_->open(); }>, nullptr, nullptr, nullptr, {}},
        {"procurar-proximo", window_action<[](WebWindow& w) { w.find_bar_->next(); }>, nullptr, nullptr, nullptr, {}},
        {"procurar-anterior",
         window_action<[](WebWindow& w) { w.find_bar_->previous(); }>,
         nullptr,
         nullptr,
         nullptr,
         {}},
        {"voltar", window_action<[](WebWindow& w) { w.go_back(); }>, nullptr, nullptr, nullptr, {}},
        {"avancar", window_action<[](WebWindow& w) { w.go_forward(); }>, nullptr, nullptr, nullptr, {}},
    };
    auto group = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    g_action_map_add_action_entries(G_ACTION_MAP(group.get()), entries, G_N_ELEMENTS(entries), this);
    gtk_widget_insert_action_group(GTK_WIDGET(window_), "win", G_ACTION_GROUP(group.get()));
}

void WebWindow::zoom(int direction) {
    const double level = direction == 0 ? 1.0 : zoom::step(webkit_web_view_get_zoom_level(view_), direction);
    webkit_web_view_set_zoom_level(view_, level);
    save_state_soon();
}

void WebWindow::go_back() {
    if (webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
}

void WebWindow::go_forward() {
    if (webkit_web_view_can_go_forward(view_)) webkit_web_view_go_forward(view_);
}

}  // namespace qv::shell
