#include "core/url.hpp"

#include "core/text.hpp"
#include "core/url_host.hpp"
#include "core/url_percent.hpp"

#include <charconv>
#include <limits>

namespace qv {

using url_detail::EncodeSet;
using url_detail::append_percent_encoded;

namespace {

enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

constexpr int no_port = -1;

// The default port of a special scheme, no_port for "file"; nullopt when not special.
std::optional<int> special_default_port(std::string_view scheme) {
    switch (scheme.size()) {
        case 2:
            if (scheme == "ws") return 80;
            break;
        case 3:
            if (scheme == "wss") return 443;
            if (scheme == "ftp") return 21;
            break;
        case 4:
            if (scheme == "http") return 80;
            if (scheme == "file") return no_port;
            break;
        case 5:
            if (scheme == "https") return 443;
            break;
        default:
            break;
    }
    return std::nullopt;
}

constexpr bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool equals_ignoring_case(std::string_view a, std::string_view lower_b) {
    if (a.size() != lower_b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower_b[i]) return false;
    return true;
}

bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
    switch (s.size()) {
        case 2: return s == "..";
        case 4: return equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.");
        case 6: return equals_ignoring_case(s, "%2e%2e");
        default: return false;
    }
}

bool is_valid_utf8(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return text::utf8_lossy(s) == s;
    return true;
}

// The URL record of the standard. A list path is held as its serialisation: every
// segment preceded by "/", so "" is the empty list and "/" a list of one empty segment.
struct Record {
    std::string scheme;
    std::string username;
    std::string password;
    std::string host;
    std::string path;
    std::string query;
    std::string fragment;
    int port = no_port;
    bool has_host = false;
    bool opaque_path = false;
    bool has_query = false;
    bool has_fragment = false;

    bool path_is_single_segment() const {
        return !path.empty() && path.find('/', 1) == std::string::npos;
    }

    void shorten_path() {
        if (scheme == "file" && path_is_single_segment() &&
            is_normalized_windows_drive_letter(std::string_view(path).substr(1)))
            return;
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos) path.resize(slash);
    }

    void push_segment(std::string_view segment) {
        path += '/';
        path += segment;
    }

    void copy_authority(const Record& base) {
        username = base.username;
        password = base.password;
        host = base.host;
        has_host = base.has_host;
        port = base.port;
    }
};

}  // namespace

class UrlParser {
public:
    static Record record_of(const Url& url);
    static Url build(const Record& record);
    static std::optional<Record> run(std::string_view input, const Url* base);
};

Record UrlParser::record_of(const Url& url) {
    Record r;
    r.scheme.assign(url.scheme());
    r.has_host = url.has_host_;
    r.username = url.username();
    r.password = url.password();
    r.host = url.hostname();
    if (url.port_end_ > url.host_end_) {
        const char* first = url.href_.data() + url.host_end_ + 1;
        std::from_chars(first, url.href_.data() + url.port_end_, r.port);
    }
    r.path = url.pathname();
    r.opaque_path = url.opaque_path_;
    r.has_query = url.has_query_;
    if (r.has_query) r.query = url.href_.substr(url.path_end_ + 1, url.query_end_ - url.path_end_ - 1);
    return r;
}

Url UrlParser::build(const Record& r) {
    Url url;
    std::string& h = url.href_;
    h.reserve(r.scheme.size() + r.username.size() + r.password.size() + r.host.size() +
              r.path.size() + r.query.size() + r.fragment.size() + 16);
    auto at = [&h] { return static_cast<std::uint32_t>(h.size()); };
    h += r.scheme;
    url.scheme_end_ = at();
    h += ':';
    if (r.has_host) {
        h += "//";
        h += r.username;
        url.username_end_ = at();
        if (!r.password.empty()) {
            h += ':';
            h += r.password;
        }
        if (!r.username.empty() || !r.password.empty()) h += '@';
        url.host_start_ = at();
        h += r.host;
        url.host_end_ = at();
        if (r.port != no_port) {
            char digits[8];
            const auto result = std::to_chars(digits, digits + sizeof digits, r.port);
            h += ':';
            h.append(digits, result.ptr);
        }
        url.port_end_ = at();
    } else {
        url.username_end_ = url.host_start_ = url.host_end_ = url.port_end_ = at();
        // Keeps a path starting with an empty segment from reading as an authority.
        if (!r.opaque_path && r.path.size() > 1 && r.path[1] == '/') h += "/.";
    }
    url.path_start_ = at();
    h += r.path;
    url.path_end_ = at();
    if (r.has_query) {
        h += '?';
        h += r.query;
    }
    url.query_end_ = at();
    if (r.has_fragment) {
        h += '#';
        h += r.fragment;
    }
    url.has_host_ = r.has_host;
    url.has_query_ = r.has_query;
    url.has_fragment_ = r.has_fragment;
    url.opaque_path_ = r.opaque_path;
    return url;
}

