#include "shell/web_window.hpp"

#include <atomic>

#include "core/permissions.hpp"
#include "shell/platform.hpp"
#include "shell/rendering.hpp"
#include "shell/window_icon.hpp"

namespace qv::shell {
namespace {

constexpr char bridge_handler[] = "qvPonte";
constexpr char bridge_world[] = "quorvane";

void add_script(WebKitUserContentManager* ucm, std::string_view source, const char* world = nullptr) {
    const std::string text(source);
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
}

struct ReplyPtr {
    WebKitScriptMessageReply* p = nullptr;
    explicit ReplyPtr(WebKitScriptMessageReply* r) : p(webkit_script_message_reply_ref(r)) {}
    ReplyPtr(const ReplyPtr&) = delete;
    ~ReplyPtr() {
        if (p) webkit_script_message_reply_unref(p);
    }
};

// Same scheme, host and port: JavaScript's notion of one origin, also for the shell's
// own scheme, whose origin the URL standard calls opaque.
bool same_origin(const Url& a, const Url& b) {
    return a.scheme() == b.scheme() && a.hostname() == b.hostname() && a.port() == b.port();
}

}  // namespace

// Counts the documents the window has shown, so that an answer can tell whether the
// page that asked is still there.
struct WebWindow::Life {
    std::atomic<std::uint64_t> document{0};
    WebWindow* window = nullptr;  // null once the window is gone
};

struct Responder::State {
    ReplyPtr reply;
    GObjectPtr<JSCContext> context;
    std::weak_ptr<WebWindow::Life> life;
    std::uint64_t document = 0;
    nlohmann::json id;  // the page's number for the call, echoed in the answer
    bool answered = false;

    State(WebKitScriptMessageReply* r, JSCContext* c, std::weak_ptr<WebWindow::Life> l, std::uint64_t d)
        : reply(r), context(GObjectPtr<JSCContext>::share(c)), life(std::move(l)), document(d) {}

    void answer(nlohmann::json message) {
        if (answered) return;
        answered = true;
        auto window = life.lock();
        if (!window || window->document.load() != document) return;  // the page has gone
        message["id"] = id;
        const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        JSCValue* value = jsc_value_new_string(context.get(), text.c_str());
        webkit_script_message_reply_return_value(reply.p, value);
        g_object_unref(value);
    }
};

namespace {

// Answers are given on the user-interface thread, whichever thread finished the work.
void deliver(std::shared_ptr<Responder::State> state, nlohmann::json message) {
    if (g_main_context_is_owner(g_main_context_default())) {
        state->answer(std::move(message));
        return;
    }
    struct Pending {
        std::shared_ptr<Responder::State> state;
        nlohmann::json message;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            auto* pending = static_cast<Pending*>(p);
            pending->state->answer(std::move(pending->message));
            return G_SOURCE_REMOVE;
        },
        new Pending{std::move(state), std::move(message)}, [](gpointer p) { delete static_cast<Pending*>(p); });
}

}  // namespace

void Responder::resolve(const nlohmann::json& value) const { deliver(state_, {{"ok", true}, {"valor", value}}); }
void Responder::reject(const std::string& error) const { deliver(state_, {{"ok", false}, {"erro", error}}); }

WebWindow::WebWindow(AppImpl& app, WindowOptions options)
    : app_(app), options_(std::move(options)), life_(std::make_shared<Life>()) {
    life_->window = this;
}

WebWindow::~WebWindow() {
    life_->window = nullptr;
    close();
}

Result<std::unique_ptr<WebWindow>> WebWindow::create(AppImpl& app, WindowOptions options) {
    std::unique_ptr<WebWindow> w(new WebWindow(app, std::move(options)));
    if (auto s = w->build(); !s) return Error{s.error()};
    return w;
}

