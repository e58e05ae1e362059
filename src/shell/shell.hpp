#pragma once
// The web-view shell: application, event loop, windows with a web view, the page
// bridge, components and blocking jobs. The program configures it; nothing of
// GTK or WebKit leaks out of this interface.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/build_config.hpp"
#include "core/result.hpp"
#include "core/trust_rule.hpp"
#include "core/url.hpp"
#include "shell/diagnosis.hpp"

namespace qv::shell {

class App;
class DeepLinks;
class Window;

// Answers one page call exactly once. Copies share the one answer; answers after the
// first, and answers meant for a document the page has since left, are dropped.
class Responder {
public:
    struct State;
    explicit Responder(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void resolve(const nlohmann::json& value) const;
    void reject(const std::string& error) const;

private:
    std::shared_ptr<State> state_;
};

// Events for the top-level document that made a call, for as long as it is the
// document its window shows; on the user-interface thread only.
class PageEvents {
public:
    struct Target;
    PageEvents() = default;
    explicit PageEvents(std::shared_ptr<Target> target) : target_(std::move(target)) {}
    // Dispatches the DOM event `name` (a CustomEvent whose detail is `detail`) on the
    // document; nothing when the document has gone.
    void dispatch(const std::string& name, const nlohmann::json& detail) const;

private:
    std::shared_ptr<Target> target_;
};

// A page's call of a native command, as the dispatch receives it.
struct Call {
    std::string command;
    nlohmann::json args;  // an object
    Responder responder;
    PageEvents events;
    std::string window_label;  // the window whose page called
};

// A button of a window's notice.
struct NoticeAction {
    std::string label;
    std::function<void()> run;
};

// Runs `task` on the user-interface thread once `delay` has passed (if the program
// still runs then).
void run_after(std::chrono::milliseconds delay, std::function<void()> task);

// Answers the program's commands. Returns false, leaving the call unanswered, for a
// name it does not know; the shell then tells the page that no such command exists.
using Dispatch = std::function<bool(App&, Call&)>;
using SetupStep = std::function<Status(App&)>;
// Called in the running instance when the program is started again.
using SecondStartHandler = std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

// Decides each navigation, new-window request, download and permission request of a
// window's pages, from the facts the shell gathers (core/trust_rule.hpp).
using TrustDecision = std::function<trust::Answer(const trust::Request&)>;
// What a page showing this address is when it asks for something itself.
using PageSource = std::function<trust::Source(const Url&)>;

struct WindowOptions {
    std::string label;
    // An external web address, or an embedded page path such as "index.html".
    std::optional<Url> start_url;
    std::string start_embedded_path;
    std::string title;
    double width = 800, height = 600;
    double min_width = 0, min_height = 0;
    // The window keeps its size, maximized state and zoom for the next run.
    bool keeps_state = false;
    // Every request of the window's pages is put to it; without one nothing is allowed.
    TrustDecision decide;
    PageSource page_source;
    // Content rules (the engine's content-blocker JSON) that stop a top-level load
    // before any request; such a load is then decided again as the top document's.
    std::string top_level_block_rules;
    std::string user_agent;
    // Run at document start in every top-level document, in this order.
    std::vector<std::string> init_scripts;
};

class Window {
public:
    virtual ~Window() = default;
    [[nodiscard]] virtual const std::string& label() const = 0;
    virtual void navigate(const Url& url) = 0;
    virtual void focus() = 0;
    // Closes the window once its page has agreed (a page may ask the user first).
    virtual void request_close() = 0;
    // The address of the document shown now.
    [[nodiscard]] virtual std::string current_address() const = 0;
    // A notice over the page, one at a time (a new one replaces the one shown). `key`
    // names what it is about; without `visible` it stays until closed or taken away.
    virtual void show_notice(const std::string& key, const std::string& message, std::vector<NoticeAction> actions,
                             std::optional<std::chrono::seconds> visible) = 0;
    // Takes the notice away if it is still the one shown for `key`.
    virtual void hide_notice(const std::string& key) = 0;
};

// A page command offered by a component (not by the program's dispatch).
struct ComponentCommand {
    std::string name;
    std::function<void(App&, Call&)> run;
};

// A shell facility the program switches on: configured, started at build time in the
// order registered.
class Component {
public:
    virtual ~Component() = default;
    [[nodiscard]] virtual std::string name() const = 0;
    // Reads its settings from the configuration; an error fails the start.
    virtual Status start(App& app, const config::BuildConfig& config) = 0;
    // Page scripts it adds to every window, and the commands they may call.
    [[nodiscard]] virtual std::vector<std::string> page_scripts() const { return {}; }
    [[nodiscard]] virtual std::vector<ComponentCommand> commands() { return {}; }
    // The deep-link facility, for the component that offers it.
    [[nodiscard]] virtual DeepLinks* deep_links() { return nullptr; }
};

class App {
public:
    virtual ~App() = default;
    [[nodiscard]] virtual const config::BuildConfig& config() const = 0;
    virtual Result<Window*> create_window(WindowOptions options) = 0;
    // The window with this label, or nullptr.
    [[nodiscard]] virtual Window* window(const std::string& label) = 0;
    // The program's per-user data directory (not created here).
    [[nodiscard]] virtual Result<std::filesystem::path> data_dir() const = 0;
    // The command line this process was started with (without the program name).
    [[nodiscard]] virtual const std::vector<std::string>& start_arguments() const = 0;
    // Adds lines to the Diagnóstico window, each time it opens (diagnosis.hpp).
    virtual void add_diagnosis_source(DiagnosisSource source) = 0;
    // A component registered under this name, or nullptr.
    [[nodiscard]] virtual Component* component(const std::string& name) = 0;
    // Makes this process the program's one instance in the user session. When another
    // instance runs already, this start's command line goes to it instead, and the
    // shell ends with the status it answered as soon as the asking component has started.
    virtual Status claim_single_instance() = 0;
    // Later starts of the program reach the running instance's handlers, in the order added.
    virtual void on_second_start(SecondStartHandler handler) = 0;
    // One event for the program's own log (its kind, one word, and what happened), for
    // the person who helps when something fails. Returns at once, from any thread.
    virtual void record_event(std::string_view kind, std::string_view text) = 0;
};

// The order of registration is the order of start.
class Builder {
public:
    Builder& component(std::unique_ptr<Component> c);
    Builder& commands(Dispatch d);
    Builder& setup(SetupStep s);
    // Builds the shell and runs its loop. Gives the process's exit status (0, or 101
    // when the setup step fails; another instance's answer when that instance took the
    // start over), or the error that stopped the build.
    Result<int> run(const config::BuildConfig& config, int argc, char** argv);

private:
    std::vector<std::unique_ptr<Component>> components_;
    Dispatch dispatch_;
    SetupStep setup_;
};

}  // namespace qv::shell
