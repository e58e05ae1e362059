#pragma once
// The page bridge of one window: a page's call read, checked against the permission
// table and routed, and its answer given back exactly once, on the user-interface
// thread, to the document that asked.

#include <webkit/webkit.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge_request.hpp"
#include "core/permissions.hpp"
#include "shell/callbacks.hpp"
#include "shell/shell.hpp"

namespace qv::shell {

// The script world of the bridge's relay, apart from the page's own scripts; the
// window runs its own checks of the page there too.
inline constexpr char bridge_world[] = "quorvane";

// Counts the documents a window has shown (and its end), so that an answer can tell
// whether the page that asked is still there.
class DocumentGeneration {
public:
    explicit DocumentGeneration(WebKitWebView* const& view) : view_(view) {}
    [[nodiscard]] std::uint64_t current() const { return count_.load(); }
    void advance() { count_.fetch_add(1); }
    // The window's web view (null once it is gone); read on the user-interface thread.
    [[nodiscard]] WebKitWebView* view() const { return view_; }

private:
    std::atomic<std::uint64_t> count_{0};
    WebKitWebView* const& view_;  // the window's, which outlives the bridge that owns this
};

// One event for the program's log (App::record_event).
using RecordEvent = std::function<void(std::string_view kind, std::string_view text)>;

class Bridge {
public:
    // A call the permission table grants goes to `route`. `permissions`,
    // `window_label` and `shown_address` (the address of the document the window has
    // committed to) outlive the bridge; `view` is the window's web view (null once it
    // is gone). Each call's answer, and each call refused, goes to `record` by the
    // command's name alone: what a page sends with it is its own.
    Bridge(const permissions::PermissionTable& permissions, std::function<void(Call&)> route,
           const std::string& window_label, const std::string& shown_address, WebKitWebView* const& view,
           RecordEvent record);
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Takes calls from the pages of `ucm` and adds the relay and page scripts there.
    void install(WebKitUserContentManager* ucm);
    // Another document is shown, or none: answers for the earlier one are dropped.
    void next_document() { generation_->advance(); }

private:
    bool on_message(JSCValue* message, WebKitScriptMessageReply* reply);
    void on_call(std::string_view message, std::vector<std::string> lifted, WebKitScriptMessageReply* reply,
                 JSCContext* context);

    const permissions::PermissionTable& permissions_;
    std::function<void(Call&)> route_;
    RecordEvent record_;
    const std::string& window_label_;
    const std::string& shown_address_;
    WebKitWebView* const& view_;
    // Shared with the answers still pending, which may outlive the window.
    std::shared_ptr<DocumentGeneration> generation_;
    bridge::RequestReader reader_;  // used on the user-interface thread only
    SelfRef<Bridge> self_{this};
};

// Adds a script run at document start in the top-level document (or in every frame's),
// in `world` when given.
enum class Frames { top, all };
void add_document_start_script(WebKitUserContentManager* ucm, std::string_view source, const char* world = nullptr,
                               Frames frames = Frames::top);

}  // namespace qv::shell