std::optional<Record> UrlParser::run(std::string_view raw, const Url* base_url) {
    // Leading and trailing C0 controls and spaces go, and so do all tabs and newlines.
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
    std::string cleaned;
    std::string_view input = raw;
    if (raw.find_first_of("\t\n\r") != std::string_view::npos) {
        cleaned.reserve(raw.size());
        for (char c : raw)
            if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
        input = cleaned;
    }
    // Text that is not UTF-8 is read the way a browser's string conversion would.
    if (!is_valid_utf8(input)) {
        cleaned = text::utf8_lossy(input);
        input = cleaned;
    }
    if (input.size() > std::numeric_limits<std::uint32_t>::max() / 4) return std::nullopt;

    std::optional<Record> base_record;
    if (base_url) base_record = record_of(*base_url);
    const Record* base = base_record ? &*base_record : nullptr;

    Record url;
    url.path.reserve(input.size());
    State state = State::scheme_start;
    std::string buffer;
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
    bool special = false;
    int default_port = no_port;

    const std::size_t n = input.size();
    auto remaining_starts_with = [&](std::size_t p, char c) { return p + 1 < n && input[p + 1] == c; };

    for (std::size_t p = 0;; ++p) {
        const int c = p < n ? static_cast<unsigned char>(input[p]) : -1;  // -1 is the end
        switch (state) {
            case State::scheme_start:
                if (is_alpha(c)) {
                    buffer += lower(c);
                    state = State::scheme;
                } else {
                    state = State::no_scheme;
                    --p;
                }
                break;

            case State::scheme:
                if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                    buffer += lower(c);
                } else if (c == ':') {
                    url.scheme = std::move(buffer);
                    buffer.clear();
                    const auto port = special_default_port(url.scheme);
                    special = port.has_value();
                    default_port = port.value_or(no_port);
                    if (url.scheme == "file") {
                        state = State::file;
                    } else if (special && base && base->scheme == url.scheme) {
                        state = State::special_relative_or_authority;
                    } else if (special) {
                        state = State::special_authority_slashes;
                    } else if (remaining_starts_with(p, '/')) {
                        state = State::path_or_authority;
                        ++p;
                    } else {
                        url.opaque_path = true;
                        state = State::opaque_path;
                    }
                } else {
                    buffer.clear();
                    state = State::no_scheme;
                    p = static_cast<std::size_t>(-1);  // start over from the first code point
                }
                break;

            case State::no_scheme:
                if (!base || (base->opaque_path && c != '#')) return std::nullopt;
                if (base->opaque_path) {
                    url.scheme = base->scheme;
                    url.path = base->path;
                    url.opaque_path = true;
                    url.query = base->query;
                    url.has_query = base->has_query;
                    url.has_fragment = true;
                    state = State::fragment;
                } else {
                    state = base->scheme == "file" ? State::file : State::relative;
                    --p;
                }
                break;

            case State::special_relative_or_authority:
                if (c == '/' && remaining_starts_with(p, '/')) {
                    state = State::special_authority_ignore_slashes;
                    ++p;
                } else {
                    state = State::relative;
                    --p;
                }
                break;

            case State::path_or_authority:
                if (c == '/') {
                    state = State::authority;
                } else {
                    state = State::path;
                    --p;
                }
                break;

            case State::relative: {
                url.scheme = base->scheme;
                const auto port = special_default_port(url.scheme);
                special = port.has_value();
                default_port = port.value_or(no_port);
                if (c == '/' || (special && c == '\\')) {
                    state = State::relative_slash;
                } else {
                    url.copy_authority(*base);
                    url.path = base->path;
                    url.query = base->query;
                    url.has_query = base->has_query;
                    if (c == '?') {
                        url.query.clear();
                        url.has_query = true;
                        state = State::query;
                    } else if (c == '#') {
                        url.has_fragment = true;
                        state = State::fragment;
                    } else if (c != -1) {
                        url.query.clear();
                        url.has_query = false;
                        url.shorten_path();
                        state = State::path;
                        --p;
                    }
                }
                break;
            }

            case State::relative_slash:
                if (special && (c == '/' || c == '\\')) {
                    state = State::special_authority_ignore_slashes;
                } else if (c == '/') {
                    state = State::authority;
                } else {
                    url.copy_authority(*base);
                    state = State::path;
                    --p;
                }
                break;

            case State::special_authority_slashes:
                state = State::special_authority_ignore_slashes;
                if (c == '/' && remaining_starts_with(p, '/')) ++p;
                else --p;
                break;

            case State::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state = State::authority;
                    --p;
                }
                break;

            case State::authority:
                if (c == '@') {
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (char b : buffer) {
                        if (b == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        append_percent_encoded(password_token_seen ? url.password : url.username,
                                               static_cast<unsigned char>(b), EncodeSet::userinfo);
                    }
                    buffer.clear();
                } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                    if (at_sign_seen && buffer.empty()) return std::nullopt;
                    p -= buffer.size() + 1;
                    buffer.clear();
                    state = State::host;
                } else {
                    buffer += static_cast<char>(c);
                }
                break;

            case State::host:
                if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) return std::nullopt;
                    auto host = url_detail::parse_host(buffer, !special);
                    if (!host) return std::nullopt;
                    url.host = std::move(*host);
                    url.has_host = true;
                    buffer.clear();
                    state = State::port;
                } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                    --p;
                    if (special && buffer.empty()) return std::nullopt;
                    auto host = url_detail::parse_host(buffer, !special);
                    if (!host) return std::nullopt;
                    url.host = std::move(*host);
                    url.has_host = true;
                    buffer.clear();
                    state = State::path_start;
                } else {
                    if (c == '[') inside_brackets = true;
                    if (c == ']') inside_brackets = false;
                    buffer += static_cast<char>(c);
                }
                break;

            case State::port:
                if (is_digit(c)) {
                    buffer += static_cast<char>(c);
                } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
                    if (!buffer.empty()) {
                        std::uint32_t port = 0;
                        for (char d : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(d - '0');
                            if (port > 65535) return std::nullopt;
                        }
                        url.port = static_cast<int>(port) == default_port ? no_port : static_cast<int>(port);
                        buffer.clear();
                    }
                    state = State::path_start;
                    --p;
                } else {
                    return std::nullopt;
                }
                break;

            case State::file:
                url.scheme = "file";
                special = true;
                default_port = no_port;
                url.host.clear();
                url.has_host = true;
                if (c == '/' || c == '\\') {
                    state = State::file_slash;
                } else if (base && base->scheme == "file") {
                    url.host = base->host;
                    url.has_host = base->has_host;
                    url.path = base->path;
                    url.query = base->query;
                    url.has_query = base->has_query;
                    if (c == '?') {
                        url.query.clear();
                        url.has_query = true;
                        state = State::query;
                    } else if (c == '#') {
                        url.has_fragment = true;
                        state = State::fragment;
                    } else if (c != -1) {
                        url.query.clear();
                        url.has_query = false;
                        if (!starts_with_windows_drive_letter(input.substr(p))) url.shorten_path();
                        else url.path.clear();
                        state = State::path;
                        --p;
                    }
                } else {
                    state = State::path;
                    --p;
                }
                break;

            case State::file_slash:
                if (c == '/' || c == '\\') {
                    state = State::file_host;
                } else {
                    if (base && base->scheme == "file") {
                        url.host = base->host;
                        url.has_host = base->has_host;
                        if (!starts_with_windows_drive_letter(input.substr(p))) {
                            const std::string_view first = std::string_view(base->path).substr(
                                0, base->path.find('/', 1));
                            if (first.size() == 3 && is_normalized_windows_drive_letter(first.substr(1)))
                                url.path += first;
                        }
                    }
                    state = State::path;
                    --p;
                }
                break;

            case State::file_host:
                if (c == -1 || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --p;
                    if (is_windows_drive_letter(buffer)) {
                        // The buffer stays: it is the first path segment.
                        state = State::path;
                    } else if (buffer.empty()) {
                        url.host.clear();
                        url.has_host = true;
                        state = State::path_start;
                    } else {
                        auto host = url_detail::parse_host(buffer, false);
                        if (!host) return std::nullopt;
                        if (*host == "localhost") host->clear();
                        url.host = std::move(*host);
                        url.has_host = true;
                        buffer.clear();
                        state = State::path_start;
                    }
                } else {
                    buffer += static_cast<char>(c);
                }
                break;

            case State::path_start:
                if (special) {
                    state = State::path;
                    if (c != '/' && c != '\\') --p;
                } else if (c == '?') {
                    url.has_query = true;
                    state = State::query;
                } else if (c == '#') {
                    url.has_fragment = true;
                    state = State::fragment;
                } else if (c != -1) {
                    state = State::path;
                    if (c != '/') --p;
                }
                break;

            case State::path:
                if (c == -1 || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
                    const bool slash = c == '/' || (special && c == '\\');
                    if (is_double_dot(buffer)) {
                        url.shorten_path();
                        if (!slash) url.push_segment("");
                    } else if (is_single_dot(buffer)) {
                        if (!slash) url.push_segment("");
                    } else {
                        if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer))
                            buffer[1] = ':';
                        url.push_segment(buffer);
                    }
                    buffer.clear();
                    if (c == '?') {
                        url.has_query = true;
                        state = State::query;
                    } else if (c == '#') {
                        url.has_fragment = true;
                        state = State::fragment;
                    }
                } else {
                    append_percent_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::path);
                }
                break;

            case State::opaque_path:
                if (c == '?') {
                    url.has_query = true;
                    state = State::query;
                } else if (c == '#') {
                    url.has_fragment = true;
                    state = State::fragment;
                } else if (c == ' ') {
                    // A space right before the query or fragment is escaped, so that
                    // the path never ends in a space.
                    const bool last = p + 1 < n && (input[p + 1] == '?' || input[p + 1] == '#');
                    if (last) url.path += "%20";
                    else url.path += ' ';
                } else if (c != -1) {
                    append_percent_encoded(url.path, static_cast<unsigned char>(c), EncodeSet::c0_control);
                }
                break;

            case State::query: {
                // The rest up to the fragment is encoded in one go.
                const std::size_t end = std::min(input.find('#', p), n);
                append_percent_encoded(url.query, input.substr(p, end - p),
                                       special ? EncodeSet::special_query : EncodeSet::query);
                p = end;
                if (p < n) {
                    url.has_fragment = true;
                    state = State::fragment;
                }
                break;
            }

            case State::fragment:
                if (c != -1) {
                    append_percent_encoded(url.fragment, input.substr(p), EncodeSet::fragment);
                    p = n;
                }
                break;
        }
        if (p == n) break;  // the end has been read
    }
    return url;
}

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
    auto record = UrlParser::run(input, base);
    if (!record) return std::nullopt;
    return UrlParser::build(*record);
}

