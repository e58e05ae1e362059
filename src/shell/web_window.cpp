#include "shell/web_window.hpp"

#include <algorithm>

#include "core/download_name.hpp"
#include "core/shell_origins.hpp"
#include "core/zoom.hpp"
#include "shell/context_menu.hpp"
#include "shell/download_file.hpp"
#include "shell/leave_page_dialog.hpp"
#include "shell/platform.hpp"
#include "shell/rendering.hpp"
#include "shell/window_icon.hpp"
#include "shell/window_state_file.hpp"

namespace qv::shell {
namespace {

// How long a page may take to answer whether it may close (a page whose process hangs
// answers never): after that the window closes anyway.
constexpr guint close_answer_seconds = 5;

// How long the window's state must stay put before it is written: a resize is many
// small changes.
constexpr guint save_state_after_ms = 800;

constexpr const char* state_file_name = "janela.ini";

// A download's notice: long enough to read and reach for a button; the file stays
// where it was saved.
constexpr char download_notice[] = "download";
constexpr std::chrono::seconds download_notice_time{20};

bool is_failure_page(const Url& url) {
    return url.scheme() == asset_scheme && url.pathname() == load_failure::page_path;
}

// A request for the address `uri`, or nothing when it is no address.
std::optional<trust::Request> request_for(const char* uri, trust::Kind kind, trust::Target target) {
    auto url = Url::parse(uri ? uri : "");
    if (!url) return std::nullopt;
    trust::Request request;
    request.kind = kind;
    request.target = target;
    request.address = std::move(*url);
    return request;
}

}  // namespace

WebWindow::WebWindow(WindowHost& app, WindowOptions options)
    : app_(app),
      options_(std::move(options)),
      sources_(options_.page_source ? options_.page_source : [](const Url&) { return trust::Source::foreign_page; }),
      bridge_(app.config().permissions, [&app](Call& call) { app.route_call(call); }, options_.label, committed_uri_,
              view_),
      alive_(std::make_shared<Alive>()) {
    alive_->window = this;
}

WebWindow::~WebWindow() {
    alive_->window = nullptr;
    close();
}

Result<std::unique_ptr<WebWindow>> WebWindow::create(WindowHost& app, WindowOptions options) {
    std::unique_ptr<WebWindow> w(new WebWindow(app, std::move(options)));
    if (auto s = w->build(); !s) return Error{s.error()};
    return w;
}

Result<std::unique_ptr<WebWindow>> WebWindow::create_popup(WindowHost& app, WebWindow& opener, std::string label,
                                                         bool approved) {
    if (!opener.view_) return Error{"a janela que abriu esta ja foi fechada"};
    WindowOptions options = opener.options_;
    options.label = std::move(label);
    options.start_url.reset();
    options.start_embedded_path.clear();
    options.keeps_state = false;
    // The page says its size when it opens it; a pop-up may be smaller than the panel.
    options.width = opener.options_.width;
    options.height = opener.options_.height;
    options.min_width = options.min_height = 0;
    // The engine runs a pop-up's pages with its opener's content (scripts, content
    // rules, message handlers): its rules are there already.
    options.top_level_block_rules.clear();
    std::unique_ptr<WebWindow> w(new WebWindow(app, std::move(options)));
    w->related_ = opener.view_;
    w->popup_ = true;
    w->awaiting_opener_ = !approved;
    if (auto s = w->build(); !s) return Error{s.error()};
    return w;
}

Status WebWindow::build() {
    const config::BuildConfig& config = app_.config();
    auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* ucm = content.get();

    // The shell's own scripts come first, so the page scripts find the bridge.
    if (config.global_bridge) bridge_.install(ucm);
    add_document_start_script(ucm, config::script_request_source(), bridge_world);
    for (const auto& s : app_.component_page_scripts()) add_document_start_script(ucm, s);
    for (const auto& s : options_.init_scripts) add_document_start_script(ucm, s);

    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    apply_rendering(settings.get(), app_.rendering_path());
    if (!options_.user_agent.empty()) webkit_settings_set_user_agent(settings.get(), options_.user_agent.c_str());

    // Before the page process starts: it learns them once.
    app_.allow_notifications_for(*this);
    // A pop-up shares its opener's page process and session (the login is there).
    if (related_) {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related_, "user-content-manager", ucm,
                                             "settings", settings.get(), nullptr));
    } else {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", app_.network_session(),
                                             "user-content-manager", ucm, "settings", settings.get(), nullptr));
    }
    if (!view_) return Error{"nao foi possivel criar a visao web"};
    connect_view_signals();

    if (options_.top_level_block_rules.empty()) {
        rules_ = Rules::ready;
    } else {
        std::weak_ptr<Alive> alive = alive_;
        app_.compile_content_rules(options_.top_level_block_rules, [alive](WebKitUserContentFilter* filter) {
            auto a = alive.lock();
            if (!a || !a->window) return;
            WebWindow* w = a->window;
            if (filter) {
                webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(w->view_), filter);
                w->rules_ = Rules::ready;
            } else {
                w->rules_ = Rules::failed;
            }
            w->on_rules_settled();
        });
    }

    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window_, options_.title.c_str());
    restore_state();
    build_chrome(GTK_WIDGET(view_));
    set_icon_after_first_load(window_, view_, std::string(config.identifier));

    g_signal_connect(window_, "destroy",
                     G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<WebWindow*>(self)->on_destroyed(); }),
                     this);
    // The close button asks the page first, as quitting does.
    g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                         static_cast<WebWindow*>(self)->request_close();
                         return TRUE;
                     }),
                     this);

    if (popup_) {
        // The engine loads what the page opened it for; the window shows once the page
        // is ready and its opener agreed.
        g_signal_connect(view_, "ready-to-show", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                             auto* w = static_cast<WebWindow*>(self);
                             w->ready_to_show_ = true;
                             if (!w->awaiting_opener_) w->show_popup();
                         }),
                         this);
        return ok_status();
    }

    const std::string start = options_.start_url
                                  ? options_.start_url->href()
                                  : std::string(asset_scheme) + "://" + asset_host + "/" + options_.start_embedded_path;
    // The first load starts once the setup step is over, so that a navigation asked
    // for meanwhile (a start-up link) replaces the start address instead of racing it.
    pending_start_ = start;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer alive) -> gboolean {
            WebWindow* w = (*static_cast<std::shared_ptr<Alive>*>(alive))->window;
            if (!w) return G_SOURCE_REMOVE;
            if (w->pending_start_) w->load(*std::exchange(w->pending_start_, std::nullopt));
            // Shown once the load is under way: WebKit starts its processes while GTK
            // realises the window, instead of after it.
            gtk_window_present(w->window_);
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Alive>(alive_), [](gpointer p) { delete static_cast<std::shared_ptr<Alive>*>(p); });
    return ok_status();
}

