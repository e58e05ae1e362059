#pragma once
// A native window holding one web view: its menu and keys, scripts, navigation hook,
// failed loads and downloads; the page bridge is its own (bridge.hpp).

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/load_failure.hpp"
#include "shell/app_impl.hpp"
#include "shell/bridge.hpp"
#include "shell/notice.hpp"

namespace qv::shell {

class WebWindow final : public Window {
public:
    static Result<std::unique_ptr<WebWindow>> create(AppImpl& app, WindowOptions options);
    ~WebWindow() override;

    const std::string& label() const override { return options_.label; }
    void navigate(const Url& url) override;
    void focus() override;
    std::string current_address() const override { return committed_uri_; }

    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return view_; }
    bool closed() const { return window_ == nullptr; }
    void close();

    // A file that one of the window's pages hands over.
    void on_download(WebKitDownload* download);

    struct Handle;  // what outlives the window for late callbacks

private:
    WebWindow(AppImpl& app, WindowOptions options);
    Status build();
    void build_chrome(GtkWidget* page);
    void install_actions();
    // What the window does with a navigation it is asked about: decided first, without
    // acting, then followed in one place.
    enum class Step {
        load,
        load_sent_by_page,  // load it, noting that the page shown sent itself there
        refuse,
        open_outside,       // load nothing; the system's browser opens it
        ask_where_clicked,  // a click: where the focus is tells whether a frame or the page asked
    };
    struct Course {
        Step step;
        std::string url;
    };
    bool on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    // New windows are asked for apart: by a policy decision (a link's target) or, for
    // script-opened ones, without one.
    Course decide(WebKitNavigationAction* action, bool new_window) const;
    // `decision` is null for script-opened windows, which have nothing to answer.
    void follow(const Course& course, WebKitPolicyDecision* decision);
    void decide_clicked_site(WebKitPolicyDecision* decision, const std::string& url);
    bool sent_by_shown_page(WebKitNavigationAction* action) const;
    void on_load_changed(WebKitLoadEvent event);
    bool on_load_failed(const char* failing_uri, const GError* error);
    void on_web_process_terminated(WebKitWebProcessTerminationReason reason);
    void show_failure(load_failure::Reason reason, const std::string& wanted);
    // The address the user wants to see: the page shown, or the one the program's
    // failure page stands in for.
    std::string wanted_address() const;
    void reload(bool bypass_cache);
    void zoom(int direction);

    AppImpl& app_;
    WindowOptions options_;
    GtkWindow* window_ = nullptr;    // owned by GTK's toplevel list
    WebKitWebView* view_ = nullptr;  // owned by the window
    std::unique_ptr<Notice> notice_;
    std::string committed_uri_;
    std::optional<std::string> pending_start_;  // the first address, until it is loaded
    bool top_level_rules_ready_ = false;
    std::string clicked_in_frame_;  // the last site a click inside a frame went to
    std::string page_sent_away_;    // the last site the page shown went to by itself
    std::string failed_uri_;        // the address of the last failed load, and how often in a row
    unsigned failed_attempts_ = 0;
    std::optional<std::chrono::steady_clock::time_point> last_crash_;
    Bridge bridge_;  // after committed_uri_, which it reads
    std::shared_ptr<Handle> handle_;
};

void show_about(GtkWindow* parent, const config::BuildConfig& config);

}  // namespace qv::shell
