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
#include "shell/callbacks.hpp"
#include "shell/components.hpp"
#include "shell/download_file.hpp"
#include "shell/event_log.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/shell.hpp"
#include "shell/window_host.hpp"

namespace qv::shell {

class DiagnosisWindow;
class WebWindow;

class AppImpl final : public App, public WindowHost {
public:
    AppImpl(const config::BuildConfig& config, std::vector<std::unique_ptr<Component>> components, Dispatch dispatch,
            SetupStep setup, int argc, char** argv);
    ~AppImpl() override;

    // App (and WindowHost)
    const config::BuildConfig& config() const override { return config_; }
    Result<Window*> create_window(WindowOptions options) override;
    Window* window(const std::string& label) override;
    Result<std::filesystem::path> data_dir() const override;
    const std::vector<std::string>& start_arguments() const override { return start_args_; }
    void add_diagnosis_source(DiagnosisSource source) override { diagnosis_sources_.push_back(std::move(source)); }
    Component* component(const std::string& name) override;
    Status claim_single_instance() override;
    void on_second_start(SecondStartHandler handler) override { second_start_.push_back(std::move(handler)); }
    void record_event(std::string_view kind, std::string_view text) override { log_.record(kind, text); }

    // WindowHost
    GApplication* gapp() const override { return gapp_.get(); }
    std::vector<std::string> component_page_scripts() const override;
    void route_call(Call& call) override;
    void window_closed(WebWindow* w) override;
    WebWindow* open_popup(WebWindow& opener, bool approved) override;
    WebKitNetworkSession* network_session() override;
    WebKitWebContext* web_context() override { return web_context_.get(); }
    Downloads& downloads() override { return downloads_; }
    void allow_notifications_for(const WebWindow& w) override;
    rendering::Path rendering_path() const override { return rendering_path_; }
    void compile_content_rules(const std::string& rules, std::function<void(WebKitUserContentFilter*)> ready) override;
    void release_memory_when_idle() override;
    void text_field_in_use() override;

    // Builds and runs: the exit status, or the error that stopped the build.
    Result<int> build_and_run();

private:
    int on_command_line(GApplicationCommandLine* cl);
    void install_actions();
    void remove_leftover_downloads();
    // Says, in the main window and on standard error, that logins will not be kept.
    void tell_unkept_login();
    void give_notification_permissions();
    // Quitting closes the windows as their close buttons do: each page may ask first.
    // The program ends with its last window.
    void quit();
    void show_about_panel();
    // The Diagnóstico window: one at a time, brought forward when asked again.
    void show_diagnosis();
    void on_download_started(WebKitDownload* download);

    const config::BuildConfig& config_;
    EventLog log_;  // first made, last gone: anything may record until then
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
    GObjectPtr<WebKitWebContext> web_context_;  // made before the session: see web_context.hpp
    GObjectPtr<WebKitNetworkSession> session_;
    std::optional<std::string> cookie_problem_;  // why logins are not kept, when they are not
    GObjectPtr<WebKitUserContentFilterStore> filter_store_;
    std::vector<std::string> notifying_origins_;
    Downloads downloads_;  // before the session goes, files half-saved go
    std::vector<std::unique_ptr<WebWindow>> windows_;
    bool set_up_ = false;
    bool release_pending_ = false;
    bool spelling_asked_ = false;
    unsigned popups_made_ = 0;
    bool sweep_pending_ = false;
    rendering::Path rendering_path_ = rendering::Path::hardware;
    std::vector<DiagnosisSource> diagnosis_sources_;
    WeakRef<DiagnosisWindow> diagnosis_;
    SelfRef<AppImpl> self_{this};
};

}  // namespace qv::shell
