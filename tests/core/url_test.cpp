#include "core/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char service_host[] = "quorvane.com.br";

// ---- Parsing where a careless parser would send a security decision the wrong way ----

struct ParseCase {
    const char* input;
    const char* href;  // nullptr: the input must not parse
    const char* hostname;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.input; }

class UrlParse : public testing::TestWithParam<ParseCase> {};

TEST_P(UrlParse, GivesTheBrowsersReading) {
    const auto& c = GetParam();
    const auto url = qv::Url::parse(c.input);
    if (!c.href) {
        EXPECT_FALSE(url) << "parsed as " << url->href();
        return;
    }
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->hostname(), c.hostname);
}

INSTANTIATE_TEST_SUITE_P(
    Security, UrlParse,
    testing::Values(
        // Backslashes are slashes in special URLs, also among the leading ones.
        ParseCase{"https:\\\\evil.com\\quorvane.com.br", "https://evil.com/quorvane.com.br", "evil.com"},
        ParseCase{"https:/\\evil.com/", "https://evil.com/", "evil.com"},
        ParseCase{"https://evil.com\\@quorvane.com.br", "https://evil.com/@quorvane.com.br", "evil.com"},
        // Only the last "@" ends the credentials; what comes before is not the host.
        ParseCase{"https://svc@evil.com", "https://svc@evil.com/", "evil.com"},
        ParseCase{"https://quorvane.com.br@evil.com/", "https://quorvane.com.br@evil.com/", "evil.com"},
        ParseCase{"https://a@quorvane.com.br@evil.com/", "https://a%40quorvane.com.br@evil.com/", "evil.com"},
        ParseCase{"https://evil.com#@quorvane.com.br", "https://evil.com/#@quorvane.com.br", "evil.com"},
        ParseCase{"https://evil.com?@quorvane.com.br", "https://evil.com/?@quorvane.com.br", "evil.com"},
        ParseCase{"https://@quorvane.com.br/", "https://quorvane.com.br/", "quorvane.com.br"},
        ParseCase{"https://user:pa ss@quorvane.com.br/", "https://user:pa%20ss@quorvane.com.br/", "quorvane.com.br"},
        // Percent escapes in a host are decoded before it is read.
        ParseCase{"https://quorvane%2ecom%2ebr/", "https://quorvane.com.br/", "quorvane.com.br"},
        ParseCase{"https://quorvane.com.br%2f.evil.com/", nullptr, ""},
        ParseCase{"https://quor%00vane.com.br/", nullptr, ""},
        ParseCase{"https://quorvane.com.br%E3%80%82evil.com/", "https://quorvane.com.br.evil.com/",
                  "quorvane.com.br.evil.com"},
        // Full-width letters and ideographic full stops map to the ASCII name.
        ParseCase{"https://\xEF\xBD\x91uorvane\xE3\x80\x82"
                  "com.br/",
                  "https://quorvane.com.br/", "quorvane.com.br"},
        ParseCase{"https://M\xC3\xBCnchen.de/", "https://xn--mnchen-3ya.de/", "xn--mnchen-3ya.de"},
        ParseCase{"https://a\xE2\x80\x8C"
                  "b.com/",
                  nullptr, ""},  // a joiner out of context
        // IPv4 in all its number forms ends in one canonical address.
        ParseCase{"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1"},
        ParseCase{"http://0177.0.0.1/", "http://127.0.0.1/", "127.0.0.1"},
        ParseCase{"http://2130706433/", "http://127.0.0.1/", "127.0.0.1"},
        ParseCase{"http://127.1/", "http://127.0.0.1/", "127.0.0.1"},
        ParseCase{"http://0x7F.0.0.1./", "http://127.0.0.1/", "127.0.0.1"},
        ParseCase{"http://0x/", "http://0.0.0.0/", "0.0.0.0"}, ParseCase{"http://1.2.3.4.5/", nullptr, ""},
        ParseCase{"http://256.0.0.1/", nullptr, ""}, ParseCase{"http://4294967296/", nullptr, ""},
        ParseCase{"http://quorvane.com.br.0x7f/", nullptr, ""}, ParseCase{"http://1.2.3.09/", nullptr, ""},
        ParseCase{"http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]/", "[::ffff:7f00:1]"},
        ParseCase{"http://[0:0:0:0:0:0:0:1]:80/", "http://[::1]/", "[::1]"},
        ParseCase{"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/", "[1:0:0:2::3]"},
        ParseCase{"http://[::1/", nullptr, ""}, ParseCase{"http://[1::2::3]/", nullptr, ""},
        // A trailing dot is kept: it names a different host in the text.
        ParseCase{"https://quorvane.com.br./x", "https://quorvane.com.br./x", "quorvane.com.br."},
        // Case, blanks and line breaks.
        ParseCase{"HTTPS://QUORVANE.COM.BR/App", "https://quorvane.com.br/App", "quorvane.com.br"},
        ParseCase{"ht\ttps://quor\nvane.com.br/\r", "https://quorvane.com.br/", "quorvane.com.br"},
        ParseCase{" \x01https://quorvane.com.br/ \x1f", "https://quorvane.com.br/", "quorvane.com.br"},
        ParseCase{"https://quor vane.com.br/", nullptr, ""},
        // Ports: the default one disappears, out-of-range ones fail.
        ParseCase{"https://quorvane.com.br:443/", "https://quorvane.com.br/", "quorvane.com.br"},
        ParseCase{"https://quorvane.com.br:00080/", "https://quorvane.com.br:80/", "quorvane.com.br"},
        ParseCase{"https://quorvane.com.br:65536/", nullptr, ""}, ParseCase{"https://quorvane.com.br:8a/", nullptr, ""},
        // Dot segments, also percent-encoded, never climb above the root.
        ParseCase{"https://quorvane.com.br/a/../../b", "https://quorvane.com.br/b", "quorvane.com.br"},
        ParseCase{"https://quorvane.com.br/a/%2e%2E/b/%2e/c", "https://quorvane.com.br/b/c", "quorvane.com.br"},
        ParseCase{"https://quorvane.com.br/a/..", "https://quorvane.com.br/", "quorvane.com.br"},
        ParseCase{"file:///C|/x/../../..", "file:///C:/", ""},
        // Schemes without a host.
        ParseCase{"javascript:alert(1)//quorvane.com.br", "javascript:alert(1)//quorvane.com.br", ""},
        ParseCase{"mailto:ti@quorvane.com.br", "mailto:ti@quorvane.com.br", ""}, ParseCase{"https:", nullptr, ""},
        ParseCase{"https://", nullptr, ""}));

