#include "core/navigation_rule.hpp"

#include <gtest/gtest.h>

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
        Case{"https://evil.example/?q=quorvane.com.br", false},
        Case{"https://quorvane.com.br@evil.example/", false},
        Case{"https://evil.example\\@quorvane.com.br/", false},
        Case{"https://evil.example#@quorvane.com.br", false},
        Case{"https://quorvane%2ecom%2ebr.evil.example/", false},
        Case{"https://quorvane.com.br./", false},
        // A backslash is a path separator in special URLs: the host is the service.
        Case{"https:\\\\quorvane.com.br\\app", true},
        Case{"https://svc:pw@quorvane.com.br/", true},
        // abrir_fora=1 in the query, after form decoding, sends a service link out.
        Case{"https://quorvane.com.br/x?abrir_fora=1", false},
        Case{"https://quorvane.com.br/x?a=1&abrir_fora=1", false},
        Case{"https://quorvane.com.br/x?abrir_fora=0&abrir_fora=1", false},
        Case{"https://quorvane.com.br/x?abrir%5Ffora=1", false},
        Case{"https://quorvane.com.br/x?abrir_fora=%31", false},
        Case{"https://www.quorvane.com.br/x?abrir_fora=1", false},
        Case{"https://quorvane.com.br/x?abrir_fora=0", true},
        Case{"https://quorvane.com.br/x?abrir_fora=true", true},
        Case{"https://quorvane.com.br/x?abrir_fora=", true},
        Case{"https://quorvane.com.br/x?abrir_fora", true},
        Case{"https://quorvane.com.br/x?abrir_fora=1+", true},
        Case{"https://quorvane.com.br/x#abrir_fora=1", true},
        Case{"https://quorvane.com.br/x?%=&abrir_fora=1", false},
        // Internal hosts and local schemes.
        Case{"http://localhost:8080/x", true}, Case{"https://127.0.0.1/", true},
        Case{"http://0x7f.1/", true},  // the parser's canonical form is 127.0.0.1
        Case{"data:text/html,oi", true}, Case{"blob:https://quorvane.com.br/1234", true},
        Case{"about:blank", true}, Case{"file:///etc/hosts", true},
        Case{"quorvane-app://localhost/index.html", true},
        // Everything else goes out.
        Case{"mailto:suporte@quorvane.com.br", false}, Case{"tel:+551130000000", false},
        Case{"https://pagamentos.example/checkout", false}, Case{"https://maps.example/?q=loja", false},
        Case{"zoommtg://join?x=1", false}, Case{"http://localhost.evil.example/", false},
        Case{"http://127.0.0.2/", false}));

}  // namespace
