#include "core/load_failure.hpp"

#include <gtest/gtest.h>

namespace {

using qv::load_failure::Reason;

TEST(LoadFailure, ErrorsAsTheEngineReportsThem) {
    // Domains and codes seen from WebKitGTK's load-failed signal.
    const std::tuple<const char*, int, bool, Reason> cases[] = {
        {"g-io-error-quark", 39, true, Reason::no_answer},  // Connection refused
        {"g-io-error-quark", 24, true, Reason::no_answer},  // timed out
        {"g-io-error-quark", 44, true, Reason::no_answer},  // connection closed / reset
        {"g-io-error-quark", 37, true, Reason::no_answer},  // No route to host
        {"g-io-error-quark", 38, true, Reason::offline},    // Network is unreachable
        {"g-io-error-quark", 19, true, Reason::none},       // cancelled
        {"g-resolver-error-quark", 0, true, Reason::not_found},
        {"g-resolver-error-quark", 1, true, Reason::offline},  // Temporary failure in name resolution
        {"g-tls-error-quark", 3, true, Reason::certificate},
        {"WebKitNetworkError", 302, true, Reason::none},
        {"WebKitNetworkError", 300, true, Reason::no_answer},
        {"WebKitPolicyError", 102, true, Reason::none},     // the load became a download
        {"WebKitPolicyError", 104, true, Reason::blocked},  // stopped by the top-level rules
        {"WebKitPolicyError", 104, false, Reason::blocked},
        {"WebKitMediaError", 204, true, Reason::none},
        {"WebKitDownloadError", 400, true, Reason::none},
        {"alguma-outra-coisa", 7, true, Reason::other},
        // Without a network every such failure is the same thing for the user.
        {"g-io-error-quark", 39, false, Reason::offline},
        {"g-resolver-error-quark", 0, false, Reason::offline},
        {"alguma-outra-coisa", 7, false, Reason::offline},
        {"g-tls-error-quark", 3, false, Reason::certificate},
    };
    for (const auto& [domain, code, online, expected] : cases) {
        EXPECT_EQ(qv::load_failure::classify(domain, code, online), expected) << domain << " " << code << " " << online;
    }
}

TEST(LoadFailure, PageAddressCarriesTheWantedAddressAsData) {
    const std::string wanted = "https://quorvane.com.br/app/administrador/?q=\"<b>&x=1#frag";
    const std::string page = qv::load_failure::page_address(Reason::offline, wanted, 3);
    EXPECT_EQ(page.rfind("quorvane-app://localhost/falha.html?motivo=sem-internet&endereco=", 0), 0u) << page;
    EXPECT_EQ(page.find_first_of("\"<># "), std::string::npos) << page;
    EXPECT_NE(page.find("&tentativa=3"), std::string::npos);

    // The page reads it back from its query as text.
    const auto parsed = qv::Url::parse(page);
    ASSERT_TRUE(parsed);
    const auto query = qv::parse_form_urlencoded(parsed->query().value_or(""));
    ASSERT_EQ(query.size(), 3u);
    EXPECT_EQ(query[1], std::make_pair(std::string("endereco"), wanted));

    const std::pair<Reason, const char*> keys[] = {{Reason::not_found, "nao-encontrado"},
                                                   {Reason::no_answer, "sem-resposta"},
                                                   {Reason::certificate, "certificado"},
                                                   {Reason::page_crashed, "pagina-parou"},
                                                   {Reason::other, "outro"}};
    for (const auto& [reason, key] : keys) {
        EXPECT_NE(qv::load_failure::page_address(reason, "https://x/", 1).find(std::string("motivo=") + key + "&"),
                  std::string::npos);
    }
}

}  // namespace