// ---- Host names as the URL Standard reads them today (UTS #46 with its options) ----
// Behaviours the shared conformance data predates or leaves out.

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

struct HostCase {
    std::string what;
    std::string input;
    std::optional<std::string> host;  // nullopt: the host must not parse
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.what; }

class DomainToAscii : public testing::TestWithParam<HostCase> {};

TEST_P(DomainToAscii, FollowsTheCurrentRules) {
    const auto& c = GetParam();
    const auto url = qv::Url::parse("https://" + c.input + "/x");
    if (!c.host) {
        EXPECT_FALSE(url) << "parsed with host " << url->hostname();
        return;
    }
    ASSERT_TRUE(url);
    EXPECT_EQ(url->hostname(), *c.host);
    EXPECT_EQ(url->pathname(), "/x");
}

INSTANTIATE_TEST_SUITE_P(
    Current, DomainToAscii,
    testing::Values(
        // A name of ASCII alone is only lower-cased: its A-labels are not decoded or
        // checked (the URL Standard since June 2026, for names in use on the web).
        HostCase{"empty after the prefix", "xn--", "xn--"},
        HostCase{"empty, before another label", "xn--.com", "xn--.com"},
        HostCase{"empty, as the last label", "a.xn--", "a.xn--"}, HostCase{"ASCII only", "xn--abc-", "xn--abc-"},
        HostCase{"invalid Punycode", "xn--a", "xn--a"},
        HostCase{"invalid Punycode, in capitals", "XN--A.pt", "xn--a.pt"},
        HostCase{"Punycode with a character it has no digit for", "xn--ls8h=", "xn--ls8h="},
        HostCase{"numbers past the last code point", "xn--99999999999", "xn--99999999999"},
        HostCase{"decodes to a label that begins with xn--", "xn--xn---epa", "xn--xn---epa"},
        HostCase{"decodes to a capital letter (mapped, not valid)", "xn--dca", "xn--dca"},
        HostCase{"decodes to full-width letters (mapped)", "xn--8i7caa.example", "xn--8i7caa.example"},
        HostCase{"decodes to a joiner out of context", "xn--1ug.example", "xn--1ug.example"},
        HostCase{"decodes to U+FFFD", "xn--zn7c.com", "xn--zn7c.com"},
        HostCase{"decodes to a text that is not NFC", "xn--a-xbb", "xn--a-xbb"},
        HostCase{"right-to-left text inside an A-label, then a digit", "xn--4db.1com", "xn--4db.1com"},
        HostCase{"still a number when its last label is one", "10.0.0.xn--pokxncvks", "10.0.0.xn--pokxncvks"},
        HostCase{"forbidden code points still fail", "xn--a%", std::nullopt},
        // Beside other text, A-labels go through UTS #46: what the Punycode stands for
        // must itself be a valid label.
        HostCase{"invalid Punycode beside a sharp s", "xn--a.\xC3\x9F", std::nullopt},
        HostCase{"a valid A-label beside a sharp s", "xn--zca.\xC3\x9F", "xn--zca.xn--zca"},
        HostCase{"Punycode with a letter outside ASCII", "xn--te\xC5\xA1la", std::nullopt},
        HostCase{"decodes to a label that begins with xn--, after a valid label", "\xC3\xA9.xn--xn---epa",
                 std::nullopt},
        HostCase{"empty after the prefix, after a valid label", "\xC3\xA9.xn--", std::nullopt},
        HostCase{"numbers past the last code point, after a valid label", "\xC3\xA9.xn--99999999999", std::nullopt},
        HostCase{"a hyphen with nothing before it is no delimiter", "\xC3\xA9.xn---zca", std::nullopt},
        HostCase{"the same beside right-to-left text (its serialisation did not parse)",
                 "\xDE\x97"
                 "0.xn---2ufcfeP",
                 std::nullopt},
        HostCase{"decodes to control characters", "\xC3\xA9.xn--abc", std::nullopt},
        HostCase{"decodes to a text that is not NFC, after a valid label", "\xC3\xA9.xn--a-xbb", std::nullopt},
        HostCase{"decodes to a leading combining mark", "\xC3\xA9.xn--a-wbb", std::nullopt},
        HostCase{"decodes to a capital letter, after a valid label", "\xC3\xA9.xn--dca", std::nullopt},
        HostCase{"decodes to capital sharp s (mapped)", "\xC3\xA9.xn--kkg", std::nullopt},
        HostCase{"decodes to an ignored code point", "\xC3\xA9.xn--kba4j", std::nullopt},
        HostCase{"decodes to an ideographic full stop (mapped)", "\xC3\xA9.xn--ab-r13a", std::nullopt},
        HostCase{"decodes to a joiner out of context, after a valid label", "\xC3\xA9.xn--9ca850n", std::nullopt},
        HostCase{"capitals in the prefix and the Punycode", "XN--LS8H", "xn--ls8h"},
        HostCase{"capitals are mapped before decoding", "\xC3\xA9.xn--Bcher-kva.de", "xn--9ca.xn--bcher-kva.de"},
        HostCase{"decodes to a deviation character", "\xC3\xA9.xn--3xa", "xn--9ca.xn--3xa"},
        HostCase{"decodes to ASCII that is not letter, digit or hyphen", "\xC3\xA9.xn--_x-9ia", "xn--9ca.xn--_x-9ia"},
        HostCase{"full-width letters that map to an A-label", "\xEF\xBD\x98\xEF\xBD\x8E--ls8h", "xn--ls8h"},
        HostCase{"full-width letters that map to invalid Punycode", "\xEF\xBD\x98\xEF\xBD\x8E--a", std::nullopt},
        // ASCII names without A-labels are only lower-cased; empty labels stay.
        HostCase{"empty labels", "a..b", "a..b"}, HostCase{"only a dot", ".", "."}, HostCase{"capitals", "A.B", "a.b"},
        HostCase{"ASCII that is not letter, digit or hyphen", "a_b*c", "a_b*c"},
        HostCase{"hyphens anywhere", "-a-.b--c", "-a-.b--c"},
        HostCase{"xn-- not at the start of a label", "_xn--ls8h", "_xn--ls8h"},
        // The Bidi rule spans every label once one holds right-to-left text.
        HostCase{"a right-to-left label after a left-to-right one", "a.\xD7\x90", "a.xn--4db"},
        HostCase{"a label that starts with a digit", "\xD7\x90.1com", std::nullopt},
        HostCase{"the same before it", "0a.\xD7\x90", std::nullopt},
        HostCase{"a label of digits", "1.\xD7\x90", std::nullopt},
        HostCase{"a left-to-right label that ends in a hyphen", "a-.\xD7\x90", std::nullopt},
        HostCase{"a left-to-right label that ends in a digit", "\xD7\x90\xD7\x91.a1", "xn--4dbc.a1"},
        HostCase{"right-to-left text inside an A-label", "xn--4db.1com\xC3\xA9", std::nullopt},
        HostCase{"a symbol label beside right-to-left text", "\xC3\xA9.xn--4db.xn--ls8h", std::nullopt},
        HostCase{"empty labels are not held to it", "a..\xD7\x90.", "a..xn--4db."},
        HostCase{"European and Arabic digits together",
                 "\xD8\xA7\xD9\xA1"
                 "1",
                 std::nullopt},
        // Checks that UTS #46 leaves off here: hyphens, STD3 rules, DNS lengths.
        HostCase{"right-to-left with hyphens in the third and fourth place", "\xD7\x90\xD7\x91--\xD7\x92",
                 "xn-----uldeh"},
        HostCase{"right-to-left with an underscore", "\xD7\x90_\xD7\x91", "xn--_-zhce"},
        HostCase{"a right-to-left label longer than 63", repeat("\xD7\x90", 70), "xn--4db" + std::string(69, 'a')},
        HostCase{"a Cyrillic label longer than 63, in capitals", repeat("\xD0\x96", 70),
                 "xn--f1a" + std::string(69, 'a')},
        HostCase{"a long label whose marks compose across the cut", "a" + repeat("\xCC\x81\xD0\xB6", 40),
                 "xn--1ca20iaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa447jbabbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"}));

