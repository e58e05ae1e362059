#pragma once
// A native window holding one web view: scripts, navigation hook and page bridge.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/app_impl.hpp"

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
    bool closed() const { return window_ == nullptr; }
    void close();

    struct Life;  // what outlives the window for late answers

private:
    WebWindow(AppImpl& app, WindowOptions options);
    Status build();
    void on_call(std::string_view message, WebKitScriptMessageReply* reply, JSCContext* context);
    bool on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void on_new_window(WebKitNavigationAction* action);
    void on_load_changed(WebKitLoadEvent event);

    AppImpl& app_;
    WindowOptions options_;
    GtkWindow* window_ = nullptr;    // owned by GTK's toplevel list
    WebKitWebView* view_ = nullptr;  // owned by the window
    std::string committed_uri_;
    std::optional<std::string> pending_start_;  // the first address, until it is loaded
    std::shared_ptr<Life> life_;
};

void show_about(GtkWindow* parent, const config::BuildConfig& config);

}  // namespace qv::shell
