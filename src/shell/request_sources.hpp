#pragma once
// Who asked for what a window's pages request: the facts the trust decision takes
// (core/trust_rule.hpp), gathered from the engine (the request's referrer, the user's
// gesture, redirects, the kind of navigation), from the program's own loads and, when
// only the page can tell, from the top-level document itself (the links it followed
// and where its focus is, web/quem-pediu.js).
//
// The engine does not say which frame asked for a navigation. What tells:
// - a referrer of the shown document's own origin comes from that document or a frame
//   of its origin (a frame of another site cannot send one); another origin's is foreign;
// - a link followed in the top-level document is that document's, and its target says
//   whether the top document or a frame loads it (the page is asked on every link a
//   page of the service follows, since only this vouches for a download);
// - a click that leaves the top-level document's focus in a frame it cannot look into
//   was a click in that frame;
// - a page that holds no document of another origin (every frame one it can look into)
//   asked itself, whatever asked.
// Anything else is unknown.

#include <webkit/webkit.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace qv::shell {

// A request of a window's page and what is known so far of who asked.
struct GatheredRequest {
    trust::Request request;
    std::string uri;         // the address as the engine gave it
    bool settled = false;    // who asked is known: the page need not be asked
    bool link = false;       // the engine says a link was followed (clicked, or by a script)
    bool witnessed = false;  // the top-level document itself says it followed this link
};

class RequestSources {
public:
    explicit RequestSources(PageSource page_source) : page_source_(std::move(page_source)) {}

    // The program itself is about to load `href` (as the URL parser serialises it).
    void program_loads(const std::string& href);

    // The facts of a navigation or new window the engine submits: `shown` is the
    // address of the document the window shows, `view_uri` the web view's address now
    // (for a redirect of the top-level load, already its new address).
    std::optional<GatheredRequest> gather(WebKitNavigationAction* action, trust::Kind kind, const std::string& shown,
                                          const char* view_uri);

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

    // Downloads: a file is saved for whoever asked for it only when that is certain: a
    // link the top-level document followed (witnessed), or the top-level document's own
    // navigation turning into a download. A referrer alone is not enough: a sandboxed
    // frame of the service's address sends the service's. Each vouching counts once.
    void vouch_for_download(const std::string& uri, trust::Source source);
    [[nodiscard]] trust::Source download_source(const std::string& uri);

private:
    struct Remembered {
        std::string key;  // a digest of the address: addresses may be long
        trust::Source source;
    };

    [[nodiscard]] trust::Source from_referrer(WebKitURIRequest* request, const std::string& shown) const;

    PageSource page_source_;
    std::vector<std::string> program_loads_;
    std::deque<Remembered> remembered_;
    std::deque<Remembered> vouched_;
    trust::Source top_level_source_ = trust::Source::unknown;
};

}  // namespace qv::shell