// ---- Relative references against the panel ----

struct RelativeCase {
    const char* input;
    const char* href;
};

void PrintTo(const RelativeCase& c, std::ostream* os) { *os << c.input; }

class UrlRelative : public testing::TestWithParam<RelativeCase> {};

TEST_P(UrlRelative, ResolvesAgainstThePanel) {
    const auto base = qv::Url::parse("https://quorvane.com.br/app/administrador/?aba=1#topo");
    ASSERT_TRUE(base);
    const auto url = qv::Url::parse(GetParam().input, &*base);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), GetParam().href);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlRelative,
    testing::Values(RelativeCase{"relatorios", "https://quorvane.com.br/app/administrador/relatorios"},
                    RelativeCase{"../../../x", "https://quorvane.com.br/x"},
                    RelativeCase{"?q=1", "https://quorvane.com.br/app/administrador/?q=1"},
                    RelativeCase{"#f", "https://quorvane.com.br/app/administrador/?aba=1#f"},
                    RelativeCase{"", "https://quorvane.com.br/app/administrador/?aba=1"},
                    // Scheme-relative forms leave the service.
                    RelativeCase{"//evil.com/x", "https://evil.com/x"},
                    RelativeCase{"\\\\evil.com", "https://evil.com/"}, RelativeCase{"/\\evil.com", "https://evil.com/"},
                    // The same special scheme without slashes stays relative; another does not.
                    RelativeCase{"https:evil.com", "https://quorvane.com.br/app/administrador/evil.com"},
                    RelativeCase{"http:evil.com", "http://evil.com/"}));

