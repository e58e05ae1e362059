#include "shell/web_window.hpp"

#include "core/zoom.hpp"
#include "shell/download_file.hpp"
#include "shell/platform.hpp"
#include "shell/rendering.hpp"
#include "shell/window_icon.hpp"

namespace qv::shell {

// What late callbacks hold of the window: null once the window is gone.
struct WebWindow::Handle {
    WebWindow* window = nullptr;
};

WebWindow::WebWindow(AppImpl& app, WindowOptions options)
    : app_(app),
      options_(std::move(options)),
      bridge_(app, options_.label, committed_uri_),
      handle_(std::make_shared<Handle>()) {
    handle_->window = this;
}

WebWindow::~WebWindow() {
    handle_->window = nullptr;
    close();
}

Result<std::unique_ptr<WebWindow>> WebWindow::create(AppImpl& app, WindowOptions options) {
    std::unique_ptr<WebWindow> w(new WebWindow(app, std::move(options)));
    if (auto s = w->build(); !s) return Error{s.error()};
    return w;
}

Status WebWindow::build() {
    const config::BuildConfig& config = app_.config();
    auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* ucm = content.get();

    // The shell's own scripts come first, so the page scripts find the bridge.
    if (config.global_bridge) bridge_.install(ucm);
    for (const auto& name : {std::string(single_instance_component_name), std::string(deep_link_component_name),
                             std::string(link_opener_component_name)}) {
        if (Component* c = app_.component(name)) {
            for (const auto& s : c->page_scripts()) add_document_start_script(ucm, s);
        }
    }
    for (const auto& s : options_.init_scripts) add_document_start_script(ucm, s);

    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    apply_rendering(settings.get(), app_.rendering_path());
    if (!options_.user_agent.empty()) webkit_settings_set_user_agent(settings.get(), options_.user_agent.c_str());

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", app_.network_session(),
                                         "user-content-manager", ucm, "settings", settings.get(), nullptr));
    if (!view_) return Error{"nao foi possivel criar a visao web"};

    g_signal_connect(
        view_, "decide-policy",
        G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t, gpointer self) -> gboolean {
            return static_cast<WebWindow*>(self)->on_decide_policy(d, t);
        }),
        this);
    // Script-opened windows (window.open) come here without a policy decision.
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer self) -> GtkWidget* {
                         auto* w = static_cast<WebWindow*>(self);
                         w->follow(w->decide(action, true), nullptr);
                         return nullptr;
                     }),
                     this);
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

    if (!options_.top_level_block_rules.empty()) {
        std::weak_ptr<Handle> handle = handle_;
        app_.compile_content_rules(options_.top_level_block_rules, [handle](WebKitUserContentFilter* filter) {
            auto alive = handle.lock();
            if (!alive || !alive->window || !alive->window->view_) return;
            WebWindow* w = alive->window;
            webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(w->view_), filter);
            w->top_level_rules_ready_ = true;
        });
    }

    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window_, options_.title.c_str());
    build_chrome(GTK_WIDGET(view_));
    set_icon_after_first_load(window_, view_, std::string(config.identifier));

    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* w = static_cast<WebWindow*>(self);
                         w->window_ = nullptr;
                         w->view_ = nullptr;
                         w->bridge_.next_document();
                         w->app_.window_closed(w);
                     }),
                     this);

    const std::string start = options_.start_url
                                  ? options_.start_url->href()
                                  : std::string(asset_scheme) + "://" + asset_host + "/" + options_.start_embedded_path;
    // The first load starts once the setup step is over, so that a navigation asked
    // for meanwhile (a start-up link) replaces the start address instead of racing it.
    pending_start_ = start;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer handle) -> gboolean {
            auto* w = (*static_cast<std::shared_ptr<Handle>*>(handle))->window;
            if (w && w->view_ && w->pending_start_) {
                webkit_web_view_load_uri(w->view_, w->pending_start_->c_str());
                w->pending_start_.reset();
            }
            // Shown once the load is under way: WebKit starts its processes while GTK
            // realises the window, instead of after it.
            if (w && w->window_) gtk_window_present(w->window_);
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Handle>(handle_), [](gpointer p) { delete static_cast<std::shared_ptr<Handle>*>(p); });
    return ok_status();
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
    };
    for (const auto& [trigger, action] : keys) {
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(shortcuts),
            gtk_shortcut_new(gtk_shortcut_trigger_parse_string(trigger), gtk_named_action_new(action)));
    }
    gtk_widget_add_controller(GTK_WIDGET(window_), shortcuts);

    // The page with the window's notices over it.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), page);
    notice_ = std::make_unique<Notice>(GTK_OVERLAY(overlay));

    // Sizes are the web view's: the header bar comes on top of them.
    int header_height = 0;
    gtk_widget_measure(header, GTK_ORIENTATION_VERTICAL, -1, nullptr, &header_height, nullptr, nullptr);
    gtk_widget_set_size_request(page, static_cast<int>(options_.min_width), static_cast<int>(options_.min_height));
    gtk_window_set_default_size(window_, static_cast<int>(options_.width),
                                static_cast<int>(options_.height) + header_height);
    gtk_window_set_child(window_, overlay);
    // The window's frame takes a theme-dependent share of the default size: once the
    // page area has its first size, the window is grown by what it lacks.
    gtk_widget_add_tick_callback(
        page,
        +[](GtkWidget* view, GdkFrameClock*, gpointer self) -> gboolean {
            auto* w = static_cast<WebWindow*>(self);
            const int width = gtk_widget_get_width(view), height = gtk_widget_get_height(view);
            if (width <= 0 || height <= 0) return G_SOURCE_CONTINUE;
            const int dx = static_cast<int>(w->options_.width) - width;
            const int dy = static_cast<int>(w->options_.height) - height;
            if (dx != 0 || dy != 0) {
                int default_width = 0, default_height = 0;
                gtk_window_get_default_size(w->window_, &default_width, &default_height);
                gtk_window_set_default_size(w->window_, default_width + dx, default_height + dy);
            }
            return G_SOURCE_REMOVE;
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

std::string WebWindow::wanted_address() const {
    if (const auto shown = Url::parse(committed_uri_)) {
        if (auto wanted = load_failure::wanted_address(*shown)) return std::move(*wanted);
    }
    return committed_uri_;
}

void WebWindow::reload(bool bypass_cache) {
    // On the program's failure page a reload is another attempt at the wanted page.
    const std::string wanted = wanted_address();
    if (wanted != committed_uri_) {
        webkit_web_view_load_uri(view_, wanted.c_str());
    } else if (bypass_cache) {
        webkit_web_view_reload_bypass_cache(view_);
    } else {
        webkit_web_view_reload(view_);
    }
}

void WebWindow::zoom(int direction) {
    const double level = direction == 0 ? 1.0 : zoom::step(webkit_web_view_get_zoom_level(view_), direction);
    webkit_web_view_set_zoom_level(view_, level);
}

bool WebWindow::on_load_failed(const char* failing_uri, const GError* error) {
    const std::string uri = failing_uri ? failing_uri : "";
    const auto reason = load_failure::classify(error ? g_quark_to_string(error->domain) : "", error ? error->code : 0,
                                               platform::network_available());
    switch (reason) {
        case load_failure::Reason::none:
            return TRUE;
        case load_failure::Reason::blocked:
            // A top-level load of another site, stopped before its request. It goes
            // to the browser only when the user clicked for it: a frame may try to
            // send the page away by itself.
            if (uri == clicked_in_frame_ || uri == page_sent_away_) platform::open_url_and_wait(uri);
            clicked_in_frame_.clear();
            page_sent_away_.clear();
            return TRUE;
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
    webkit_web_view_load_uri(view_, load_failure::page_address(reason, wanted, failed_attempts_).c_str());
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
    const auto url = Url::parse(address ? address : "");
    if (!url || (options_.download_filter && !options_.download_filter(*url))) {
        webkit_download_cancel(download);
        return;
    }
    std::weak_ptr<Handle> handle = handle_;
    save_download(download, platform::downloads_folder(), [handle](Result<std::filesystem::path> saved) {
        auto alive = handle.lock();
        if (!alive || !alive->window || !alive->window->notice_) return;
        Notice& notice = *alive->window->notice_;
        if (!saved) {
            notice.show("Nao consegui baixar o arquivo: " + saved.error(), {});
            return;
        }
        const std::filesystem::path file = saved.value();
        notice.show(file.filename().string() + " baixado",
                    {{"Abrir", [file] { (void)platform::start_opener(file.string()); }},
                     {"Mostrar na pasta", [file] { platform::reveal_file(file); }}});
    });
}

void WebWindow::close() {
    if (window_) gtk_window_destroy(window_);
}

void WebWindow::navigate(const Url& url) {
    if (pending_start_)
        pending_start_ = url.href();
    else if (view_)
        webkit_web_view_load_uri(view_, url.href().c_str());
}

void WebWindow::focus() {
    if (window_) gtk_window_present(window_);
}

void WebWindow::on_load_changed(WebKitLoadEvent event) {
    if (event == WEBKIT_LOAD_FINISHED) app_.release_memory_when_idle();
    if (event != WEBKIT_LOAD_COMMITTED || !view_) return;
    const char* uri = webkit_web_view_get_uri(view_);
    committed_uri_ = uri ? uri : "";
    bridge_.next_document();
    // A page of its own again: the next failure is a first one.
    if (wanted_address() == committed_uri_) {
        failed_uri_.clear();
        failed_attempts_ = 0;
    }
}

namespace {

std::optional<Url> action_url(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return Url::parse(uri ? uri : "");
}

}  // namespace

bool WebWindow::on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return false;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    follow(decide(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION), decision);
    return true;
}

WebWindow::Course WebWindow::decide(WebKitNavigationAction* action, bool new_window) const {
    const auto url = action_url(action);
    if (!url) return {Step::refuse, {}};
    const bool gesture = webkit_navigation_action_is_user_gesture(action);
    if (new_window) {
        // The program has one window: what may leave goes to the system's browser instead.
        const bool outside = options_.navigation_handler &&
                             options_.navigation_handler({*url, gesture, true}) == NavigationVerdict::open_outside;
        return {outside ? Step::open_outside : Step::refuse, url->href()};
    }
    const NavigationVerdict verdict =
        options_.navigation_handler ? options_.navigation_handler({*url, gesture, false}) : NavigationVerdict::stay;
    switch (verdict) {
        case NavigationVerdict::stay:
            return {Step::load, url->href()};
        case NavigationVerdict::stay_in_frame:
            if (const char* shown = webkit_web_view_get_uri(view_);
                webkit_navigation_action_is_redirect(action) && shown && url->href() == shown) {
                // The top-level document is being redirected there: a page of the
                // service sends the user on, which is the browser's job.
                return {Step::open_outside, url->href()};
            }
            if (gesture) return {Step::ask_where_clicked, url->href()};
            // A frame loads it. Should it be the top-level document, the rules stop it
            // before its request (on_load_failed), and it goes to the browser when the
            // page itself sent it there, not a frame of another site.
            if (top_level_rules_ready_)
                return {sent_by_shown_page(action) ? Step::load_sent_by_page : Step::load, url->href()};
            return {Step::refuse, url->href()};
        case NavigationVerdict::open_outside:
            return {Step::open_outside, url->href()};
        case NavigationVerdict::drop:
            return {Step::refuse, url->href()};
    }
    return {Step::refuse, url->href()};
}

void WebWindow::follow(const Course& course, WebKitPolicyDecision* decision) {
    switch (course.step) {
        case Step::load:
            if (decision) webkit_policy_decision_use(decision);
            break;
        case Step::load_sent_by_page:
            page_sent_away_ = course.url;
            if (decision) webkit_policy_decision_use(decision);
            break;
        case Step::refuse:
            if (decision) webkit_policy_decision_ignore(decision);
            break;
        case Step::open_outside:
            platform::open_url_and_wait(course.url);
            if (decision) webkit_policy_decision_ignore(decision);
            break;
        case Step::ask_where_clicked:
            if (decision) decide_clicked_site(decision, course.url);
            break;
    }
}

bool WebWindow::sent_by_shown_page(WebKitNavigationAction* action) const {
    // The request names the document that asked for it; a page that hides that (no
    // referrer) is not taken for the one shown.
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
    const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    const auto from = Url::parse(referrer ? referrer : "");
    const auto shown = Url::parse(committed_uri_);
    return from && shown && from->origin() == shown->origin() && from->origin() != "null";
}

void WebWindow::decide_clicked_site(WebKitPolicyDecision* decision, const std::string& url) {
    // The engine does not say which frame a navigation is for. A click inside a frame
    // moves the top document's focus to that frame's element, so a click on another
    // site's link while the focus is in a frame is that frame's business; otherwise
    // the page itself would leave, and the site goes to the browser instead (without
    // starting a navigation, which would cancel the page's own requests).
    struct Pending {
        GObjectPtr<WebKitPolicyDecision> decision;
        std::string url;
        std::weak_ptr<Handle> handle;
    };
    constexpr char in_frame[] =
        "(function () { var e = document.activeElement;"
        " return !!e && /^(IFRAME|FRAME|OBJECT|EMBED)$/.test(e.nodeName); })()";
    webkit_web_view_evaluate_javascript(
        view_, in_frame, -1, bridge_world, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            auto value = GObjectPtr<JSCValue>::adopt(
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
            const bool frame = value && jsc_value_to_boolean(value.get());
            if (frame) {
                // Should it be a link of that frame that targets the top (_top), the
                // rules stop it and the user's click takes it to the browser.
                if (auto alive = pending->handle.lock(); alive && alive->window)
                    alive->window->clicked_in_frame_ = pending->url;
                webkit_policy_decision_use(pending->decision.get());
                return;
            }
            platform::open_url_and_wait(pending->url);
            webkit_policy_decision_ignore(pending->decision.get());
        },
        new Pending{GObjectPtr<WebKitPolicyDecision>::share(decision), url, handle_});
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
