#include "shell/web_window.hpp"

#include "core/download_name.hpp"
#include "core/zoom.hpp"
#include "shell/download_file.hpp"
#include "shell/leave_page_dialog.hpp"
#include "shell/platform.hpp"
#include "shell/rendering.hpp"
#include "shell/window_icon.hpp"

namespace qv::shell {
namespace {

// How long a page may take to answer whether it may close (a page whose process hangs
// answers never): after that the window closes anyway.
constexpr guint close_answer_seconds = 5;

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

WebWindow::WebWindow(AppImpl& app, WindowOptions options)
    : app_(app),
      options_(std::move(options)),
      sources_(options_.page_source ? options_.page_source : [](const Url&) { return trust::Source::foreign_page; }),
      bridge_(app, options_.label, committed_uri_),
      alive_(std::make_shared<Alive>()) {
    alive_->window = this;
}

WebWindow::~WebWindow() {
    alive_->window = nullptr;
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
    add_document_start_script(ucm, config::script_request_source(), bridge_world);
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
    // Script-opened windows (window.open) come here without a policy decision.
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer self) -> GtkWidget* {
                         static_cast<WebWindow*>(self)->judge(action, trust::Kind::new_window, {});
                         return nullptr;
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
                         const bool granted = static_cast<WebWindow*>(self)->permission_granted();
                         webkit_permission_state_query_finish(
                             query, granted ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
                         return TRUE;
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
            notice.show("Nao consegui baixar o arquivo: " + saved.error(), {});
            return;
        }
        const std::filesystem::path file = saved.value();
        std::vector<NoticeAction> actions;
        // A file that would run what it holds is shown in its folder, never opened from here.
        if (!downloads::runs_code_when_opened(file.filename().string()))
            actions.push_back({"Abrir", [file] { (void)platform::start_opener(file.string()); }});
        actions.push_back({"Mostrar na pasta", [file] { platform::reveal_file(file); }});
        notice.show(file.filename().string() + " baixado", std::move(actions));
    });
}

void WebWindow::close() {
    if (window_) gtk_window_destroy(window_);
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

bool WebWindow::permission_granted() const {
    // The engine does not say which frame asks: the shown page is the one asking.
    trust::Request asked;
    asked.kind = trust::Kind::permission;
    asked.user_gesture = true;
    if (auto shown = Url::parse(committed_uri_)) {
        asked.address = *shown;
        asked.source = options_.page_source ? options_.page_source(*shown) : trust::Source::foreign_page;
    }
    return decide(asked) == trust::Answer::allow;
}

void WebWindow::on_permission(WebKitPermissionRequest* request) {
    // Every request gets an answer: one left unanswered gets the engine's default,
    // which grants some kinds.
    if (permission_granted())
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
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

void WebWindow::judge(WebKitNavigationAction* action, trust::Kind kind, GObjectPtr<WebKitPolicyDecision> decision) {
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
            if (g.request.kind == trust::Kind::new_window) break;  // one window: nothing opens in a new one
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
