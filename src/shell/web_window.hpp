#pragma once
// A native window holding one web view: its menu and keys, scripts, the decisions on
// what its pages ask for, failed loads, downloads and closing; the page bridge is its
// own (bridge.hpp). Each of these jobs is defined in a file of its own:
// web_window.cpp (the window, its view and its loads), web_window_chrome.cpp,
// web_window_recovery.cpp, web_window_state.cpp, web_window_downloads.cpp,
// web_window_requests.cpp, web_window_permissions.cpp and web_window_login.cpp.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/focus_cycle.hpp"
#include "core/load_failure.hpp"
#include "core/window_state.hpp"
#include "shell/bridge.hpp"
#include "shell/callbacks.hpp"
#include "shell/find_bar.hpp"
#include "shell/notice.hpp"
#include "shell/request_sources.hpp"
#include "shell/window_host.hpp"

namespace qv::shell {

class LoginDialog;

class WebWindow final : public Window {
public:
    static Result<std::unique_ptr<WebWindow>> create(WindowHost& app, WindowOptions options);
    // A pop-up of `opener`'s page: a window of its own on the same page process and
    // session, with the opener's rules and scripts. It shows nothing until `approve`
    // (or was approved when made).
    static Result<std::unique_ptr<WebWindow>> create_popup(WindowHost& app, WebWindow& opener, std::string label,
                                                           bool approved);
    ~WebWindow() override;

    const std::string& label() const override { return options_.label; }
    void navigate(const Url& url) override;
    void focus() override;
    void request_close() override;
    std::string current_address() const override { return committed_uri_; }
    void show_notice(const std::string& key, const std::string& message, std::vector<NoticeAction> actions,
                     std::optional<std::chrono::seconds> visible) override;
    void hide_notice(const std::string& key) override;

    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return view_; }
    bool closed() const { return window_ == nullptr; }
    bool is_popup() const { return popup_; }
    // Closes the window at once, without asking its page.
    void close();

    // The origin of the window's start page, when the window's decision lets a page of
    // it show notifications.
    std::optional<Url> notifying_origin() const;

    // A file that one of the window's pages hands over.
    void on_download(WebKitDownload* download);

private:
    // The program's own failure page (which stands in for an address it could not show).
    static bool is_failure_page(const Url& url);
    // A request for the address `uri`, or nothing when it is no address.
    static std::optional<trust::Request> request_for(const char* uri, trust::Kind kind, trust::Target target);

    WebWindow(WindowHost& app, WindowOptions options);
    Status build();
    // The opener's decision on what this pop-up was opened for: it shows it, or closes.
    void approve(trust::Answer answer);
    // A new window the engine is about to make: a window of the program for a pop-up
    // the decision lets open, or nothing.
    GtkWidget* on_create(WebKitNavigationAction* action);
    void show_popup();
    void connect_view_signals();
    bool on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    bool on_show_notification(WebKitNotification* notification);
    bool on_close_request();
    void on_view_close();
    // A server's or a proxy's request for a login: the window's decision, then the
    // program's own dialog (login_dialog.hpp).
    bool on_authenticate(WebKitAuthenticationRequest* request);
    void on_ready_to_show();
    void build_chrome(GtkWidget* page);
    // Makes the page area the size the window was asked for, once it is laid out.
    void fit_page_area();
    void install_actions();
    void on_destroyed();
    void on_realized();
    void on_maximized_changed();
    // The mouse's back and forward buttons (the gesture, the signal's emitter, comes last).
    void on_mouse_button(int presses, double x, double y, GtkGestureClick* gesture);
    void on_page_pressed();
    // The keyboard's way through the page and the window's own parts.
    bool on_focus_key(guint key, guint code, GdkModifierType state);
    void on_page_gave_focus_up();
    void move_focus(focus::Move move, bool from_page);
    bool focus_in_page(GtkWidget* focus) const;
    // The window's own controls that are showing, in the keyboard's order, and how many
    // each region (the top notice, the notice, the find bar) has.
    std::vector<GtkWidget*> native_controls(std::vector<std::size_t>& regions) const;

    // Loads an address on the program's own account.
    void load(const std::string& href);

