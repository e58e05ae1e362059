/*
 * Checks how the origin of a request is worked out from the facts gathered about it, and what the
 * trust rule then answers. Facts start from the baseline that service builds and the tests alter;
 * who_asked turns them into a Source, and page_can_tell says whether asking the page would still
 * help. The attack table carries that Source on through decide, so a wrong origin shows up as a
 * wrong answer.
 */
#include "core/request_source.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace {

using qv::trust::Answer;
using qv::trust::Facts;
using qv::trust::PageAccount;
using qv::trust::Referrer;
using qv::trust::Source;
using qv::trust::Target;

constexpr char host[] = "quorvane.com.br";

// The service's page after the user clicked in it: its own input, just now.
PageAccount clicked_here() { return {.input_age_ms = 30.0}; }
// After the user clicked in a frame of another site: the page blurred, so it has no
// standing input.
PageAccount clicked_in_frame() { return {}; }

// A page left at nullopt stands for one that was not asked, while an empty PageAccount was asked
// and reported no input. For a click without a referrer the first gives unknown and the second
// foreign.
Facts service(Referrer referrer, bool gesture, std::optional<PageAccount> page = std::nullopt, bool link = false) {
    Facts f;
    f.shown = Source::service_page;
    f.referrer = referrer;
    f.user_gesture = gesture;
    f.link = link;
    f.page = page;
    // The tables below depend on this number: page input at 30 ms is newer than the press and
    // counts as the user acting in the page, while input at 900 ms is older, so the press landed
    // somewhere else.
    f.last_press_age_ms = 40.0;
    return f;
}

struct SourceCase {
    const char* what;
    Facts facts;
    Source source;
};