TEST(UrlParse, RelativeInputWithoutBaseFails) {
    EXPECT_FALSE(qv::Url::parse("relatorios"));
    const auto opaque = qv::Url::parse("mailto:ti@quorvane.com.br");
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(qv::Url::parse("x", &*opaque));
    const auto with_fragment = qv::Url::parse("#f", &*opaque);
    ASSERT_TRUE(with_fragment);
    EXPECT_EQ(with_fragment->href(), "mailto:ti@quorvane.com.br#f");
}

// ---- The attributes ----

TEST(UrlAttributes, SplitAFullUrl) {
    const auto url = qv::Url::parse("HTTPS://ana:s%20nha@Loja.Quorvane.com.br:8443/a/b?x=1&y#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), "https://ana:s%20nha@loja.quorvane.com.br:8443/a/b?x=1&y#frag");
    EXPECT_EQ(url->protocol(), "https:");
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->username(), "ana");
    EXPECT_EQ(url->password(), "s%20nha");
    EXPECT_EQ(url->host(), "loja.quorvane.com.br:8443");
    EXPECT_EQ(url->hostname(), "loja.quorvane.com.br");
    EXPECT_EQ(url->port(), "8443");
    EXPECT_EQ(url->pathname(), "/a/b");
    EXPECT_EQ(url->search(), "?x=1&y");
    EXPECT_EQ(url->query(), "x=1&y");
    EXPECT_EQ(url->hash(), "#frag");
    EXPECT_EQ(url->origin(), "https://loja.quorvane.com.br:8443");
    EXPECT_TRUE(url->has_host());
}

