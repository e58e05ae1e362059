// Parsing is idempotent: the serialisation of a parsed URL parses to the same URL,
// with and without a base.

#include "core/url.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(std::string_view what, std::string_view first, std::string_view second) {
    std::fprintf(stderr, "%.*s\n  first:  %.*s\n  second: %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(first.size()), first.data(), static_cast<int>(second.size()), second.data());
    std::abort();
}

void check_round_trip(const qv::Url& url) {
    const auto again = qv::Url::parse(url.href());
    if (!again) fail("serialisation does not parse", url.href(), "");
    if (again->href() != url.href()) fail("serialisation parses to another URL", url.href(), again->href());
    // The attributes come from the same record, so they must agree too.
    const std::array<std::pair<std::string, std::string>, 9> pairs = {{
        {url.protocol(), again->protocol()},
        {url.username(), again->username()},
        {url.password(), again->password()},
        {url.host(), again->host()},
        {url.port(), again->port()},
        {url.pathname(), again->pathname()},
        {url.search(), again->search()},
        {url.hash(), again->hash()},
        {url.origin(), again->origin()},
    }};
    for (const auto& [a, b] : pairs)
        if (a != b) fail("an attribute changed on reparsing", a, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto url = qv::Url::parse(input)) check_round_trip(*url);

    static const std::array bases = {
        qv::Url::parse("https://ana:senha@quorvane.com.br:8443/app/administrador/index.html?aba=1#topo"),
        qv::Url::parse("file:///C:/pasta/arquivo.txt"),
        qv::Url::parse("sc://h/a/b"),
    };
    for (const auto& base : bases)
        if (const auto url = qv::Url::parse(input, &*base)) check_round_trip(*url);
    return 0;
}