TEST(WhoAsked, ReadsOnlyFactsNoPageCanForge) {
    Facts program_load = service(Referrer::none, false);
    program_load.program_load = true;
    Facts history = service(Referrer::other_origin, false);
    history.history = true;
    Facts own_page = service(Referrer::none, true);
    own_page.shown = Source::program;
    // The referrer names another origin, yet the expected source is the one stored in
    // top_level_source: a redirect inherits the origin of the load it belongs to.
    Facts redirect = service(Referrer::other_origin, false);
    redirect.top_level_redirect = true;
    redirect.top_level_source = Source::service_page;
    // Referrer, gesture and input match the row for the user's click in the page; only shown
    // differs, and that alone turns service_page into foreign_page.
    Facts foreign_top = service(Referrer::shown_origin, true, clicked_here());
    foreign_top.shown = Source::foreign_page;
    // A key leaves no mouse press behind, so the press is 60000 ms old and the page's input 30 ms.
    // The input is the newer of the two, which keeps the request the page's.
    Facts keyboard = service(Referrer::none, true, clicked_here(), true);
    keyboard.last_press_age_ms = 60000.0;  // the mouse was last used a minute ago
    Facts never_pressed = service(Referrer::none, true, clicked_here());
    never_pressed.last_press_age_ms.reset();
    PageAccount earlier_click{.input_age_ms = 900.0};  // the frame's press came after it
    PageAccount stale{.input_age_ms = 6000.0};
    PageAccount followed{.followed = true, .followed_target = Target::frame, .input_age_ms = std::nullopt};
    // The same request with an empty PageAccount gives unknown, so only_own_documents is what lets
    // a load with neither referrer nor click be put down to the page.
    PageAccount alone{.input_age_ms = std::nullopt, .only_own_documents = true};

    const SourceCase cases[] = {
        {"the program's own load", program_load, Source::program},
        {"the window's history", history, Source::program},
        {"the program's own page", own_page, Source::program},
        {"a redirect of the top-level load", redirect, Source::service_page},
        {"a foreign top page", foreign_top, Source::foreign_page},
        {"another origin's referrer", service(Referrer::other_origin, true, clicked_here()), Source::foreign},
        {"the page's script, with its referrer", service(Referrer::shown_origin, false), Source::service_page},
        {"a link the page followed itself", service(Referrer::none, false, followed, true), Source::service_page},
        {"the user's click in the page", service(Referrer::shown_origin, true, clicked_here()), Source::service_page},
        {"the user's key in the page", keyboard, Source::service_page},
        {"a click in the page before any press was seen", never_pressed, Source::service_page},
        {"no referrer, no click, nothing but the page there", service(Referrer::none, false, alone),
         Source::service_page},
        // Forged facts: whatever a frame can set leads nowhere.
        {"a frame's click, its own referrer hidden (rel=noreferrer)",
         service(Referrer::none, true, clicked_in_frame(), true), Source::foreign},
        {"a frame's click with the page's referrer (a sandboxed frame of its address)",
         service(Referrer::shown_origin, true, clicked_in_frame()), Source::foreign},
        {"a frame's click that kept the focus from moving", service(Referrer::none, true, earlier_click),
         Source::foreign},
        {"a gesture long after the page's input", service(Referrer::none, true, stale), Source::foreign},
        {"a frame's click, the page never asked", service(Referrer::none, true), Source::unknown},
        {"no referrer, no click, a frame of another site there", service(Referrer::none, false, PageAccount{}),
         Source::unknown},
        {"a frame's link followed by its script, no referrer", service(Referrer::none, false, PageAccount{}, true),
         Source::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::trust::who_asked(c.facts), c.source) << c.what;
}

TEST(WhoAsked, ThePageIsAskedOnlyWhereItCanTell) {
    Facts redirect = service(Referrer::none, true);
    redirect.top_level_redirect = true;
    Facts foreign_top = service(Referrer::none, true);
    foreign_top.shown = Source::foreign_page;
    // The page is worth asking only while its account is missing and could change the result.
    // Another origin's referrer, a redirect or a foreign top page settles the matter without it,
    // and so does the page's own referrer when there is neither click nor link.
    const std::pair<Facts, bool> cases[] = {
        {service(Referrer::none, true), true},
        {service(Referrer::shown_origin, true), true},
        {service(Referrer::shown_origin, false, std::nullopt, true), true},
        {service(Referrer::none, false), true},
        {service(Referrer::shown_origin, false), false},
        {service(Referrer::other_origin, true), false},
        {service(Referrer::none, true, clicked_here()), false},
        {redirect, false},
        {foreign_top, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(qv::trust::page_can_tell(cases[i].first), cases[i].second) << "case " << i;
}

// The attacks of a frame of another site inside the service's page, after the user
// clicked once in that frame, each beside the service's own page doing the same.
struct Attack {
    const char* what;
    Facts facts;
    std::string address;
    Target target;
    Answer answer;
};

// Takes the gesture from the same facts that gave the source, so the two cannot disagree. Fields
// not set here keep Request's defaults, and the address must parse, because the result is
// dereferenced unchecked.
Answer decide(const Attack& a) {
    qv::trust::Request r;
    r.address = *qv::Url::parse(a.address);
    r.source = qv::trust::who_asked(a.facts);
    r.target = a.target;
    r.user_gesture = a.facts.user_gesture;
    return qv::trust::decide(r, host);
}

TEST(WhoAsked, FramesGetNothingOutOfForgedFacts) {
    // The first and sixth rows differ only in the page's account: without input of its own the
    // source is foreign and the address is refused, while input 30 ms old makes it service_page
    // and the same address opens outside.
    const Attack attacks[] = {
        // top.focus(), then a rel=noreferrer target=_top link or top.location.
        {"another site at the top", service(Referrer::none, true, clicked_in_frame(), true),
         "https://pagamentos.example/tomada", Target::top, Answer::refuse},
        {"an application through the opener", service(Referrer::none, true, clicked_in_frame()),
         "smb://pagamentos.example/pasta", Target::either, Answer::refuse},
        {"a plain-http file of the service", service(Referrer::none, true, clicked_in_frame()),
         "http://quorvane.com.br/boleto.pdf", Target::top, Answer::refuse},
        {"the service's page of its choice", service(Referrer::none, true, clicked_in_frame(), true),
         "https://quorvane.com.br/app/administrador/outra", Target::top, Answer::refuse},
        // Two seconds later, with no click of its own and no referrer (https to http).
        {"a plain-http page in the panel's place", service(Referrer::none, false, PageAccount{}),
         "http://quorvane.com.br/pagina", Target::top, Answer::refuse},
        // The service's page, the same steps.
        {"the service sends another site out", service(Referrer::none, true, clicked_here(), true),
         "https://pagamentos.example/tomada", Target::top, Answer::open_outside},
        {"the service opens an application", service(Referrer::shown_origin, true, clicked_here()),
         "smb://servidor/pasta", Target::either, Answer::open_outside},
        {"the service goes to its plain-http page", service(Referrer::none, true, clicked_here()),
         "http://quorvane.com.br/pagina", Target::top, Answer::allow},
        {"the service's script sends its link out", service(Referrer::shown_origin, false),
         "https://quorvane.com.br/relatorio?abrir_fora=1", Target::either, Answer::open_outside},
        {"the service's script moves the panel", service(Referrer::shown_origin, false),
         "https://quorvane.com.br/app/administrador/outra", Target::top, Answer::allow},
    };
    for (const auto& a : attacks) EXPECT_EQ(decide(a), a.answer) << a.what;
}

TEST(PlainHttp, IsHttpAcrossANetwork) {
    const std::pair<const char*, bool> cases[] = {
        {"http://quorvane.com.br/boleto.pdf", true},
        {"http://pagamentos.example/", true},
        {"http://127.0.0.2:8080/", false},
        {"http://localhost:631/", false},
        {"http://[::1]:8080/", false},
        {"http://127.0.0.1.example/", true},
        {"https://quorvane.com.br/", false},
        {"data:text/plain,x", false},
    };
    for (const auto& [address, plain] : cases) {
        const auto url = qv::Url::parse(address);
        // Stops the test at an address that does not parse, since the next line dereferences it.
        ASSERT_TRUE(url) << address;
        EXPECT_EQ(qv::trust::plain_http(*url), plain) << address;
    }
}

}  // namespace