void WebWindow::connect_view_signals() {
    g_signal_connect(view_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType type,
                                    gpointer self) -> gboolean {
                         auto* w = static_cast<WebWindow*>(self);
                         if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
                             return w->on_response(WEBKIT_RESPONSE_POLICY_DECISION(d));
                         WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                             WEBKIT_NAVIGATION_POLICY_DECISION(d));
                         w->judge(action,
                                  type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? trust::Kind::new_window
                                                                                        : trust::Kind::navigation,
                                  GObjectPtr<WebKitPolicyDecision>::share(d));
                         return TRUE;
                     }),
                     this);
    // New windows: those of a link the window let through, and script-opened ones
    // (window.open), which come here without a policy decision.
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer self) -> GtkWidget* {
                         return static_cast<WebWindow*>(self)->on_create(action);
                     }),
                     this);
    g_signal_connect(view_, "permission-request",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer self) -> gboolean {
                         static_cast<WebWindow*>(self)->on_permission(request);
                         return TRUE;
                     }),
                     this);
    // What a page's permission query says matches what a request would get.
    g_signal_connect(view_, "query-permission-state",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self) -> gboolean {
                         const bool granted = static_cast<WebWindow*>(self)->permission_granted(query);
                         webkit_permission_state_query_finish(
                             query, granted ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
                         return TRUE;
                     }),
                     this);
    g_signal_connect(view_, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) -> gboolean {
                         fit_context_menu(menu);
                         return FALSE;
                     }),
                     nullptr);
    // A click on one of the page's notifications brings its window forward.
    g_signal_connect(view_, "show-notification",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNotification* notification, gpointer self) -> gboolean {
                         std::weak_ptr<Alive> alive = static_cast<WebWindow*>(self)->alive_;
                         g_signal_connect_data(
                             notification, "clicked", G_CALLBACK(+[](WebKitNotification*, gpointer data) {
                                 auto a = static_cast<std::weak_ptr<Alive>*>(data)->lock();
                                 if (a && a->window) a->window->focus();
                             }),
                             new std::weak_ptr<Alive>(std::move(alive)),
                             [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Alive>*>(data); },
                             GConnectFlags{});
                         return FALSE;
                     }),
                     this);
    g_signal_connect(view_, "script-dialog",
                     G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) -> gboolean {
                         return static_cast<WebWindow*>(self)->on_script_dialog(dialog);
                     }),
                     this);
    // The page agreed to close (or had nothing to ask).
    g_signal_connect(view_, "close",
                     G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<WebWindow*>(self)->close(); }), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer self) {
                         static_cast<WebWindow*>(self)->on_load_changed(e);
                     }),
                     this);
    g_signal_connect(
        view_, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) -> gboolean {
            return static_cast<WebWindow*>(self)->on_load_failed(uri, error);
        }),
        this);
    // The session never accepts a certificate it cannot verify; this only says so.
    g_signal_connect(
        view_, "load-failed-with-tls-errors",
        G_CALLBACK(+[](WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self) -> gboolean {
            static_cast<WebWindow*>(self)->show_failure(load_failure::Reason::certificate, uri ? uri : "");
            return TRUE;
        }),
        this);
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
                         static_cast<WebWindow*>(self)->on_web_process_terminated(reason);
                     }),
                     this);
}

