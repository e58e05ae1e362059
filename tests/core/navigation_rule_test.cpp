#include "core/navigation_rule.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

constexpr char host[] = "quorvane.com.br";

struct Case {
    const char* url;
    bool stays;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.url; }

class NavigationRule : public testing::TestWithParam<Case> {};

TEST_P(NavigationRule, DecidesWhereTheAddressOpens) {
    const auto url = qv::Url::parse(GetParam().url);
    ASSERT_TRUE(url) << GetParam().url;
    EXPECT_EQ(qv::navigation::stays_in_window(*url, host), GetParam().stays) << GetParam().url;
}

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

using qv::navigation::Verdict;

struct Judged {
    const char* url;
    bool gesture;
    Verdict navigation;
    Verdict new_window;
};

void PrintTo(const Judged& c, std::ostream* os) { *os << c.url << (c.gesture ? " (clicked)" : ""); }

class NavigationVerdicts : public testing::TestWithParam<Judged> {};

TEST_P(NavigationVerdicts, FramesLoadInPlaceAndOnlyAskedForAddressesLeave) {
    const auto url = qv::Url::parse(GetParam().url);
    ASSERT_TRUE(url) << GetParam().url;
    EXPECT_EQ(qv::navigation::judge(*url, host, GetParam().gesture), GetParam().navigation);
    EXPECT_EQ(qv::navigation::judge_new_window(*url, host, GetParam().gesture), GetParam().new_window);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NavigationVerdicts,
    testing::Values(
        // The service and the program's own pages stay; as new windows they are web
        // addresses the user asked for, or nothing.
        Judged{"https://quorvane.com.br/app/administrador/", false, Verdict::stay, Verdict::drop},
        Judged{"https://quorvane.com.br/baixar/", true, Verdict::stay, Verdict::open_outside},
        Judged{"http://loja.quorvane.com.br/", true, Verdict::stay, Verdict::open_outside},
        // Other sites: frames keep them, the top-level document sends them out.
        Judged{"https://maps.example/embed?q=loja", false, Verdict::stay_in_frame, Verdict::drop},
        Judged{"https://pagamentos.example/checkout", true, Verdict::stay_in_frame, Verdict::open_outside},
        Judged{"https://xquorvane.com.br/", false, Verdict::stay_in_frame, Verdict::drop},
        // Leaving for other applications, or a service link marked for the browser,
        // needs the user's click.
        Judged{"mailto:suporte@quorvane.com.br", true, Verdict::open_outside, Verdict::drop},
        Judged{"mailto:suporte@quorvane.com.br", false, Verdict::drop, Verdict::drop},
        Judged{"zoommtg://join?x=1", false, Verdict::drop, Verdict::drop},
        Judged{"https://quorvane.com.br/r?abrir_fora=1", true, Verdict::open_outside, Verdict::open_outside},
        Judged{"https://quorvane.com.br/r?abrir_fora=1", false, Verdict::drop, Verdict::drop},
        // Local things never reach the system's opener, clicked or not.
        Judged{"file:///etc/passwd", true, Verdict::stay, Verdict::drop},
        Judged{"data:text/html,oi", true, Verdict::stay, Verdict::drop},
        Judged{"blob:https://quorvane.com.br/1234", true, Verdict::stay, Verdict::drop},
        Judged{"about:blank", true, Verdict::stay, Verdict::drop},
        Judged{"quorvane-app://localhost/index.html", true, Verdict::stay, Verdict::drop},
        Judged{"http://localhost:631/admin", true, Verdict::stay, Verdict::drop},
        Judged{"http://127.0.0.1/", true, Verdict::stay, Verdict::drop}));

TEST(Downloads, OnlyFromTheServiceThisMachineAndThePagesOwnData) {
    const std::pair<const char*, bool> cases[] = {
        {"https://quorvane.com.br/relatorio.csv", true},
        {"https://www.quorvane.com.br/x.pdf", true},
        {"http://localhost:8080/x", true},
        {"blob:https://quorvane.com.br/6f1c", true},
        {"data:text/csv,a%2Cb", true},
        {"quorvane-app://localhost/index.html", true},
        {"https://maps.example/mapa.pdf", false},
        {"blob:https://maps.example/6f1c", false},
        {"blob:null/6f1c", false},
        {"file:///etc/passwd", false},
        {"ftp://quorvane.com.br/x", false},
    };
    for (const auto& [address, accepted] : cases) {
        const auto url = qv::Url::parse(address);
        ASSERT_TRUE(url) << address;
        EXPECT_EQ(qv::navigation::accepts_download(*url, host), accepted) << address;
    }
}

TEST(TopLevelBlockRules, NameTheServiceAndItsSubDomainsAsExceptions) {
    const std::string rules = qv::navigation::top_level_block_rules(host);
    const auto parsed = nlohmann::json::parse(rules);
    ASSERT_TRUE(parsed.is_array());
    ASSERT_EQ(parsed.size(), 4u);
    EXPECT_EQ(parsed[0]["action"]["type"], "block");
    EXPECT_EQ(parsed[0]["trigger"]["url-filter"], "^https?://");
    EXPECT_EQ(parsed[1]["trigger"]["url-filter"], "^https?://([^/?#]*@)?([^/?#@]*\\.)?quorvane\\.com\\.br[:/]");
    for (const auto& rule : parsed) {
        EXPECT_EQ(rule["trigger"]["load-context"], nlohmann::json::array({"top-frame"}));
        EXPECT_EQ(rule["trigger"]["resource-type"], nlohmann::json::array({"document"}));
    }
    // A host outside ASCII is matched as the parser serialises it.
    EXPECT_NE(qv::navigation::top_level_block_rules("lojão.com.br").find("xn--lojo-ioa\\\\.com\\\\.br"),
              std::string::npos);
}

}  // namespace
