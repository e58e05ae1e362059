// The window and its web view: made, wired to the engine's signals, loading and
// closing; the other jobs of the window have files of their own (web_window_*.cpp).
#include "shell/web_window.hpp"

#include "core/shell_origins.hpp"
#include "shell/context_menu.hpp"
#include "shell/rendering.hpp"
#include "shell/window_icon.hpp"

namespace qv::shell {

bool WebWindow::is_failure_page(const Url& url) {
    return url.scheme() == asset_scheme && url.pathname() == load_failure::page_path;
}

std::optional<trust::Request> WebWindow::request_for(const char* uri, trust::Kind kind, trust::Target target) {
    auto url = Url::parse(uri ? uri : "");
    if (!url) return std::nullopt;
    trust::Request request;
    request.kind = kind;
    request.target = target;
    request.address = std::move(*url);
    return request;
}

namespace {

// How long a page may take to answer whether it may close (a page whose process hangs
// answers never): after that the window closes anyway.
constexpr guint close_answer_seconds = 5;

}  // namespace

WebWindow::WebWindow(WindowHost& app, WindowOptions options)
    : app_(app),
      options_(std::move(options)),
      sources_(options_.page_source ? options_.page_source : [](const Url&) { return trust::Source::foreign_page; }),
      bridge_(
          app.config().permissions, [&app](Call& call) { app.route_call(call); }, options_.label, committed_uri_,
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
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related_, "user-content-manager",
                                             ucm, "settings", settings.get(), nullptr));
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
    g_signal_connect(
        view_, "context-menu",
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

void WebWindow::load(const std::string& href) {
    if (!view_) return;
    sources_.program_loads(href);
    webkit_web_view_load_uri(view_, href.c_str());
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

}  // namespace qv::shell