void WebWindow::on_destroyed() {
    // Late callbacks find the window gone from here on, before its widgets are freed.
    alive_->window = nullptr;
    if (close_timer_) g_source_remove(std::exchange(close_timer_, 0));
    if (save_timer_) g_source_remove(std::exchange(save_timer_, 0));
    find_bar_.reset();
    notice_.reset();
    window_ = nullptr;
    view_ = nullptr;
    for (auto& waiting : std::exchange(waiting_for_rules_, {})) waiting();
    bridge_.next_document();
    app_.window_closed(this);
}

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
    gtk_menu_button_set_primary(GTK_MENU_BUTTON(menu_button), TRUE);  // F10 opens it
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

    // The mouse's back and forward buttons, wherever the pointer is in the window.
    GtkGesture* buttons = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(buttons), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(buttons), GTK_PHASE_CAPTURE);
    g_signal_connect(buttons, "pressed", G_CALLBACK(+[](GtkGestureClick* gesture, int, double, double, gpointer self) {
                         auto* w = static_cast<WebWindow*>(self);
                         const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
                         if (button != 8 && button != 9) return;
                         gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
                         if (!w->view_) return;
                         if (button == 8)
                             w->go_back();
                         else
                             w->go_forward();
                     }),
                     this);
    gtk_widget_add_controller(GTK_WIDGET(window_), GTK_EVENT_CONTROLLER(buttons));

    // The page with the window's notices and find bar over it.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), page);
    notice_ = std::make_unique<Notice>(GTK_OVERLAY(overlay));
    find_bar_ = std::make_unique<FindBar>(GTK_OVERLAY(overlay), view_);

    // Sizes are the web view's: the header bar comes on top of them.
    int header_height = 0;
    gtk_widget_measure(header, GTK_ORIENTATION_VERTICAL, -1, nullptr, &header_height, nullptr, nullptr);
    gtk_widget_set_size_request(page, static_cast<int>(options_.min_width), static_cast<int>(options_.min_height));
    gtk_window_set_default_size(window_, static_cast<int>(options_.width),
                                static_cast<int>(options_.height) + header_height);
    gtk_window_set_child(window_, overlay);
    fit_page_area();
    g_signal_connect_swapped(window_, "notify::maximized", G_CALLBACK(+[](gpointer self) {
                                 auto* w = static_cast<WebWindow*>(self);
                                 if (w->window_ && !gtk_window_is_maximized(w->window_) && w->opened_maximized_) {
                                     w->opened_maximized_ = false;
                                     w->fit_page_area();
                                 }
                             }),
                             this);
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
            auto* w = static_cast<WebWindow*>(self);
            if (gtk_window_is_maximized(w->window_)) return G_SOURCE_REMOVE;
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
        this, nullptr);
}