TEST(UrlAttributes, EmptyQueryDiffersFromNone) {
    const auto empty = qv::Url::parse("https://quorvane.com.br/x?#");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->query(), std::optional<std::string>(""));
    EXPECT_EQ(empty->search(), "");
    EXPECT_EQ(empty->hash(), "");
    EXPECT_EQ(empty->href(), "https://quorvane.com.br/x?#");

    const auto none = qv::Url::parse("https://quorvane.com.br/x#a?b");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->query(), std::nullopt);
    EXPECT_EQ(none->hash(), "#a?b");
}

TEST(UrlAttributes, OriginsAndHostlessUrls) {
    struct Case {
        const char* input;
        const char* origin;
        bool has_host;
    };
    const Case cases[] = {
        {"blob:https://quorvane.com.br/1234", "https://quorvane.com.br", false},
        {"blob:mailto:x", "null", false},
        {"data:text/html,oi", "null", false},
        {"file:///etc/hosts", "null", true},  // an empty host, not a missing one
        {"sc://quorvane.com.br/x", "null", true},
        {"sc:/x", "null", false},
        {"ws://quorvane.com.br:80/", "ws://quorvane.com.br", true},
    };
    for (const auto& c : cases) {
        const auto url = qv::Url::parse(c.input);
        ASSERT_TRUE(url) << c.input;
        EXPECT_EQ(url->origin(), c.origin) << c.input;
        EXPECT_EQ(url->has_host(), c.has_host) << c.input;
        if (!c.has_host) {
            EXPECT_EQ(url->hostname(), "") << c.input;
        }
    }
}

TEST(UrlAttributes, SerialisationParsesBackToItself) {
    // A path that begins with an empty segment needs "/." when there is no host.
    const auto url = qv::Url::parse("web+demo:/.//not-a-host/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), "web+demo:/.//not-a-host/");
    EXPECT_EQ(url->pathname(), "//not-a-host/");
    EXPECT_FALSE(url->has_host());
    const auto again = qv::Url::parse(url->href());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->href(), url->href());
}

// ---- The service-host test ----

struct ServiceCase {
    const char* input;
    bool belongs;
};

void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.input; }

