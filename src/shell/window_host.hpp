#pragma once
// What a window needs of the application that holds it: its configuration, session and
// shared services, and the way back when it closes or opens a pop-up. The application
// implements it; windows know nothing more of it.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/rendering_rule.hpp"
#include "shell/download_file.hpp"
#include "shell/shell.hpp"

namespace qv::shell {

class WebWindow;

class WindowHost {
public:
    virtual ~WindowHost() = default;
    [[nodiscard]] virtual const config::BuildConfig& config() const = 0;
    // The application's actions ("app.quit"...), for the window's menu and keys.
    [[nodiscard]] virtual GApplication* gapp() const = 0;
    // The page scripts of every component, in the order the components were registered.
    [[nodiscard]] virtual std::vector<std::string> component_page_scripts() const = 0;
    virtual WebKitNetworkSession* network_session() = 0;
    virtual WebKitWebContext* web_context() = 0;
    virtual Downloads& downloads() = 0;
    [[nodiscard]] virtual rendering::Path rendering_path() const = 0;
    // Routes a page call that the permission table granted.
    virtual void route_call(Call& call) = 0;
    virtual void window_closed(WebWindow* w) = 0;
    // Makes a pop-up window of `opener`'s page (web_window.hpp); nullptr when it cannot.
    virtual WebWindow* open_popup(WebWindow& opener, bool approved) = 0;
    // The start page's origin of this window holds notifications from the start, where
    // the window's decision says so: the engine then never asks, and answers "granted".
    virtual void allow_notifications_for(const WebWindow& w) = 0;
    // Compiles content rules (the engine's content-blocker JSON) off the main thread;
    // `ready` gets the filter on the main thread, or null when they could not be made.
    virtual void compile_content_rules(const std::string& rules,
                                       std::function<void(WebKitUserContentFilter*)> ready) = 0;
    // Once nothing else is waiting to run, gives back the memory the process holds free:
    // after a page load, most of what the start or the load needed for a moment.
    virtual void release_memory_when_idle() = 0;
    // A page of a window has the caret in a text field: spelling is wanted from now on.
    virtual void text_field_in_use() = 0;
    // One event for the program's log (App::record_event).
    virtual void record_event(std::string_view kind, std::string_view text) = 0;
};

}  // namespace qv::shell