Status WebWindow::build() {
    const config::BuildConfig& config = app_.config();
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();

    // The shell's own scripts come first, so the page scripts find the bridge.
    if (config.global_bridge) {
        webkit_user_content_manager_register_script_message_handler_with_reply(ucm, bridge_handler, bridge_world);
        g_signal_connect(ucm, (std::string("script-message-with-reply-received::") + bridge_handler).c_str(),
                         G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                        gpointer self) -> gboolean {
                             GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
                             static_cast<WebWindow*>(self)->on_call(text ? text.get() : "", reply,
                                                                    jsc_value_get_context(message));
                             return TRUE;
                         }),
                         this);
        add_script(ucm, config::script_bridge_relay(), bridge_world);
        add_script(ucm, config::script_bridge_page());
    }
    for (const auto& name : {std::string(single_instance_component_name), std::string(deep_link_component_name),
                             std::string(link_opener_component_name)}) {
        if (Component* c = app_.component(name)) {
            for (const auto& s : c->page_scripts()) add_script(ucm, s);
        }
    }
    for (const auto& s : options_.init_scripts) add_script(ucm, s);

    WebKitSettings* settings = webkit_settings_new();
    apply_rendering(settings, app_.rendering_path());
    if (!options_.user_agent.empty()) webkit_settings_set_user_agent(settings, options_.user_agent.c_str());

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", app_.network_session(),
                                         "user-content-manager", ucm, "settings", settings, nullptr));
    g_object_unref(ucm);
    g_object_unref(settings);
    if (!view_) return Error{"nao foi possivel criar a visao web"};

    g_signal_connect(view_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t,
                                    gpointer self) -> gboolean {
                         return static_cast<WebWindow*>(self)->on_decide_policy(d, t);
                     }),
                     this);
    // Script-opened windows (window.open) come here without a policy decision.
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer self) -> GtkWidget* {
                         static_cast<WebWindow*>(self)->on_new_window(action);
                         return nullptr;
                     }),
                     this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer self) {
                         static_cast<WebWindow*>(self)->on_load_changed(e);
                     }),
                     this);

    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window_, options_.title.c_str());
    gtk_widget_insert_action_group(GTK_WIDGET(window_), "app", G_ACTION_GROUP(app_.gapp()));
    set_icon_after_first_load(window_, view_, std::string(config.identifier));

    // The standard application menu sits in the header bar.
    GtkWidget* header = gtk_header_bar_new();
    GMenu* menu = g_menu_new();
    const std::string about_label = "Sobre o " + std::string(config.product_name);
    g_menu_append(menu, about_label.c_str(), "app.about");
    g_menu_append(menu, "Sair", "app.quit");
    GtkWidget* menu_button = gtk_menu_button_new();
    gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(menu_button), "open-menu-symbolic");
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menu_button), G_MENU_MODEL(menu));
    gtk_widget_set_tooltip_text(menu_button, "Menu");
    gtk_menu_button_set_primary(GTK_MENU_BUTTON(menu_button), TRUE);  // F10 opens it
    g_object_unref(menu);
    gtk_header_bar_pack_end(GTK_HEADER_BAR(header), menu_button);
    gtk_window_set_titlebar(window_, header);

    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(shortcuts, GTK_PHASE_CAPTURE);
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts),
                                         gtk_shortcut_new(gtk_shortcut_trigger_parse_string("<Control>q"),
                                                          gtk_named_action_new("app.quit")));
    gtk_widget_add_controller(GTK_WIDGET(window_), shortcuts);

    // Sizes are the web view's: the header bar comes on top of them.
    int header_height = 0;
    gtk_widget_measure(header, GTK_ORIENTATION_VERTICAL, -1, nullptr, &header_height, nullptr, nullptr);
    gtk_widget_set_size_request(GTK_WIDGET(view_), static_cast<int>(options_.min_width),
                                static_cast<int>(options_.min_height));
    gtk_window_set_default_size(window_, static_cast<int>(options_.width),
                                static_cast<int>(options_.height) + header_height);
    gtk_window_set_child(window_, GTK_WIDGET(view_));
    // The window's frame takes a theme-dependent share of the default size: once the
    // page area has its first size, the window is grown by what it lacks.
    gtk_widget_add_tick_callback(
        GTK_WIDGET(view_),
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

    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* w = static_cast<WebWindow*>(self);
                         w->window_ = nullptr;
                         w->view_ = nullptr;
                         w->life_->document.fetch_add(1);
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
        +[](gpointer life) -> gboolean {
            auto* w = (*static_cast<std::shared_ptr<Life>*>(life))->window;
            if (w && w->view_ && w->pending_start_) {
                webkit_web_view_load_uri(w->view_, w->pending_start_->c_str());
                w->pending_start_.reset();
            }
            // Shown once the load is under way: WebKit starts its processes while GTK
            // realises the window, instead of after it.
            if (w && w->window_) gtk_window_present(w->window_);
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Life>(life_), [](gpointer p) { delete static_cast<std::shared_ptr<Life>*>(p); });
    return ok_status();
}

