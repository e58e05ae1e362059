#include "core/proxy_route.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<std::string> answers;
    std::optional<std::string> curl_proxy;  // nullopt: nothing usable
    std::string name;
};

TEST(ProxyRoute, TakesTheFirstAnswerLibcurlCanUse) {
    const Case cases[] = {
        {{"direct://"}, "", ""},
        {{"http://proxy.escritorio:3128"}, "http://proxy.escritorio:3128", "proxy.escritorio:3128"},
        {{"HTTP://Proxy.Escritorio:3128/"}, "http://proxy.escritorio:3128", "proxy.escritorio:3128"},
        // No port in the answer: the scheme's usual one, spelled out for libcurl
        // (whose own default for every proxy is 1080).
        {{"http://proxy.escritorio"}, "http://proxy.escritorio:80", "proxy.escritorio:80"},
        {{"https://proxy.escritorio"}, "https://proxy.escritorio:443", "proxy.escritorio:443"},
        // Names are resolved at a socks proxy, as the web view's own socks client does.
        {{"socks://10.0.0.1:1080"}, "socks5h://10.0.0.1:1080", "10.0.0.1:1080"},
        {{"socks5://proxy:9050"}, "socks5h://proxy:9050", "proxy:9050"},
        {{"socks5://proxy"}, "socks5h://proxy:1080", "proxy:1080"},
        {{"socks4a://proxy:1080"}, "socks4a://proxy:1080", "proxy:1080"},
        {{"socks4://proxy:1080"}, "socks4://proxy:1080", "proxy:1080"},
        {{"http://[::1]:3128"}, "http://[::1]:3128", "[::1]:3128"},
        // The desktop's own credentials go to libcurl, never into a message.
        {{"http://ana:s%40nha@proxy:3128"}, "http://ana:s%40nha@proxy:3128", "proxy:3128"},
        // In the resolver's order, passing over what libcurl cannot speak.
        {{"ftp://proxy:21", "http://proxy:3128", "direct://"}, "http://proxy:3128", "proxy:3128"},
        {{"direct://", "http://proxy:3128"}, "", ""},
        {{"pac+http://wpad/wpad.dat", "not a url", "http://", "socks5://proxy:1080"},
         "socks5h://proxy:1080",
         "proxy:1080"},
        {{}, std::nullopt, ""},
        {{"ftp://proxy:21", "unknown://x"}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers.empty() ? std::string("(none)") : c.answers.front());
        const auto route = qv::proxy::first_usable(c.answers);
        if (!c.curl_proxy) {
            EXPECT_FALSE(route) << route->curl_proxy;
            continue;
        }
        ASSERT_TRUE(route);
        EXPECT_EQ(route->curl_proxy, *c.curl_proxy);
        EXPECT_EQ(route->name, c.name);
        EXPECT_EQ(route->direct(), c.curl_proxy->empty());
    }
}

TEST(ProxyRoute, NamesTheProxyInWhatThePageIsTold) {
    EXPECT_EQ(qv::proxy::not_answering("127.0.0.1:3128"), "o proxy 127.0.0.1:3128 nao respondeu");
    EXPECT_EQ(qv::proxy::asks_for_login("proxy:8080"), "o proxy proxy:8080 pediu usuario e senha");
}

}  // namespace
