/*
 * Checks three decisions about an address, all made for one service host: whether it stays in the
 * window, whether the engine's content rules block it as the top document, and what the trust rule
 * answers to a request for it. The content rules are generated as JSON, so blocked_at_top()
 * replays them and the tests compare its outcome with the C++ predicates for the same parsed
 * address. A change to one side that the other does not follow shows up as a disagreement. The
 * last test reads its rows from a JSON data file and puts them through the content rules and the
 * trust rule together.
 */
#include "core/navigation_rule.hpp"
#include "core/trust_rule.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>

namespace {

constexpr char host[] = "quorvane.com.br";

struct Case {
    const char* url;
    bool stays;
};

// GoogleTest finds this function by argument-dependent lookup and shows the URL of a failing
// parameter; without it the struct would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.url; }

// Each row becomes a test of its own, so a row that stops at an ASSERT does not keep the others
// from running.
class NavigationRule : public testing::TestWithParam<Case> {};

TEST_P(NavigationRule, DecidesWhereTheAddressOpens) {
    const auto url = qv::Url::parse(GetParam().url);
    ASSERT_TRUE(url) << GetParam().url;
    EXPECT_EQ(qv::navigation::stays_in_window(*url, host), GetParam().stays) << GetParam().url;
}

// Form decoding happens before the comparison: %5F is an underscore and %31 a 1, so both spellings
// match, while "1+" decodes to a 1 with a space and does not. The value must be exactly 1, and an
// earlier abrir_fora=0 does not cancel a later 1. A mark in the fragment is no part of the query
// and has no effect.
INSTANTIATE_TEST_SUITE_P(
    Table, NavigationRule,
    testing::Values(
        // The service, whatever the scheme, sub-domain or port.
        Case{"https://quorvane.com.br/app/administrador/", true}, Case{"http://quorvane.com.br/", true},
        Case{"https://www.quorvane.com.br/baixar/", true}, Case{"https://loja.quorvane.com.br/x", true},
        Case{"https://QUORVANE.COM.BR:8443/x", true}, Case{"https://a.b.quorvane.com.br/", true},
        // Hosts that only look like the service.
        Case{"https://xquorvane.com.br/", false}, Case{"https://quorvane.com.br.evil.example/", false},
        Case{"https://evil.example/?q=quorvane.com.br", false}, Case{"https://quorvane.com.br@evil.example/", false},
        Case{"https://evil.example\\@quorvane.com.br/", false}, Case{"https://evil.example#@quorvane.com.br", false},
        Case{"https://quorvane%2ecom%2ebr.evil.example/", false}, Case{"https://quorvane.com.br./", false},
        // A backslash is a path separator in special URLs: the host is the service.
        Case{"https:\\\\quorvane.com.br\\app", true}, Case{"https://svc:pw@quorvane.com.br/", true},
        // abrir_fora=1 in the query, after form decoding, sends a service link out.
        Case{"https://quorvane.com.br/x?abrir_fora=1", false},
        Case{"https://quorvane.com.br/x?a=1&abrir_fora=1", false},
        Case{"https://quorvane.com.br/x?abrir_fora=0&abrir_fora=1", false},
        Case{"https://quorvane.com.br/x?abrir%5Ffora=1", false},
        Case{"https://quorvane.com.br/x?abrir_fora=%31", false},
        Case{"https://www.quorvane.com.br/x?abrir_fora=1", false}, Case{"https://quorvane.com.br/x?abrir_fora=0", true},
        Case{"https://quorvane.com.br/x?abrir_fora=true", true}, Case{"https://quorvane.com.br/x?abrir_fora=", true},
        Case{"https://quorvane.com.br/x?abrir_fora", true}, Case{"https://quorvane.com.br/x?abrir_fora=1+", true},
        Case{"https://quorvane.com.br/x#abrir_fora=1", true}, Case{"https://quorvane.com.br/x?%=&abrir_fora=1", false},
        // Internal hosts and local schemes.
        Case{"http://localhost:8080/x", true}, Case{"https://127.0.0.1/", true},
        Case{"http://0x7f.1/", true},  // the parser's canonical form is 127.0.0.1
        Case{"data:text/html,oi", true}, Case{"blob:https://quorvane.com.br/1234", true}, Case{"about:blank", true},
        Case{"file:///etc/hosts", true}, Case{"quorvane-app://localhost/index.html", true},
        // Everything else goes out.
        Case{"mailto:suporte@quorvane.com.br", false}, Case{"tel:+551130000000", false},
        Case{"https://pagamentos.example/checkout", false}, Case{"https://maps.example/?q=loja", false},
        Case{"zoommtg://join?x=1", false}, Case{"http://localhost.evil.example/", false},
        Case{"http://127.0.0.2/", false}));

}  // namespace