void WebWindow::install_actions() {
    using Run = void (*)(WebWindow*);
    const std::pair<const char*, Run> actions[] = {
        {"recarregar", [](WebWindow* w) { w->reload(false); }},
        {"recarregar-sem-cache", [](WebWindow* w) { w->reload(true); }},
        {"aumentar", [](WebWindow* w) { w->zoom(+1); }},
        {"diminuir", [](WebWindow* w) { w->zoom(-1); }},
        {"tamanho-normal", [](WebWindow* w) { w->zoom(0); }},
        {"procurar", [](WebWindow* w) { w->find_bar_->open(); }},
        {"procurar-proximo", [](WebWindow* w) { w->find_bar_->next(); }},
        {"procurar-anterior", [](WebWindow* w) { w->find_bar_->previous(); }},
        {"voltar", [](WebWindow* w) { w->go_back(); }},
        {"avancar", [](WebWindow* w) { w->go_forward(); }},
    };
    auto group = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    for (const auto& [name, run] : actions) {
        auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name, nullptr));
        g_object_set_data(G_OBJECT(action.get()), "qv-janela", this);
        g_signal_connect(action.get(), "activate", G_CALLBACK(+[](GSimpleAction* a, GVariant*, gpointer run) {
                             auto* w = static_cast<WebWindow*>(g_object_get_data(G_OBJECT(a), "qv-janela"));
                             if (w->view_) reinterpret_cast<Run>(run)(w);
                         }),
                         reinterpret_cast<gpointer>(run));
        g_action_map_add_action(G_ACTION_MAP(group.get()), G_ACTION(action.get()));
    }
    gtk_widget_insert_action_group(GTK_WIDGET(window_), "win", G_ACTION_GROUP(group.get()));
}

void WebWindow::load(const std::string& href) {
    if (!view_) return;
    sources_.program_loads(href);
    webkit_web_view_load_uri(view_, href.c_str());
}

bool WebWindow::may_stand_in_for(const Url& address) const {
    const std::string_view scheme = address.scheme();
    if (scheme != "http" && scheme != "https") return false;
    trust::Request request;
    request.address = address;
    request.source = trust::Source::program;
    request.target = trust::Target::top;
    return decide(request) == trust::Answer::allow;
}

std::string WebWindow::wanted_address() const {
    const auto shown = Url::parse(committed_uri_);
    if (shown && is_failure_page(*shown) && standing_in_for_) return standing_in_for_->href();
    return committed_uri_;
}

void WebWindow::reload(bool bypass_cache) {
    // On the program's failure page a reload is another attempt at the wanted page:
    // a web page of the service or of this machine, and nothing else.
    const auto shown = Url::parse(committed_uri_);
    if (shown && is_failure_page(*shown)) {
        if (standing_in_for_ && may_stand_in_for(*standing_in_for_)) load(standing_in_for_->href());
        return;
    }
    if (bypass_cache) {
        webkit_web_view_reload_bypass_cache(view_);
    } else {
        webkit_web_view_reload(view_);
    }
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

    // Any change of size is the surface's; maximizing is the window's.
    g_signal_connect_swapped(window_, "notify::maximized", G_CALLBACK(+[](gpointer self) {
                                 static_cast<WebWindow*>(self)->save_state_soon();
                             }),
                             this);
    g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* window, gpointer self) {
                         GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
                         for (const char* property : {"notify::width", "notify::height"}) {
                             // The surface goes with the window, before the window's object.
                             g_signal_connect(surface, property, G_CALLBACK(+[](GdkSurface*, GParamSpec*, gpointer w) {
                                                  static_cast<WebWindow*>(w)->save_state_soon();
                                              }),
                                              self);
                         }
                     }),
                     this);
}

