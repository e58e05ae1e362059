#include "core/request_source.hpp"

namespace qv::trust {
namespace {

bool settled_before_the_page(const Facts& f) {
    return f.program_load || f.history || f.shown != Source::service_page || f.top_level_redirect ||
           f.referrer == Referrer::other_origin;
}

bool loopback(const Url& address) {
    const std::string host = address.hostname();
    if (host == "localhost" || host == "[::1]") return true;
    // The URL parser writes every IPv4 address in dotted decimal: 127.0.0.0/8.
    return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

bool input_reached_page(const PageAccount& page, std::optional<double> last_press_age_ms) {
    if (!page.input_age_ms || *page.input_age_ms < 0 || *page.input_age_ms > input_lifetime_ms) return false;
    // A press the page did not see, newer than its input, went to a frame it cannot
    // look into (which kept the focus from moving, or there would be a blur).
    return !last_press_age_ms || *page.input_age_ms <= *last_press_age_ms + press_match_ms;
}

Source who_asked(const Facts& f) {
    if (f.program_load || f.history || f.shown == Source::program) return Source::program;
    if (f.top_level_redirect) return f.top_level_source;
    if (f.shown != Source::service_page) return Source::foreign_page;
    if (f.referrer == Referrer::other_origin) return Source::foreign;
    if (f.page) {
        if (f.page->followed) return Source::service_page;
        // The user's gesture was the page's only when the page itself had the input;
        // even its own referrer does not say so (a sandboxed frame of its address sends it).
        if (f.user_gesture)
            return input_reached_page(*f.page, f.last_press_age_ms) ? Source::service_page : Source::foreign;
        if (f.page->only_own_documents) return Source::service_page;
    } else if (f.user_gesture || f.link) {
        // Whose click or link it was, only the page can tell.
        return Source::unknown;
    }
    return f.referrer == Referrer::shown_origin ? Source::service_page : Source::unknown;
}

bool page_can_tell(const Facts& f) {
    if (f.page || settled_before_the_page(f)) return false;
    return f.user_gesture || f.link || f.referrer == Referrer::none;
}

bool plain_http(const Url& address) { return address.scheme() == "http" && !loopback(address); }

}  // namespace qv::trust
