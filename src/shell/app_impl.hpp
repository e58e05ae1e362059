#pragma once
// The shell's application object, shared by the shell's own source files only.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/rendering_rule.hpp"
#include "core/shell_origins.hpp"
#include "shell/components.hpp"
#include "shell/download_file.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/shell.hpp"

namespace qv::shell {

class WebWindow;

class AppImpl final : public App {
public:
    AppImpl(const config::BuildConfig& config, std::vector<std::unique_ptr<Component>> components, Dispatch dispatch,
            SetupStep setup, int argc, char** argv);
    ~AppImpl() override;

    // App
    const config::BuildConfig& config() const override { return config_; }
    Result<Window*> create_window(WindowOptions options) override;
    Window* window(const std::string& label) override;
    Result<std::filesystem::path> data_dir() const override;
    const std::vector<std::string>& start_arguments() const override { return start_args_; }
    Component* component(const std::string& name) override;
    Status claim_single_instance() override;
    void on_second_start(SecondStartHandler handler) override { second_start_.push_back(std::move(handler)); }

    // For the shell's components and windows.
    GApplication* gapp() const { return gapp_.get(); }
    // Routes a page call that the permission table granted.
    void route_call(Call& call);
    void window_closed(WebWindow* w);
    // Makes a pop-up window of `opener`'s page (web_window.hpp); nullptr when it cannot.
    WebWindow* open_popup(WebWindow& opener, bool approved);
    WebKitNetworkSession* network_session();
    Downloads& downloads() { return downloads_; }
    // The start page's origin of this window holds notifications from the start, where
    // the window's decision says so: the engine then never asks, and answers "granted".
    void allow_notifications_for(const WebWindow& w);
    rendering::Path rendering_path() const { return rendering_path_; }
    // Compiles content rules (the engine's content-blocker JSON) off the main thread;
    // `ready` gets the filter on the main thread, or null when they could not be made.
    void compile_content_rules(const std::string& rules, std::function<void(WebKitUserContentFilter*)> ready);
    // Once nothing else is waiting to run, gives back the memory the process holds free:
    // after a page load, most of what the start or the load needed for a moment.
    void release_memory_when_idle();

    // Builds and runs: the exit status, or the error that stopped the build.
    Result<int> build_and_run();

private:
    int on_command_line(GApplicationCommandLine* cl);
    void install_actions();
    void remove_leftover_downloads();
    // Says, in the main window and on standard error, that logins will not be kept.
    void tell_unkept_login();
    void set_up_web_context();
    void give_notification_permissions();

    const config::BuildConfig& config_;
    std::vector<std::unique_ptr<Component>> components_;
    std::map<std::string, ComponentCommand> component_commands_;
    Dispatch dispatch_;
    SetupStep setup_;
    std::vector<SecondStartHandler> second_start_;
    std::optional<int> handed_over_;  // the status another instance answered this start with
    int argc_;
    char** argv_;
    std::vector<std::string> start_args_;
    GObjectPtr<GApplication> gapp_;
    GObjectPtr<WebKitNetworkSession> session_;
    std::optional<std::string> cookie_problem_;  // why logins are not kept, when they are not
    GObjectPtr<WebKitUserContentFilterStore> filter_store_;
    std::vector<std::string> notifying_origins_;
    Downloads downloads_;  // before the session goes, files half-saved go
    std::vector<std::unique_ptr<WebWindow>> windows_;
    bool set_up_ = false;
    bool release_pending_ = false;
    unsigned popups_made_ = 0;
    bool sweep_pending_ = false;
    rendering::Path rendering_path_ = rendering::Path::hardware;
};

// Serves the embedded assets on the shell's own scheme.
void register_asset_scheme(const config::BuildConfig& config);

// Decompresses one stored Brotli asset.
Result<std::string> expand_asset(const config::Asset& asset);

}  // namespace qv::shell