void WebWindow::save_state_soon() {
    if (!state_file_ || !window_) return;
    if (save_timer_) g_source_remove(save_timer_);
    save_timer_ = g_timeout_add(
        save_state_after_ms,
        +[](gpointer self) -> gboolean {
            auto* w = static_cast<WebWindow*>(self);
            w->save_timer_ = 0;
            w->save_state();
            return G_SOURCE_REMOVE;
        },
        this);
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

bool WebWindow::on_load_failed(const char* failing_uri, const GError* error) {
    const std::string uri = failing_uri ? failing_uri : "";
    const auto reason = load_failure::classify(error ? g_quark_to_string(error->domain) : "", error ? error->code : 0,
                                               platform::network_available());
    switch (reason) {
        case load_failure::Reason::none:
            return TRUE;
        case load_failure::Reason::blocked: {
            // A top-level load the content rules stopped before its request: decided
            // again as the top document's, by whoever asked for it.
            auto request = request_for(uri.c_str(), trust::Kind::navigation, trust::Target::top);
            if (!request) return TRUE;
            request->source = sources_.recall(uri).value_or(trust::Source::unknown);
            if (decide(*request) == trust::Answer::open_outside) platform::open_url_and_wait(request->address.href());
            return TRUE;
        }
        default:
            break;
    }
    const auto address = Url::parse(uri);
    // The program's own pages do not fail for the network; nothing to stand in for.
    if (!address || address->scheme() == asset_scheme) return FALSE;
    show_failure(reason, uri);
    return TRUE;
}

void WebWindow::show_failure(load_failure::Reason reason, const std::string& wanted) {
    failed_attempts_ = wanted == failed_uri_ ? failed_attempts_ + 1 : 1;
    failed_uri_ = wanted;
    standing_in_for_ = Url::parse(wanted);
    load(load_failure::page_address(reason, wanted, failed_attempts_));
}

void WebWindow::on_web_process_terminated(WebKitWebProcessTerminationReason reason) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !view_) return;
    const auto now = std::chrono::steady_clock::now();
    const bool again = last_crash_ && now - *last_crash_ < load_failure::crash_window;
    last_crash_ = now;
    // Once is an accident: the page comes back at once. Twice in a row, the user
    // decides when to try again instead of watching it loop.
    if (again) {
        show_failure(load_failure::Reason::page_crashed, wanted_address());
    } else {
        reload(false);
    }
}

void WebWindow::on_download(WebKitDownload* download) {
    const char* address = webkit_uri_request_get_uri(webkit_download_get_request(download));
    auto asked = request_for(address, trust::Kind::download, trust::Target::either);
    if (asked) asked->source = sources_.download_source(address);
    if (!asked || decide(*asked) != trust::Answer::allow) {
        webkit_download_cancel(download);
        return;
    }
    std::weak_ptr<Alive> alive = alive_;
    app_.downloads().save(download, platform::downloads_folder(), [alive](Result<std::filesystem::path> saved) {
        auto a = alive.lock();
        if (!a || !a->window || !a->window->notice_) return;
        Notice& notice = *a->window->notice_;
        if (!saved) {
            notice.show(download_notice, "Nao consegui baixar o arquivo: " + saved.error(), {}, download_notice_time);
            return;
        }
        const std::filesystem::path file = saved.value();
        std::vector<NoticeAction> actions;
        // A file that would run what it holds is shown in its folder, never opened from here.
        if (!downloads::runs_code_when_opened(file.filename().string()))
            actions.push_back({"Abrir", [file] { (void)platform::start_opener(file.string()); }});
        actions.push_back({"Mostrar na pasta", [file] { platform::reveal_file(file); }});
        notice.show(download_notice, file.filename().string() + " baixado", std::move(actions), download_notice_time);
    });
}

void WebWindow::show_notice(const std::string& key, const std::string& message, std::vector<NoticeAction> actions,
                            std::optional<std::chrono::seconds> visible) {
    if (notice_) notice_->show(key, message, std::move(actions), visible);
}

void WebWindow::hide_notice(const std::string& key) {
    if (notice_) notice_->hide(key);
}

void WebWindow::close() {
    if (!window_) return;
    save_state();
    gtk_window_destroy(window_);
}

void WebWindow::request_close() {
    if (!view_ || closing_) return;
    closing_ = true;
    webkit_web_view_try_close(view_);
    std::weak_ptr<Alive> alive = alive_;
    close_timer_ = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, close_answer_seconds,
        +[](gpointer data) -> gboolean {
            auto a = static_cast<std::weak_ptr<Alive>*>(data)->lock();
            if (a && a->window) {
                a->window->close_timer_ = 0;
                a->window->close();
            }
            return G_SOURCE_REMOVE;
        },
        new std::weak_ptr<Alive>(alive), [](gpointer p) { delete static_cast<std::weak_ptr<Alive>*>(p); });
}