std::string Url::protocol() const { return href_.substr(0, scheme_end_ + 1); }

std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

std::string Url::username() const {
    if (!has_host_) return {};
    const std::uint32_t start = scheme_end_ + 3;
    return href_.substr(start, username_end_ - start);
}

std::string Url::password() const {
    if (!has_host_ || host_start_ < username_end_ + 2) return {};
    return href_.substr(username_end_ + 1, host_start_ - username_end_ - 2);
}

std::string Url::host() const { return href_.substr(host_start_, port_end_ - host_start_); }

std::string Url::hostname() const { return href_.substr(host_start_, host_end_ - host_start_); }

std::string Url::port() const {
    if (port_end_ == host_end_) return {};
    return href_.substr(host_end_ + 1, port_end_ - host_end_ - 1);
}

std::string Url::pathname() const { return href_.substr(path_start_, path_end_ - path_start_); }

std::string Url::search() const {
    if (query_end_ - path_end_ <= 1) return {};
    return href_.substr(path_end_, query_end_ - path_end_);
}

std::string Url::hash() const {
    if (href_.size() - query_end_ <= 1) return {};
    return href_.substr(query_end_);
}

std::string Url::origin() const {
    const std::string_view s = scheme();
    if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
        std::string out;
        out.reserve(s.size() + 3 + port_end_ - host_start_);
        out += s;
        out += "://";
        out.append(href_, host_start_, port_end_ - host_start_);
        return out;
    }
    if (s == "blob") {
        const auto inner = Url::parse(pathname());
        if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    }
    return "null";
}

bool Url::has_host() const { return has_host_; }

std::optional<std::string> Url::query() const {
    if (!has_query_) return std::nullopt;
    return href_.substr(path_end_ + 1, query_end_ - path_end_ - 1);
}

bool belongs_to_service(const Url& url, std::string_view service_host) {
    if (!url.has_host() || service_host.empty()) return false;
    const std::string host = url.hostname();
    if (host.size() == service_host.size()) return host == service_host;
    return host.size() > service_host.size() && host.ends_with(service_host) &&
           host[host.size() - service_host.size() - 1] == '.';
}

}  // namespace qv