    // Navigations and new windows: the facts gathered, the page asked when only it can
    // tell who asked, then the decision carried out. `decision` is empty for windows a
    // script opened, which have nothing to answer.
    void judge(WebKitNavigationAction* action, trust::Kind kind, GObjectPtr<WebKitPolicyDecision> decision);
    bool needs_page(const GatheredRequest& gathered) const;
    void carry_out(const GatheredRequest& gathered, WebKitPolicyDecision* decision);
    // Whether an allowed load must wait for the content rules: it would be stopped by
    // them, should it turn out to be the top-level document's.
    bool waits_for_rules(const GatheredRequest& gathered) const;
    void on_rules_settled();
    // The top-level document's response: the last word before it replaces the page.
    bool on_response(WebKitResponsePolicyDecision* decision);
    bool on_permission(WebKitPermissionRequest* request);
    bool permission_granted(WebKitPermissionStateQuery* query) const;
    // What a page's permission query says matches what a request would get.
    bool on_permission_query(WebKitPermissionStateQuery* query);
    // Who a document of `origin` in the window is.
    trust::Source asked_by(const Url& origin) const;
    // The window's decision on a request; without one nothing is allowed.
    trust::Answer decide(const trust::Request& request) const;
    // Cancels a download the decision refused, saying so to the service's page when
    // plain http alone was the cause.
    void refuse_download(WebKitDownload* download, const trust::Request& asked);
    // What the decision refused, for the program's log: the kind, the origin, who asked.
    void record_refusal(const trust::Request& request);
    bool on_script_dialog(WebKitScriptDialog* dialog);

    void on_load_changed(WebKitLoadEvent event);
    bool on_load_failed(WebKitLoadEvent event, const char* failing_uri, GError* error);
    bool on_certificate_failed(const char* failing_uri, GTlsCertificate* certificate, GTlsCertificateFlags errors);
    void on_web_process_terminated(WebKitWebProcessTerminationReason reason);
    // The first time the caret is in a text field, spelling is asked for.
    void on_editor_state_changed(WebKitEditorState* state);
    void show_failure(load_failure::Reason reason, const std::string& wanted);
    // The address the user wants to see: the page shown, or the one the program's
    // failure page stands in for.
    std::string wanted_address() const;
    // Only web pages of the service and of this machine are loaded again in place of
    // the failure page.
    bool may_stand_in_for(const Url& address) const;
    void reload(bool bypass_cache);
    void zoom(int direction);
    void go_back();
    void go_forward();

    // The size, maximized state and zoom the window opens with: the last run's, where
    // it keeps them.
    void restore_state();
    // Keeps the window's state a moment after it last changed, or now.
    void save_state_soon();
    void save_state();

    WindowHost& app_;
    WindowOptions options_;
    GtkWindow* window_ = nullptr;    // owned by GTK's toplevel list
    WebKitWebView* view_ = nullptr;  // owned by the window
    std::unique_ptr<Notice> notice_;
    std::unique_ptr<Notice> connection_notice_;  // while the page shown came over plain http
    std::unique_ptr<FindBar> find_bar_;
    std::optional<std::filesystem::path> state_file_;  // where the window keeps its state, if it does
    window_state::Size normal_size_;  // the page area's size when the window was last neither maximized nor shrunk
    guint save_timer_ = 0;
    // Opened maximized: the system gives it no size of its own to come back to, so it
    // is fitted when first unmaximized.
    bool opened_maximized_ = false;
    int fit_tries_left_ = 0;
    int fit_frames_left_ = 0;  // and within about two seconds of frames
    int fit_last_width_ = -1, fit_last_height_ = -1;
    std::string committed_uri_;
    std::optional<std::string> pending_start_;  // the first address, until it is loaded
    RequestSources sources_;
    enum class Rules { compiling, ready, failed } rules_ = Rules::compiling;
    std::vector<std::function<void()>> waiting_for_rules_;
    // The address the program's failure page stands in for, kept here: the page's own
    // address can be written by anyone who navigates to it.
    std::optional<Url> standing_in_for_;
    std::string failed_uri_;  // the address of the last failed load, and how often in a row
    unsigned failed_attempts_ = 0;
    std::optional<std::chrono::steady_clock::time_point> last_crash_;
    bool closing_ = false;  // the page was asked whether it may close
    // When a navigation was last let through: the engine asks the page whether it may
    // be left right after that.
    std::optional<gint64> navigation_allowed_us_;
    // A Tab pressed while the page had the focus, until the page keeps or gives it up.
    struct TabFromPage {
        gint64 when;
        focus::Move move;
    };
    std::optional<TabFromPage> tab_from_page_;
    bool text_field_seen_ = false;
    WeakRef<LoginDialog> login_;  // the login dialog open over the window, if any
    guint close_timer_ = 0;
    Bridge bridge_;  // after committed_uri_, which it reads
    // What late callbacks hold of the window; emptied as soon as it is destroyed.
    SelfRef<WebWindow> self_{this};

    // Pop-ups: the opener's view while this one is made, whether it waits for its
    // opener's decision, and the loads it holds meanwhile.
    WebKitWebView* related_ = nullptr;
    bool popup_ = false;
    bool awaiting_opener_ = false;
    bool ready_to_show_ = false;
    std::vector<GObjectPtr<WebKitPolicyDecision>> held_;
    std::vector<std::string> approved_popups_;  // new-window links let through, until their window is made
};

}  // namespace qv::shell