bool WebWindow::on_script_dialog(WebKitScriptDialog* dialog) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
    // The page answered: the user decides now, however long it takes.
    if (close_timer_) g_source_remove(std::exchange(close_timer_, 0));
    webkit_script_dialog_ref(dialog);
    std::weak_ptr<Alive> alive = alive_;
    ask_to_leave_page(window_, [alive, dialog](bool leave) {
        webkit_script_dialog_confirm_set_confirmed(dialog, leave);
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
        // Staying ends this attempt to close; leaving closes through the view's "close".
        if (auto a = alive.lock(); a && a->window && !leave) a->window->closing_ = false;
    });
    return TRUE;
}

trust::Source WebWindow::asked_by(const Url& origin) const {
    // A document of the shown page's own origin can script that page: it counts as it.
    const auto shown = Url::parse(committed_uri_);
    if (!shown || shown->origin() != origin.origin()) return trust::Source::foreign;
    return options_.page_source ? options_.page_source(*shown) : trust::Source::foreign_page;
}

bool WebWindow::permission_granted(WebKitPermissionStateQuery* query) const {
    trust::Request asked;
    asked.kind = trust::Kind::permission;
    asked.user_gesture = true;
    const char* name = webkit_permission_state_query_get_name(query);
    asked.permission = name && std::string_view(name) == "notifications" ? trust::Permission::notifications
                                                                         : trust::Permission::other;
    WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
    const GCharPtr text(origin ? webkit_security_origin_to_string(origin) : nullptr);
    const auto address = Url::parse(text ? text.get() : "");
    if (!address) return false;
    asked.address = *address;
    asked.source = asked_by(*address);
    return decide(asked) == trust::Answer::allow;
}

void WebWindow::on_permission(WebKitPermissionRequest* request) {
    // Every request gets an answer: one left unanswered gets the engine's default,
    // which grants some kinds.
    auto answer = [](WebKitPermissionRequest* r, bool allow) {
        if (allow)
            webkit_permission_request_allow(r);
        else
            webkit_permission_request_deny(r);
    };
    GatheredRequest asked;
    asked.request.kind = trust::Kind::permission;
    asked.request.user_gesture = true;
    // The engine does not say which document asks; the asking page is the one shown.
    const auto shown = Url::parse(committed_uri_);
    if (!shown) return answer(request, false);
    asked.request.address = *shown;
    asked.request.source = options_.page_source ? options_.page_source(*shown) : trust::Source::foreign_page;
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) || asked.request.source != trust::Source::service_page)
        return answer(request, decide(asked.request) == trust::Answer::allow);
    // The engine lets a document ask for notifications only on its user's click: the
    // page tells whether that click was in it or in a frame of another site.
    asked.request.permission = trust::Permission::notifications;
    asked.request.source = trust::Source::foreign;
    std::weak_ptr<Alive> alive = alive_;
    RequestSources::ask_page(view_, std::move(asked),
                             [alive, answer, r = GObjectPtr<WebKitPermissionRequest>::share(request)](GatheredRequest g) {
                                 auto a = alive.lock();
                                 answer(r.get(), a && a->window &&
                                                     a->window->decide(g.request) == trust::Answer::allow);
                             });
}

std::optional<Url> WebWindow::notifying_origin() const {
    // The window's start page is its own site's; the decision says whether it may.
    if (!options_.start_url) return std::nullopt;
    auto origin = Url::parse(options_.start_url->origin() + "/");
    if (!origin) return std::nullopt;
    trust::Request asked;
    asked.kind = trust::Kind::permission;
    asked.permission = trust::Permission::notifications;
    asked.user_gesture = true;
    asked.address = *origin;
    asked.source = options_.page_source ? options_.page_source(*origin) : trust::Source::foreign_page;
    if (decide(asked) != trust::Answer::allow) return std::nullopt;
    return origin;
}

trust::Answer WebWindow::decide(const trust::Request& request) const {
    return options_.decide ? options_.decide(request) : trust::Answer::refuse;
}

void WebWindow::navigate(const Url& url) {
    if (pending_start_)
        pending_start_ = url.href();
    else
        load(url.href());
}

void WebWindow::focus() {
    if (window_) gtk_window_present(window_);
}

