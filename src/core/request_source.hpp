#pragma once
// Who asked for a navigation, a new window or a permission, from facts that no page can
// forge: what the engine says of the request (its referrer, the user's gesture, the
// kind of navigation), the program's own loads, and what the program's isolated script
// world in the top-level document saw itself (trusted events, the links it followed,
// the frames it holds). What a page can set (where the focus is, whether it sends a
// referrer) is never read as the service's word.
//
// The engine does not say which frame started a navigation; these facts stand in for
// that, and where none of them tells, who asked stays unknown.

#include <optional>
#include <string_view>

#include "core/trust_rule.hpp"

namespace qv::trust {

// The request's Referer as against the document the window shows.
enum class Referrer {
    none,          // none sent (a page's policy, a rel=noreferrer link, https to http...)
    shown_origin,  // the shown document's own origin: that document or a frame of its origin
    other_origin,  // any other origin, opaque ones included: a frame of another site
};

// What the top-level document's isolated world tells, when it is asked.
struct PageAccount {
    // The document followed this very link itself (the user's click on it, or its own
    // script's a.click()): a frame of another site cannot follow this document's links.
    bool followed = false;
    Target followed_target = Target::top;  // where that link loads
    // How long ago the newest trusted user input (a press of a pointer button or a key)
    // reached this document or a frame of its origin that it can look into, when no
    // blur of that document came after it; nothing when there is no such input. A click
    // inside a frame of another site is delivered to that frame alone, and moves the
    // focus away (a blur here) unless that frame keeps it from moving.
    std::optional<double> input_age_ms;
    // Every frame of the page, at any depth, is a document it can look into: nothing
    // but the page itself can have asked.
    bool only_own_documents = false;
};

struct Facts {
    Source shown = Source::foreign_page;  // who the shown document is (page_source)
    bool program_load = false;            // the program itself loads this address
    bool history = false;                 // back, forward or reload of the window's history
    // A server's redirect of the top-level load: whoever asked for that load asks again.
    bool top_level_redirect = false;
    Source top_level_source = Source::unknown;
    Referrer referrer = Referrer::none;
    bool user_gesture = false;  // the engine says the user's gesture led to it
    bool link = false;          // the engine says a link was followed
    // How long ago the user last pressed a pointer button on the web view, as the
    // window itself saw it; nothing when never.
    std::optional<double> last_press_age_ms;
    std::optional<PageAccount> page;  // when the page was asked
};

// An input older than this no longer vouches for a gesture (the engine lets a gesture
// run on through timers for about a second).
inline constexpr double input_lifetime_ms = 5000;
// How much later than the window's last press the page may say its input came and still
// be that press: the two clocks are read a moment apart.
inline constexpr double press_match_ms = 20;

// Who asked, from the facts gathered so far.
Source who_asked(const Facts& facts);

// Whether the page's account could change who asked: when it cannot, asking it would
// only cost time.
bool page_can_tell(const Facts& facts);

// Whether the newest pointer press or key the user gave the window went to the shown
// document (or a frame of its origin it can look into), as the page's account and the
// window's own record of presses say together.
bool input_reached_page(const PageAccount& page, std::optional<double> last_press_age_ms);

// An address whose bytes cross a network in the clear: plain http to anything but this
// machine's loopback.
bool plain_http(const Url& address);

}  // namespace qv::trust
