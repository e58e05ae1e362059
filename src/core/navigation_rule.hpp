#pragma once
// Which addresses the main window may show, and what happens to the others.

#include <string>
#include <string_view>

#include "core/url.hpp"

namespace qv::navigation {

// True for the schemes that never leave the window (data, blob, file, about and the
// shell's own), for http(s) on internal hosts, and for service-host addresses without
// the abrir_fora=1 marker in their query. False means: open it outside the window.
bool stays_in_window(const Url& url, std::string_view service_host);

// What becomes of a navigation that a page of the window asks for.
enum class Verdict {
    stay,           // load it where it was asked for
    stay_in_frame,  // a frame loads it in place; the top-level document goes outside instead
    open_outside,   // hand it to the system's opener, load nothing
    drop,           // neither: nobody asked for it
};

// A navigation of the window or of one of its frames. Which frame asked is not known
// when this is decided: other web sites may fill frames (maps, payment forms) and are
// sent to the browser only when the top-level document would go there. Anything else
// that leaves the window goes to the system only when the user asked for it.
Verdict judge(const Url& url, std::string_view service_host, bool user_gesture);

// A request for a new window (window.open, a link target the page does not take):
// the program has one window, so web addresses the user asked for go to the browser;
// everything else (local schemes, the program's own pages, this machine) is dropped.
Verdict judge_new_window(const Url& url, std::string_view service_host, bool user_gesture);

// Whether a file that a page hands over from this address may be saved: the service,
// this machine, the program's own pages, and blob: or data: addresses made by them.
bool accepts_download(const Url& url, std::string_view service_host);

// Content rules (the engine's content-blocker JSON) that stop a top-level document load
// of any web address outside the service and this machine before a request is made;
// frames are left alone.
std::string top_level_block_rules(std::string_view service_host);

}  // namespace qv::navigation