class ServiceHost : public testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceHost, MatchesTheHostOrItsSubDomains) {
    const auto url = qv::Url::parse(GetParam().input);
    ASSERT_TRUE(url) << GetParam().input;
    EXPECT_EQ(qv::belongs_to_service(*url, service_host), GetParam().belongs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServiceHost,
    testing::Values(ServiceCase{"https://quorvane.com.br/", true}, ServiceCase{"http://quorvane.com.br:8080/x", true},
                    ServiceCase{"https://www.quorvane.com.br/", true},
                    ServiceCase{"https://a.b.quorvane.com.br/", true}, ServiceCase{"https://QUORVANE.com.BR/", true},
                    ServiceCase{"https://xquorvane.com.br/", false},
                    ServiceCase{"https://quorvane.com.br.evil.com/", false},
                    ServiceCase{"https://quorvane.com.br./", false}, ServiceCase{"https://com.br/", false},
                    ServiceCase{"https://evil.com/quorvane.com.br", false},
                    ServiceCase{"https://quorvane.com.br@evil.com/", false},
                    ServiceCase{"https://evil.com\\@quorvane.com.br/", false},
                    ServiceCase{"mailto:ti@quorvane.com.br", false}, ServiceCase{"file:///quorvane.com.br", false}));

// The bridge's caller check: one origin in JavaScript's sense, the shell's own scheme too.
TEST(SameOrigin, SchemeHostAndPortDecide) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"https://quorvane.com.br/app/administrador/", "https://quorvane.com.br/baixar/?v=1#x", true},
        {"https://quorvane.com.br/", "https://QUORVANE.com.br:443/", true},
        {"https://quorvane.com.br/", "http://quorvane.com.br/", false},
        {"https://quorvane.com.br/", "https://www.quorvane.com.br/", false},
        {"https://quorvane.com.br/", "https://quorvane.com.br:8443/", false},
        {"https://quorvane.com.br/", "https://usuario@quorvane.com.br/", true},
        {"quorvane-app://localhost/index.html", "quorvane-app://localhost/falha.html", true},
        {"quorvane-app://localhost/index.html", "https://localhost/index.html", false},
    };
    for (const auto& c : cases) {
        const auto a = qv::Url::parse(c.a);
        const auto b = qv::Url::parse(c.b);
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(qv::same_origin(*a, *b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(qv::same_origin(*b, *a), c.same) << c.b << " " << c.a;
    }
}

// ---- application/x-www-form-urlencoded ----

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FormCase {
    const char* input;
    Pairs pairs;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.input; }

class FormDecoding : public testing::TestWithParam<FormCase> {};

TEST_P(FormDecoding, SplitsAndDecodes) { EXPECT_EQ(qv::parse_form_urlencoded(GetParam().input), GetParam().pairs); }

INSTANTIATE_TEST_SUITE_P(
    Table, FormDecoding,
    testing::Values(FormCase{"abrir%5Ffora=1", {{"abrir_fora", "1"}}},
                    FormCase{"a=1&abrir_fora=1", {{"a", "1"}, {"abrir_fora", "1"}}},
                    FormCase{"a+b=c+d%2B", {{"a b", "c d+"}}}, FormCase{"a=100%&b=%", {{"a", "100%"}, {"b", "%"}}},
                    FormCase{"a=%zz&b=%4&c=%4g", {{"a", "%zz"}, {"b", "%4"}, {"c", "%4g"}}},
                    FormCase{"n=%C3%A9%c3%a9", {{"n", "\xC3\xA9\xC3\xA9"}}},
                    FormCase{"n=%FF&m=%C3", {{"n", "\xEF\xBF\xBD"}, {"m", "\xEF\xBF\xBD"}}},
                    FormCase{"n=\xC3(", {{"n", "\xEF\xBF\xBD("}}}, FormCase{"&&a=1&&&b=2&", {{"a", "1"}, {"b", "2"}}},
                    FormCase{"abrir_fora", {{"abrir_fora", ""}}}, FormCase{"=x&=", {{"", "x"}, {"", ""}}},
                    FormCase{"a=b=c", {{"a", "b=c"}}}, FormCase{"", {}}));

// ---- The installer's address rules rely on these readings ----

TEST(InstallerAddress, AbsoluteHttpsOnly) {
    const auto url = qv::Url::parse("HTTPS://QUORVANE.COM.BR/x");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->hostname(), "quorvane.com.br");
    EXPECT_EQ(url->href(), "https://quorvane.com.br/x");

    for (const char* bad : {"", "/relative", "quorvane.com.br/x", "://quorvane.com.br/x", "https:///"})
        EXPECT_FALSE(qv::Url::parse(bad)) << bad;
}

}  // namespace