void WebWindow::close() {
    if (window_) gtk_window_destroy(window_);
}

void WebWindow::navigate(const Url& url) {
    if (pending_start_) pending_start_ = url.href();
    else if (view_) webkit_web_view_load_uri(view_, url.href().c_str());
}

void WebWindow::focus() {
    if (window_) gtk_window_present(window_);
}

void WebWindow::on_load_changed(WebKitLoadEvent event) {
    if (event != WEBKIT_LOAD_COMMITTED || !view_) return;
    const char* uri = webkit_web_view_get_uri(view_);
    committed_uri_ = uri ? uri : "";
    life_->document.fetch_add(1);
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
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        on_new_window(action);
        webkit_policy_decision_ignore(decision);
        return true;
    }
    const auto url = action_url(action);
    const bool allow = url && (!options_.navigation_handler || options_.navigation_handler(*url));
    if (allow) webkit_policy_decision_use(decision);
    else webkit_policy_decision_ignore(decision);
    return true;
}

void WebWindow::on_new_window(WebKitNavigationAction* action) {
    const auto url = action_url(action);
    // A blank new window is a page writing into it itself: there is nothing to open.
    if (!url || url->href() == "about:blank") return;
    // The program has one window: what the decision lets through goes to the system's
    // browser instead of a second one.
    if (!options_.navigation_handler || options_.navigation_handler(*url)) platform::open_url_and_wait(url->href());
}

void WebWindow::on_call(std::string_view message, WebKitScriptMessageReply* reply, JSCContext* context) {
    auto state = std::make_shared<Responder::State>(reply, context, life_, life_->document.load());
    Responder responder(state);
    // "<calling document's address>\n<the page's request as JSON>": the relay passes
    // the page's text on untouched, so a receipt's data is parsed once, here.
    const auto newline = message.find('\n');
    const std::string_view href = message.substr(0, newline);
    auto request = nlohmann::json::parse(newline == std::string_view::npos ? std::string_view() : message.substr(newline + 1),
                                         nullptr, false);
    if (request.is_object() && request.contains("id")) state->id = request["id"];
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
        responder.reject("pedido invalido");
        return;
    }
    Call call{std::move(request["cmd"].get_ref<std::string&>()), nlohmann::json::object(), responder};
    if (auto args = request.find("args"); args != request.end() && !args->is_null()) call.args = std::move(*args);

    // The caller is the top-level document that sent the call, and it must still be
    // the one the window has committed to.
    permissions::PageOrigin origin;
    const auto page = Url::parse(href);
    const auto committed = Url::parse(committed_uri_);
    bool known_page = page && committed && same_origin(*page, *committed);
    if (known_page) {
        origin.embedded = page->scheme() == asset_scheme;
        if (!origin.embedded) origin.url = page;
    }
    std::optional<std::string_view> address;
    if (call.args.is_object() && call.args.contains("url") && call.args["url"].is_string())
        address = call.args["url"].get_ref<const std::string&>();
    if (!known_page || !permissions::is_granted(app_.config().permissions, call.command, options_.label, origin, address)) {
        responder.reject("comando " + call.command + " nao permitido nesta pagina");
        return;
    }
    if (!call.args.is_object()) {
        responder.reject("argumentos de " + call.command + " devem ser um objeto");
        return;
    }
    app_.route_call(call);
}

void show_about(GtkWindow* parent, const config::BuildConfig& config) {
    const std::string name(config.product_name), version(config.version), description(config.description);
    const std::string title = "Sobre o " + name, icon(config.identifier);
    // The icon theme holds the program's icon in several sizes (see app.cpp).
    // The title goes last: setting the program name rewrites it.
    gtk_show_about_dialog(parent, "program-name", name.c_str(), "version", version.c_str(), "comments",
                          description.c_str(), "logo-icon-name", icon.c_str(), "title", title.c_str(), nullptr);
}

}  // namespace qv::shell
