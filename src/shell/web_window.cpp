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
constexpr std::chrono::seconds close_answer_time{5};
// The name web/foco.js posts to when the page gives the keyboard focus up.
constexpr char focus_handler[] = "qvFoco";

}  // namespace

WebWindow::WebWindow(WindowHost& app, WindowOptions options)
    : app_(app),
      options_(std::move(options)),
      sources_(options_.page_source ? options_.page_source : [](const Url&) { return trust::Source::foreign_page; }),
      bridge_(
          app.config().permissions, [&app](Call& call) { app.route_call(call); }, options_.label, committed_uri_, view_,
          [&app](std::string_view kind, std::string_view text) { app.record_event(kind, text); }) {}

WebWindow::~WebWindow() {
    self_.clear();
    close();
}

Result<std::unique_ptr<WebWindow>> WebWindow::create(WindowHost& app, WindowOptions options) {
    std::unique_ptr<WebWindow> w(new WebWindow(app, std::move(options)));
    if (auto s = w->build(); !s) return Error{s.error()};
    return w;
}

Result<std::unique_ptr<WebWindow>> WebWindow::create_popup(WindowHost& app, WebWindow& opener, std::string label,
                                                           bool approved) {
    if (!opener.view_) return Error{"a janela que abriu esta já foi fechada"};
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
    // In every frame: the top document reads the user's input in the frames of its origin.
    add_document_start_script(ucm, config::script_request_source(), bridge_world, Frames::all);
    add_document_start_script(ucm, config::script_notifications());
    add_document_start_script(ucm, config::script_focus(), bridge_world);
    webkit_user_content_manager_register_script_message_handler(ucm, focus_handler, bridge_world);
    connect<&WebWindow::on_page_gave_focus_up>(ucm, (std::string("script-message-received::") + focus_handler).c_str(),
                                               self_.weak());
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
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_.web_context(), "network-session",
                                             app_.network_session(), "user-content-manager", ucm, "settings", settings.get(), nullptr));
    }
    if (!view_) return Error{"não foi possível criar a visão web"};
    connect_view_signals();

    if (options_.top_level_block_rules.empty()) {
        rules_ = Rules::ready;
    } else {
        app_.compile_content_rules(options_.top_level_block_rules, [self = self_.weak()](WebKitUserContentFilter* filter) {
            WebWindow* w = self.get();
            if (!w) return;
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

    connect<&WebWindow::on_destroyed>(window_, "destroy", self_.weak());
    connect<&WebWindow::on_close_request>(window_, "close-request", self_.weak());

    if (popup_) {
        connect<&WebWindow::on_ready_to_show>(view_, "ready-to-show", self_.weak());
        return ok_status();
    }

    const std::string start = options_.start_url
                                  ? options_.start_url->href()
                                  : std::string(asset_scheme) + "://" + asset_host + "/" + options_.start_embedded_path;
    // The first load starts once the setup step is over, so that a navigation asked
    // for meanwhile (a start-up link) replaces the start address instead of racing it.
    pending_start_ = start;
    run_when_idle(
        [self = self_.weak()] {
            WebWindow* w = self.get();
            if (!w) return;
            if (w->pending_start_) w->load(*std::exchange(w->pending_start_, std::nullopt));
            // Shown once the load is under way: WebKit starts its processes while GTK
            // realises the window, instead of after it.
            gtk_window_present(w->window_);
        },
        G_PRIORITY_DEFAULT);
    return ok_status();
}

bool WebWindow::on_close_request() {
    // The close button asks the page first, as quitting does.
    request_close();
    return true;
}

void WebWindow::on_view_close() {
    // The page agreed to close (or had nothing to ask). Unasked, it is a page's own
    // window.close(), or a frame's top.close() from any site: that closes a pop-up,
    // but the main window is the user's to close, with what was typed in it.
    if (popup_ || closing_) close();
}

void WebWindow::on_ready_to_show() {
    // The engine loads what the page opened the pop-up for; the window shows once the
    // page is ready and its opener agreed.
    ready_to_show_ = true;
    if (!awaiting_opener_) show_popup();
}

namespace {

bool on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*) {
    fit_context_menu(menu);
    return false;
}

}  // namespace

void WebWindow::connect_view_signals() {
    const auto self = self_.weak();
    connect<&WebWindow::on_decide_policy>(view_, "decide-policy", self);
    // New windows: those of a link the window let through, and script-opened ones
    // (window.open), which come here without a policy decision.
    connect<&WebWindow::on_create>(view_, "create", self);
    connect<&WebWindow::on_permission>(view_, "permission-request", self);
    connect<&WebWindow::on_permission_query>(view_, "query-permission-state", self);
    connect<&on_context_menu>(view_, "context-menu");
    connect<&WebWindow::on_show_notification>(view_, "show-notification", self);
    connect<&WebWindow::on_script_dialog>(view_, "script-dialog", self);
    connect<&WebWindow::on_view_close>(view_, "close", self);
    connect<&WebWindow::on_authenticate>(view_, "authenticate", self);
    connect<&WebWindow::on_load_changed>(view_, "load-changed", self);
    connect<&WebWindow::on_load_failed>(view_, "load-failed", self);
    connect<&WebWindow::on_certificate_failed>(view_, "load-failed-with-tls-errors", self);
    connect<&WebWindow::on_web_process_terminated>(view_, "web-process-terminated", self);
    connect<&WebWindow::on_editor_state_changed>(webkit_web_view_get_editor_state(view_), "changed", self);
}

void WebWindow::on_editor_state_changed(WebKitEditorState* state) {
    // Pasting is possible exactly where the caret is in editable text.
    if (!text_field_seen_ && webkit_editor_state_is_paste_available(state)) {
        text_field_seen_ = true;
        app_.text_field_in_use();
    }
}

bool WebWindow::on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return on_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    judge(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? trust::Kind::new_window : trust::Kind::navigation,
          GObjectPtr<WebKitPolicyDecision>::share(decision));
    return true;
}

bool WebWindow::on_show_notification(WebKitNotification* notification) {
    // A click on one of the page's notifications brings its window forward.
    connect(notification, "clicked", [self = self_.weak()] {
        if (WebWindow* w = self.get()) w->focus();
    });
    return false;
}

void WebWindow::on_destroyed() {
    // Late callbacks find the window gone from here on, before its widgets are freed.
    self_.clear();
    if (close_timer_) g_source_remove(std::exchange(close_timer_, 0));
    if (save_timer_) g_source_remove(std::exchange(save_timer_, 0));
    find_bar_.reset();
    notice_.reset();
    connection_notice_.reset();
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
    const auto shown = Url::parse(committed_uri_);
    // Anyone on the way could have written a page that came over plain http: the window
    // says so for as long as it shows one.
    if (connection_notice_) {
        if (shown && trust::plain_http(*shown))
            connection_notice_->show("http", "Esta página não usa conexão segura (http)", {}, std::nullopt);
        else
            connection_notice_->hide();
    }
    // A page of its own again: the next failure is a first one.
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
    if (notice_) notice_->hide_for(key);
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
    close_timer_ = start_timer(close_answer_time, [self = self_.weak()] {
        if (WebWindow* w = self.get()) {
            w->close_timer_ = 0;
            w->close();
        }
    });
}

}  // namespace qv::shell
