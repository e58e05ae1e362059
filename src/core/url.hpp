#pragma once
// URLs as the WHATWG URL Standard parses and serialises them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class Url {
public:
    // The basic URL parser with an optional base; nullopt on failure.
    static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

    // The URL API's attributes, with the standard's exact serialisation.
    [[nodiscard]] const std::string& href() const { return href_; }
    [[nodiscard]] std::string protocol() const;     // scheme + ":"
    [[nodiscard]] std::string_view scheme() const;  // lower case, without ":"
    [[nodiscard]] std::string username() const;
    [[nodiscard]] std::string password() const;
    [[nodiscard]] std::string host() const;      // host[:port]
    [[nodiscard]] std::string hostname() const;  // serialised host, "" when none
    [[nodiscard]] std::string port() const;      // "" when none or default
    [[nodiscard]] std::string pathname() const;
    [[nodiscard]] std::string search() const;  // "?" + query, or "" when empty/none
    [[nodiscard]] std::string hash() const;    // "#" + fragment, or "" when empty/none
    [[nodiscard]] std::string origin() const;  // "null" for opaque origins

    [[nodiscard]] bool has_host() const;  // the URL's host is not null
    // The query without "?", nullopt when the URL has none (an empty query is "").
    [[nodiscard]] std::optional<std::string> query() const;

private:
    friend class UrlParser;

    [[nodiscard]] std::string_view pathname_view() const;

    // The components are kept as offsets into the serialisation.
    std::string href_;
    std::uint32_t scheme_end_ = 0;    // the ':' after the scheme
    std::uint32_t username_end_ = 0;  // end of the username (the ':' or '@' after it)
    std::uint32_t host_start_ = 0;
    std::uint32_t host_end_ = 0;  // a ':' and the port may follow
    std::uint32_t port_end_ = 0;
    std::uint32_t path_start_ = 0;
    std::uint32_t path_end_ = 0;   // the '?' or '#' or the end
    std::uint32_t query_end_ = 0;  // the '#' or the end
    bool has_host_ = false;
    bool has_query_ = false;
    bool has_fragment_ = false;
    bool opaque_path_ = false;
};

// application/x-www-form-urlencoded parsing as the URL Standard defines it: split on
// "&", the first "=" splits name from value, "+" becomes a space, percent escapes are
// decoded leniently and the bytes are read as UTF-8 without failure.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input);

// True when the URL has a host equal to service_host or ending with "." + service_host.
bool belongs_to_service(const Url& url, std::string_view service_host);

// Same scheme, host and port: JavaScript's notion of one origin, also for schemes whose
// origin the URL Standard calls opaque (the shell's own).
bool same_origin(const Url& a, const Url& b);

}  // namespace qv