namespace {

// The content rules as the engine reads them: each rule whose pattern matches the
// serialised address (case-insensitively) either blocks the load or undoes the rules
// before it. WebKit's patterns are a subset of ECMAScript regular expressions.
bool blocked_at_top(const std::string& rules_text, const std::string& address) {
    // An address that no rule matches is allowed to load.
    bool blocked = false;
    for (const auto& rule : nlohmann::json::parse(rules_text)) {
        const std::regex pattern(rule["trigger"]["url-filter"].get<std::string>(),
                                 std::regex::ECMAScript | std::regex::icase);
        if (!std::regex_search(address, pattern)) continue;
        // The last matching rule decides, which makes the order of the generated rules matter: a
        // block followed by a matching rule of another type ends as not blocked, and the reverse
        // order ends as blocked.
        blocked = rule["action"]["type"] == "block";
    }
    return blocked;
}

TEST(TopLevelBlockRules, AgreeWithTheAddressesThatMayBeTheTopDocument) {
    const std::string rules = qv::navigation::top_level_block_rules(host);
    // Both conditions are needed on each rule. Without them the block would also reach frames,
    // images and scripts that a page loads from other hosts.
    for (const auto& rule : nlohmann::json::parse(rules)) {
        EXPECT_EQ(rule["trigger"]["load-context"], nlohmann::json::array({"top-frame"}));
        EXPECT_EQ(rule["trigger"]["resource-type"], nlohmann::json::array({"document"}));
    }
    const char* addresses[] = {
        "https://quorvane.com.br/app/administrador/",
        "http://quorvane.com.br/",
        "https://www.quorvane.com.br/x",
        "https://a.b.quorvane.com.br/x",
        "https://quorvane.com.br/x?abrir_fora=1",
        "https://QUORVANE.COM.BR:8443/x",
        "https://quorvane%2Ecom%2Ebr/x",
        "https://svc:pw@quorvane.com.br/",
        "https://quorvane.com.br:1@evil.example/",
        "https://quorvane.com.br:1@evil.example:443/x",
        "https://a:b@quorvane.com.br:1@evil.example/",
        "https://localhost:1@evil.example/",
        "https://127.0.0.1:1@evil.example/",
        "https://quorvane.com.br@evil.example/",
        "https://evil.example/quorvane.com.br/",
        "https://evil.example/?u=https://quorvane.com.br/",
        "https://evil.example/#@quorvane.com.br/",
        "https://quorvane.com.br.evil.example/",
        "https://xquorvane.com.br/",
        "https://quorvane.com.br./",
        "https://quorvane.com.br../",
        "http://localhost:8080/x",
        "http://localhost./",
        "http://localhost.evil.example/",
        "https://127.0.0.1/",
        "http://0x7f.1/",
        "http://2130706433/",
        "http://127.0.0.2/",
        "http://[::1]/",
        "http://[::ffff:127.0.0.1]/",
        "https://pagamentos.example/checkout",
        "about:blank",
        "about:srcdoc",
        "data:text/html,oi",
        "blob:https://quorvane.com.br/6f1c",
        "quorvane-app://localhost/index.html",
        "mailto:a@quorvane.com.br",
        "file:///etc/hosts",
    };
    for (const char* address : addresses) {
        const auto url = qv::Url::parse(address);
        ASSERT_TRUE(url) << address;
        const std::string_view scheme = url->scheme();
        // The rules are expected to block web addresses alone. A mailto: link must come out as not
        // blocked here whatever loads_as_top_document() says of it.
        const bool web = scheme == "http" || scheme == "https";
        const bool may_be_top = qv::navigation::loads_as_top_document(*url, host);
        EXPECT_EQ(blocked_at_top(rules, url->href()), web && !may_be_top) << url->href();
    }
}

TEST(TopLevelBlockRules, NameAHostOutsideAsciiAsTheParserSerialisesIt) {
    // The engine matches serialised addresses, where this host appears in its xn-- form. Rules
    // that kept the "ã" would match no address of the service and block all of its pages. The host
    // without the accent is a different one and stays blocked.
    const std::string rules = qv::navigation::top_level_block_rules("lojão.com.br");
    EXPECT_FALSE(blocked_at_top(rules, "https://xn--lojo-ioa.com.br/x"));
    EXPECT_FALSE(blocked_at_top(rules, "https://www.xn--lojo-ioa.com.br/x"));
    EXPECT_TRUE(blocked_at_top(rules, "https://xn--lojo-ioa.com.br:1@evil.example/x"));
    EXPECT_TRUE(blocked_at_top(rules, "https://lojao.com.br/"));
}

using qv::trust::Answer;
using qv::trust::Source;

// The table the page tests also run through the real window: where the service's page
// sends the whole window, with the service host and another site filled in.
std::string fill(std::string text) {
    // The upper-case holes give the same two hosts in capitals, which the parser folds to lower
    // case.
    const std::pair<std::string, std::string> holes[] = {{"{service}", host},
                                                         {"{SERVICE}", "QUORVANE.COM.BR"},
                                                         {"{other}", "pagamentos.example"},
                                                         {"{OTHER}", "PAGAMENTOS.EXAMPLE"}};
    for (const auto& [hole, value] : holes) {
        // The search goes on after the inserted value, so the loop ends even if a value contained
        // its own hole.
        for (auto at = text.find(hole); at != std::string::npos; at = text.find(hole, at + value.size()))
            text.replace(at, hole.size(), value);
    }
    return text;
}

TEST(TopLevelAddresses, TheServicesPageSendsTheWindowWhereTheTableSays) {
    std::ifstream in(QV_TEST_DATA_DIR "/top_level_addresses.json");
    ASSERT_TRUE(in);
    const auto table = nlohmann::json::parse(in);
    const std::string rules = qv::navigation::top_level_block_rules(host);
    int rows = 0;
    for (const auto& row : table) {
        // Entries that are not objects are passed over and do not count as rows.
        if (!row.is_object()) continue;
        ++rows;
        const std::string address = fill(row["address"]);
        const auto url = qv::Url::parse(address);
        ASSERT_TRUE(url) << address;
        // The row states the serialised form too, so a change in the parser shows up apart from a
        // change in the decision.
        EXPECT_EQ(url->href(), fill(row["shown"])) << address;
        qv::trust::Request request;
        request.address = *url;
        request.source = Source::service_page;
        request.target = qv::trust::Target::top;
        // A destination other than "window" counts as outside.
        const bool in_window = row["goes"] == "window";
        EXPECT_EQ(qv::trust::decide(request, host), in_window ? Answer::allow : Answer::open_outside) << address;
        // The engine's rules stop before its request every top-level load the window
        // would not show (an address marked abrir_fora=1 never gets that far).
        if (in_window || url->search().empty()) {
            EXPECT_EQ(blocked_at_top(rules, url->href()), !in_window) << address;
        }
        // And nothing else may send the window there.
        for (Source other_source : {Source::foreign, Source::unknown, Source::foreign_page}) {
            // Only the source changes; address and target stay those of the row, so a different
            // answer is due to who asks.
            request.source = other_source;
            const Answer answer = qv::trust::decide(request, host);
            // Opening something outside is kept for the service's page. An address that belongs
            // outside must be refused for these sources, while one that belongs in the window may
            // get any other answer.
            EXPECT_NE(answer, Answer::open_outside) << address;
            if (!in_window) {
                EXPECT_EQ(answer, Answer::refuse) << address;
            }
        }
    }
    // Without this a table with no object rows would pass with nothing checked.
    EXPECT_GT(rows, 0);
}

}  // namespace
