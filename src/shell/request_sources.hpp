#pragma once
// Who asked for what a window's pages request: the facts that core/request_source.hpp
// reads, gathered from the engine (the request's referrer, the user's gesture,
// redirects, the kind of navigation), from the program's own loads and the window's own
// record of the user's presses and, when only the page can tell, from the program's
// isolated world in the top-level document (the user's trusted input there, the links
// it followed, the frames it holds: web/quem-pediu.js). A link followed in the top-level
// document also says whether the top document or a frame loads it; the page is asked on
// every link a page of the service follows, since only this vouches for a download.

#include <webkit/webkit.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/request_source.hpp"
#include "shell/shell.hpp"

namespace qv::shell {

// A request of a window's page and what is known so far of who asked.
struct GatheredRequest {
    trust::Request request;
    trust::Facts facts;
    std::string uri;         // the address as the engine gave it
    bool settled = false;    // who asked is known: the page need not be asked
    bool link = false;       // the engine says a link was followed (clicked, or by a script)
    bool witnessed = false;  // the top-level document itself says it followed this link
    std::optional<gint64> last_press_us;  // the user's last press when it was gathered
};

class RequestSources {
public:
    explicit RequestSources(PageSource page_source) : page_source_(std::move(page_source)) {}

    // The program itself is about to load `href` (as the URL parser serialises it).
    void program_loads(const std::string& href);

    // The user pressed a pointer button on the web view (the window sees every press,
    // wherever in the page it lands).
    void user_pressed();

    // The facts of a navigation or new window the engine submits: `shown` is the
    // address of the document the window shows, `view_uri` the web view's address now
    // (for a redirect of the top-level load, already its new address).
    std::optional<GatheredRequest> gather(WebKitNavigationAction* action, trust::Kind kind, const std::string& shown,
                                          const char* view_uri);
    // The facts of a request the shown document makes itself (a permission): only the
    // page can tell whether the user's gesture was its own.
    GatheredRequest gather_gesture(trust::Request request) const;

    // Completes `gathered` with what the top-level document tells, then calls `done`.
    // Without an answer from the page (none there yet, or it is gone) the facts stay.
    static void ask_page(WebKitWebView* view, GatheredRequest gathered, std::function<void(GatheredRequest)> done);

    // Who asked for a navigation that was let through, for what follows from it: a
    // redirect of it, the top-level load the content rules stopped, its response, a
    // download it turns into.
    void remember(const std::string& uri, trust::Source source);
    [[nodiscard]] std::optional<trust::Source> recall(const std::string& uri) const;

    // A top-level load began: its redirects are asked for by whoever asked for it.
    void top_level_started(const std::string& uri);
    // Whether the top-level load, on its way here, went through a plain-http address.
    [[nodiscard]] bool top_level_crossed_plain_http() const { return top_level_plain_http_; }

    // Downloads: a file is saved for whoever asked for it only when that is certain: a
    // link the top-level document followed (witnessed), or the top-level document's own
    // navigation turning into a download. A referrer alone is not enough: a sandboxed
    // frame of the service's address sends the service's. Each vouching counts once.
    // `plain_http_hop`: the load that turned into it went through plain http.
    struct Vouched {
        trust::Source source = trust::Source::unknown;
        bool plain_http_hop = false;
    };
    void vouch_for_download(const std::string& uri, trust::Source source, bool plain_http_hop = false);
    [[nodiscard]] Vouched download_source(const std::string& uri);

private:
    struct Remembered {
        std::string key;  // a digest of the address: addresses may be long
        trust::Source source;
    };
    struct VouchedFor {
        std::string key;
        Vouched vouched;
    };

    [[nodiscard]] static trust::Referrer referrer_of(WebKitURIRequest* request, const std::string& shown);

    PageSource page_source_;
    std::vector<std::string> program_loads_;
    std::deque<Remembered> remembered_;
    std::deque<VouchedFor> vouched_;
    trust::Source top_level_source_ = trust::Source::unknown;
    bool top_level_plain_http_ = false;
    std::optional<gint64> last_press_us_;  // monotonic time of the user's last press
};

}  // namespace qv::shell