void WebWindow::on_load_changed(WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_FINISHED) app_.release_memory_when_idle();
    if (!view_) return;
    const char* uri = webkit_web_view_get_uri(view_);
    if (event == WEBKIT_LOAD_STARTED) sources_.top_level_started(uri ? uri : "");
    if (event != WEBKIT_LOAD_COMMITTED) return;
    committed_uri_ = uri ? uri : "";
    bridge_.next_document();
    // A page of its own again: the next failure is a first one.
    const auto shown = Url::parse(committed_uri_);
    if (!shown || !is_failure_page(*shown)) {
        standing_in_for_.reset();
        failed_uri_.clear();
        failed_attempts_ = 0;
    }
}

GtkWidget* WebWindow::on_create(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri ? uri : "";
    if (auto it = std::find(approved_popups_.begin(), approved_popups_.end(), address); it != approved_popups_.end()) {
        approved_popups_.erase(it);
        WebWindow* popup = app_.open_popup(*this, true);
        return popup ? GTK_WIDGET(popup->view_) : nullptr;
    }
    auto gathered = sources_.gather(action, trust::Kind::new_window, committed_uri_, view_ ? webkit_web_view_get_uri(view_) : nullptr);
    if (!gathered) return nullptr;
    // Only what the service's page itself might open gets a window made for it, which
    // waits for the decision; anything else is decided as it is (the browser, or nothing).
    trust::Request could = gathered->request;
    could.source = trust::Source::service_page;
    if (awaiting_opener_ || decide(could) != trust::Answer::allow) {
        judge(action, trust::Kind::new_window, {});
        return nullptr;
    }
    WebWindow* popup = app_.open_popup(*this, false);
    if (!popup) return nullptr;
    auto verdict = [alive = std::weak_ptr<Alive>(alive_),
                    popup_alive = std::weak_ptr<Alive>(popup->alive_)](const GatheredRequest& g) {
        auto a = alive.lock();
        const trust::Answer answer = a && a->window ? a->window->decide(g.request) : trust::Answer::refuse;
        if (answer == trust::Answer::open_outside) platform::open_url_and_wait(g.request.address.href());
        auto p = popup_alive.lock();
        if (p && p->window) p->window->approve(answer);
    };
    if (needs_page(*gathered)) {
        RequestSources::ask_page(view_, std::move(*gathered), verdict);
    } else {
        // Not before the engine has the new view: the decision may close it.
        auto* pending = new std::pair<GatheredRequest, decltype(verdict)>(std::move(*gathered), verdict);
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer data) -> gboolean {
                auto* p = static_cast<std::pair<GatheredRequest, decltype(verdict)>*>(data);
                p->second(p->first);
                return G_SOURCE_REMOVE;
            },
            pending, [](gpointer data) { delete static_cast<std::pair<GatheredRequest, decltype(verdict)>*>(data); });
    }
    return GTK_WIDGET(popup->view_);
}

void WebWindow::approve(trust::Answer answer) {
    if (!awaiting_opener_) return;
    awaiting_opener_ = false;
    auto held = std::exchange(held_, {});
    if (answer != trust::Answer::allow) {
        for (auto& d : held) webkit_policy_decision_ignore(d.get());
        close();
        return;
    }
    for (auto& d : held) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d.get()));
        judge(action, trust::Kind::navigation, d);
    }
    if (ready_to_show_) show_popup();
}

void WebWindow::show_popup() {
    if (!window_ || !view_) return;
    // The size the page asked for, if any.
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view_), &geometry);
    if (geometry.width > 0 && geometry.height > 0) {
        options_.width = geometry.width;
        options_.height = geometry.height;
        gtk_window_set_default_size(window_, geometry.width, geometry.height);
    }
    gtk_window_present(window_);
}

void WebWindow::judge(WebKitNavigationAction* action, trust::Kind kind, GObjectPtr<WebKitPolicyDecision> decision) {
    if (awaiting_opener_) {
        // Nothing loads in a pop-up before its opener's decision on it.
        if (decision && kind == trust::Kind::navigation)
            held_.push_back(std::move(decision));
        else if (decision)
            webkit_policy_decision_ignore(decision.get());
        return;
    }
    auto gathered = sources_.gather(action, kind, committed_uri_, view_ ? webkit_web_view_get_uri(view_) : nullptr);
    if (!gathered) {
        if (decision) webkit_policy_decision_ignore(decision.get());
        return;
    }
    if (!needs_page(*gathered)) return follow(*gathered, decision.get());
    std::weak_ptr<Alive> alive = alive_;
    RequestSources::ask_page(view_, std::move(*gathered), [alive, decision](GatheredRequest g) {
        auto a = alive.lock();
        if (a && a->window) {
            a->window->follow(g, decision.get());
        } else if (decision) {
            webkit_policy_decision_ignore(decision.get());
        }
    });
}

bool WebWindow::needs_page(const GatheredRequest& g) const {
    if (g.settled) return false;
    // A click, and a link followed (which alone vouches for a download), the page tells.
    if (g.request.user_gesture || g.link) return true;
    // A page's own data may turn into a download, which only the page's own may start.
    const std::string_view scheme = g.request.address.scheme();
    if (scheme == "data" || scheme == "blob") return true;
    // Otherwise only where who asked would change the answer, here or should it turn
    // out to be the top document's load.
    trust::Request as_service = g.request, as_unknown = g.request;
    as_service.source = trust::Source::service_page;
    as_unknown.source = trust::Source::unknown;
    if (decide(as_service) != decide(as_unknown)) return true;
    as_service.target = as_unknown.target = trust::Target::top;
    return decide(as_service) != decide(as_unknown);
}

bool WebWindow::waits_for_rules(const GatheredRequest& g) const {
    // The rules stop web addresses alone.
    const std::string_view scheme = g.request.address.scheme();
    if (rules_ != Rules::compiling || g.request.kind != trust::Kind::navigation ||
        g.request.target == trust::Target::frame || (scheme != "http" && scheme != "https"))
        return false;
    trust::Request at_top = g.request;
    at_top.target = trust::Target::top;
    return decide(at_top) != trust::Answer::allow;
}

void WebWindow::follow(const GatheredRequest& g, WebKitPolicyDecision* decision) {
    switch (decide(g.request)) {
        case trust::Answer::allow: {
            if (g.request.kind == trust::Kind::new_window) {
                // The engine now asks for the window itself ("create"), which then opens it.
                if (!decision) return;
                approved_popups_.push_back(g.uri);
                if (approved_popups_.size() > 8) approved_popups_.erase(approved_popups_.begin());
                webkit_policy_decision_use(decision);
                return;
            }
            sources_.remember(g.uri, g.request.source);
            if (g.witnessed) sources_.vouch_for_download(g.uri, g.request.source);
            if (!decision) return;
            if (waits_for_rules(g)) {
                // Without the rules a top-level load of it would not be stopped before
                // its request: it waits for them.
                waiting_for_rules_.push_back(
                    [d = GObjectPtr<WebKitPolicyDecision>::share(decision), alive = std::weak_ptr(alive_)] {
                        auto a = alive.lock();
                        if (a && a->window)
                            webkit_policy_decision_use(d.get());
                        else
                            webkit_policy_decision_ignore(d.get());
                    });
                return;
            }
            webkit_policy_decision_use(decision);
            return;
        }
        case trust::Answer::open_outside:
            platform::open_url_and_wait(g.request.address.href());
            break;
        case trust::Answer::refuse:
            break;
    }
    if (decision) webkit_policy_decision_ignore(decision);
}

void WebWindow::on_rules_settled() {
    // Failed rules leave the top document to the response check alone: a top-level
    // load of another site is then refused once its answer arrives, not before.
    for (auto& waiting : std::exchange(waiting_for_rules_, {})) waiting();
}

bool WebWindow::on_response(WebKitResponsePolicyDecision* decision) {
    // Frames keep the engine's own handling; a download they turn into is decided when
    // it starts (and refused unless a link the top document followed led to it).
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    auto request = request_for(uri, trust::Kind::navigation, trust::Target::top);
    if (request) request->source = sources_.recall(uri).value_or(trust::Source::unknown);
    const trust::Answer answer = request ? decide(*request) : trust::Answer::refuse;
    if (answer == trust::Answer::allow) {
        // Should the engine save it rather than show it, the top document asked for it.
        sources_.vouch_for_download(uri, request->source);
        return FALSE;
    }
    if (answer == trust::Answer::open_outside) platform::open_url_and_wait(request->address.href());
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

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
