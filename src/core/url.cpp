#include "core/url.hpp"

#include "core/text.hpp"
#include "core/url_host.hpp"
#include "core/url_percent.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace qv {

using url_detail::append_percent_encoded;
using url_detail::EncodeSet;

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

// Byte classes for scanning the authority and the path a run at a time.
enum : std::uint8_t {
    ends_part = 1,  // "/", "?" and "#"
    backslash = 2,  // ends a part in special URLs only
    needs_path_escape = 4,
    colon = 8,
    bracket = 16,
    at_sign = 32,
};

constexpr std::array<std::uint8_t, 256> make_byte_classes() {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        if (url_detail::in_set(static_cast<unsigned char>(b), EncodeSet::path)) t[b] |= needs_path_escape;
    t['/'] |= ends_part;
    t['?'] = ends_part;  // "?" ends a path segment before it would need escaping
    t['#'] = ends_part;
    t['\\'] |= backslash;
    t[':'] |= colon;
    t['@'] |= at_sign;
    t['['] |= bracket;
    t[']'] |= bracket;
    return t;
}
constexpr auto byte_classes = make_byte_classes();

std::uint8_t byte_class(char c) { return byte_classes[static_cast<unsigned char>(c)]; }

// One pass, eight bytes at a time, finds out whether the slower cases apply at all:
// low when a byte is at most '\r' (a tab or line break may be there), high when a byte
// is not ASCII.
void classify_bytes(std::string_view s, bool& low, bool& high) {
    constexpr std::uint64_t ones = 0x0101010101010101, top_bits = 0x8080808080808080;
    std::uint64_t below = 0, any = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        any |= w;
        below |= (w - ones * ('\r' + 1)) & ~w;  // top bit set where a byte is below '\r' + 1
    }
    std::uint8_t tail_min = 0xFF, tail_any = 0;
    for (; i < s.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        tail_min = std::min(tail_min, b);
        tail_any |= b;
    }
    low = (below & top_bits) != 0 || tail_min <= '\r';
    high = (any & top_bits) != 0 || (tail_any & 0x80) != 0;
}

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }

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
        case 2:
            return s == "..";
        case 4:
            return equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.");
        case 6:
            return equals_ignoring_case(s, "%2e%2e");
        default:
            return false;
    }
}

}  // namespace

// The basic URL parser. The URL is serialised while it is parsed: each component is
// appended to href_ in order, and the offsets mark where each ends.
class UrlParser {
public:
    UrlParser(std::string_view input, const Url* base) : input_(input), n_(input.size()), base_(base) {}
    std::optional<Url> run();

private:
    std::string& h() { return url_.href_; }
    std::uint32_t at() const { return static_cast<std::uint32_t>(url_.href_.size()); }
    std::string_view scheme() const { return std::string_view(url_.href_).substr(0, url_.scheme_end_); }
    bool is_file() const { return scheme() == "file"; }

    void set_scheme(std::string_view lowered);
    void start_authority();
    void end_host_and_port();
    void copy_base(bool path, bool query);
    void start_query();
    void start_fragment();
    void shorten_path();
    bool parse_host_into_url(std::string_view text);
    void finish();

    Url url_;
    std::string_view input_;
    std::size_t n_;
    const Url* base_;
    bool special_ = false;
    int default_port_ = no_port;
    std::uint8_t part_end_ = ends_part;            // with backslash once the scheme is special
    std::size_t query_at_ = std::string::npos;     // where '?' is in href_
    std::size_t fragment_at_ = std::string::npos;  // where '#' is in href_
};

void UrlParser::set_scheme(std::string_view lowered) {
    h().assign(lowered);
    url_.scheme_end_ = at();
    h() += ':';
    url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.port_end_ = url_.path_start_ = at();
    url_.has_host_ = false;
    const auto port = special_default_port(lowered);
    special_ = port.has_value();
    default_port_ = port.value_or(no_port);
    part_end_ = special_ ? ends_part | backslash : ends_part;
}

void UrlParser::start_authority() {
    h() += "//";
    url_.has_host_ = true;
    url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.port_end_ = url_.path_start_ = at();
}

void UrlParser::end_host_and_port() { url_.port_end_ = url_.path_start_ = at(); }

// Takes the base's scheme and authority, and its path and query when asked.
void UrlParser::copy_base(bool path, bool query) {
    const Url& b = *base_;
    h().assign(b.href_, 0, b.port_end_);
    url_.scheme_end_ = b.scheme_end_;
    url_.username_end_ = b.username_end_;
    url_.host_start_ = b.host_start_;
    url_.host_end_ = b.host_end_;
    url_.port_end_ = b.port_end_;
    url_.has_host_ = b.has_host_;
    url_.path_start_ = at();
    url_.opaque_path_ = false;
    query_at_ = std::string::npos;
    if (!path) return;
    h().append(b.href_, b.path_start_, b.path_end_ - b.path_start_);
    url_.opaque_path_ = b.opaque_path_;
    if (query && b.has_query_) {
        query_at_ = h().size();
        h().append(b.href_, b.path_end_, b.query_end_ - b.path_end_);
    }
}

void UrlParser::start_query() {
    query_at_ = h().size();
    h() += '?';
}

void UrlParser::start_fragment() {
    fragment_at_ = h().size();
    h() += '#';
}

void UrlParser::shorten_path() {
    const std::string_view path = std::string_view(h()).substr(url_.path_start_);
    const std::size_t last = path.rfind('/');
    if (last == std::string_view::npos) return;
    if (last == 0 && is_file() && is_normalized_windows_drive_letter(path.substr(1))) return;
    h().resize(url_.path_start_ + last);
}

bool UrlParser::parse_host_into_url(std::string_view text) {
    url_.host_start_ = at();
    if (!url_detail::parse_host(text, !special_, h())) return false;
    url_.host_end_ = at();
    end_host_and_port();
    return true;
}

void UrlParser::finish() {
    std::string& href = h();
    std::size_t path_end = query_at_ != std::string::npos      ? query_at_
                           : fragment_at_ != std::string::npos ? fragment_at_
                                                               : href.size();
    // Keeps a path that starts with an empty segment from reading as an authority.
    if (!url_.has_host_ && !url_.opaque_path_ && path_end - url_.path_start_ > 1 && href[url_.path_start_ + 1] == '/') {
        href.insert(url_.path_start_, "/.");
        url_.path_start_ += 2;
        path_end += 2;
        if (query_at_ != std::string::npos) query_at_ += 2;
        if (fragment_at_ != std::string::npos) fragment_at_ += 2;
    }
    url_.path_end_ = static_cast<std::uint32_t>(path_end);
    url_.query_end_ = static_cast<std::uint32_t>(fragment_at_ != std::string::npos ? fragment_at_ : href.size());
    url_.has_query_ = query_at_ != std::string::npos;
    url_.has_fragment_ = fragment_at_ != std::string::npos;
}

std::optional<Url> UrlParser::run() {
    const std::string_view input = input_;
    const std::size_t n = n_;
    const Url* base = base_;
    auto scan = [&](std::size_t from, std::uint8_t mask) {
        while (from < n && !(byte_class(input[from]) & mask)) ++from;
        return from;
    };
    auto remaining_starts_with = [&](std::size_t p, char c) { return p + 1 < n && input[p + 1] == c; };
    auto base_is_file = [&] { return base && base->scheme() == "file"; };

    h().reserve(n + 8);
    State state = State::scheme_start;
    std::string buffer;  // a drive letter carried from the file host state to the path

    for (std::size_t p = 0;; ++p) {
        const int c = p < n ? static_cast<unsigned char>(input[p]) : -1;  // -1 is the end
        switch (state) {
            case State::scheme_start:
                if (is_alpha(c)) {
                    state = State::scheme;
                } else {
                    state = State::no_scheme;
                }
                --p;
                break;

            case State::scheme: {
                std::size_t end = p + 1;
                while (end < n && (is_alpha(input[end]) || is_digit(input[end]) || input[end] == '+' ||
                                   input[end] == '-' || input[end] == '.'))
                    ++end;
                if (end == n || input[end] != ':') {
                    state = State::no_scheme;
                    p = static_cast<std::size_t>(-1);  // start over from the first code point
                    break;
                }
                char lowered[16];
                std::string long_scheme;
                std::string_view name;
                if (end - p <= sizeof lowered) {
                    for (std::size_t i = p; i < end; ++i) lowered[i - p] = lower(input[i]);
                    name = std::string_view(lowered, end - p);
                } else {
                    for (std::size_t i = p; i < end; ++i) long_scheme += lower(input[i]);
                    name = long_scheme;
                }
                set_scheme(name);
                p = end;
                if (name == "file") {
                    state = State::file;
                } else if (special_ && base && base->scheme() == name) {
                    state = State::special_relative_or_authority;
                } else if (special_) {
                    state = State::special_authority_slashes;
                } else if (remaining_starts_with(p, '/')) {
                    state = State::path_or_authority;
                    ++p;
                } else {
                    url_.opaque_path_ = true;
                    state = State::opaque_path;
                }
                break;
            }

            case State::no_scheme:
                if (!base || (base->opaque_path_ && c != '#')) return std::nullopt;
                if (base->opaque_path_) {
                    set_scheme(base->scheme());
                    copy_base(true, true);
                    start_fragment();
                    state = State::fragment;
                } else {
                    state = base_is_file() ? State::file : State::relative;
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

            case State::relative:
                set_scheme(base->scheme());
                if (c == '/' || (special_ && c == '\\')) {
                    state = State::relative_slash;
                } else if (c == '?') {
                    copy_base(true, false);
                    start_query();
                    state = State::query;
                } else if (c == '#') {
                    copy_base(true, true);
                    start_fragment();
                    state = State::fragment;
                } else if (c != -1) {
                    copy_base(true, false);
                    shorten_path();
                    state = State::path;
                    --p;
                } else {
                    copy_base(true, true);
                }
                break;

            case State::relative_slash:
                if (special_ && (c == '/' || c == '\\')) {
                    state = State::special_authority_ignore_slashes;
                } else if (c == '/') {
                    state = State::authority;
                } else {
                    copy_base(false, false);
                    state = State::path;
                    --p;
                }
                break;

            case State::special_authority_slashes:
                state = State::special_authority_ignore_slashes;
                if (c == '/' && remaining_starts_with(p, '/'))
                    ++p;
                else
                    --p;
                break;

            case State::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state = State::authority;
                    --p;
                }
                break;

            case State::authority: {
                // The credentials end at the last "@" before the authority ends; every
                // "@" in them is escaped, and the first ":" starts the password.
                start_authority();
                std::size_t end = p, last_at = std::string_view::npos;
                while ((end = scan(end, part_end_ | at_sign)) < n && input[end] == '@') last_at = end++;
                if (last_at != std::string_view::npos) {
                    if (last_at + 1 == end) return std::nullopt;  // nothing after the "@"
                    const std::string_view credentials = input.substr(p, last_at - p);
                    const std::size_t colon = credentials.find(':');
                    append_percent_encoded(h(), credentials.substr(0, colon), EncodeSet::userinfo);
                    url_.username_end_ = at();
                    if (colon != std::string_view::npos) {
                        const std::size_t before = h().size();
                        h() += ':';
                        append_percent_encoded(h(), credentials.substr(colon + 1), EncodeSet::userinfo);
                        if (h().size() == before + 1) h().resize(before);  // an empty password
                    }
                    if (at() > url_.scheme_end_ + 3) h() += '@';  // some credentials are left
                    url_.host_start_ = at();
                    p = last_at;
                } else {
                    --p;
                }
                state = State::host;
                break;
            }

            case State::host: {
                std::size_t end = scan(p, part_end_ | colon | bracket);
                if (end < n && byte_class(input[end]) & bracket) {
                    // A ":" between brackets belongs to an IPv6 address.
                    bool inside_brackets = false;
                    for (end = p; end < n; ++end) {
                        const char ch = input[end];
                        if (ch == ':' && !inside_brackets) break;
                        if (byte_class(ch) & part_end_) break;
                        if (ch == '[') inside_brackets = true;
                        if (ch == ']') inside_brackets = false;
                    }
                }
                const std::string_view text = input.substr(p, end - p);
                const bool port_follows = end < n && input[end] == ':';
                if (text.empty() && (special_ || port_follows)) return std::nullopt;
                if (!parse_host_into_url(text)) return std::nullopt;
                if (port_follows) {
                    state = State::port;
                    p = end;
                } else {
                    state = State::path_start;
                    p = end - 1;
                }
                break;
            }

            case State::port: {
                std::size_t end = p;
                std::uint32_t port = 0;
                for (; end < n && is_digit(input[end]); ++end) {
                    port = port * 10 + static_cast<std::uint32_t>(input[end] - '0');
                    if (port > 65535) return std::nullopt;
                }
                if (end < n && !(byte_class(input[end]) & part_end_)) return std::nullopt;
                if (end > p && static_cast<int>(port) != default_port_) {
                    char digits[8];
                    const auto result = std::to_chars(digits, digits + sizeof digits, port);
                    h() += ':';
                    h().append(digits, result.ptr);
                }
                end_host_and_port();
                state = State::path_start;
                p = end - 1;
                break;
            }

            case State::file:
                set_scheme("file");
                start_authority();  // an empty host
                if (c == '/' || c == '\\') {
                    state = State::file_slash;
                } else if (base_is_file()) {
                    if (c == '?') {
                        copy_base(true, false);
                        start_query();
                        state = State::query;
                    } else if (c == '#') {
                        copy_base(true, true);
                        start_fragment();
                        state = State::fragment;
                    } else if (c != -1) {
                        copy_base(true, false);
                        if (!starts_with_windows_drive_letter(input.substr(p)))
                            shorten_path();
                        else
                            h().resize(url_.path_start_);
                        state = State::path;
                        --p;
                    } else {
                        copy_base(true, true);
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
                    if (base_is_file()) {
                        copy_base(false, false);
                        if (!starts_with_windows_drive_letter(input.substr(p))) {
                            const std::string_view base_path = base->pathname_view();
                            const std::string_view first = base_path.substr(0, base_path.find('/', 1));
                            if (first.size() == 3 && is_normalized_windows_drive_letter(first.substr(1))) h() += first;
                        }
                    }
                    state = State::path;
                    --p;
                }
                break;

            case State::file_host: {
                const std::size_t end = scan(p, part_end_);
                const std::string_view text = input.substr(p, end - p);
                if (is_windows_drive_letter(text)) {
                    // No host: the drive letter is the first path segment.
                    buffer.assign(text);
                    state = State::path;
                } else if (!text.empty()) {
                    if (!parse_host_into_url(text)) return std::nullopt;
                    if (std::string_view(h()).substr(url_.host_start_) == "localhost") {
                        h().resize(url_.host_start_);
                        url_.host_end_ = at();
                        end_host_and_port();
                    }
                    state = State::path_start;
                } else {
                    state = State::path_start;
                }
                p = end - 1;
                break;
            }

            case State::path_start:
                if (special_) {
                    state = State::path;
                    if (c != '/' && c != '\\') --p;
                } else if (c == '?') {
                    start_query();
                    state = State::query;
                } else if (c == '#') {
                    start_fragment();
                    state = State::fragment;
                } else if (c != -1) {
                    state = State::path;
                    if (c != '/') --p;
                }
                break;

            case State::path: {
                // One segment at a time, escaped straight into the path.
                const std::size_t mark = h().size();
                h() += '/';
                h() += buffer;
                buffer.clear();
                std::size_t end = p, run = p;
                for (; end < n; ++end) {
                    const std::uint8_t cls = byte_class(input[end]);
                    if (!(cls & (part_end_ | needs_path_escape))) continue;
                    if (cls & part_end_) break;
                    h().append(input, run, end - run);
                    url_detail::append_encoded_byte(h(), static_cast<unsigned char>(input[end]));
                    run = end + 1;
                }
                h().append(input, run, end - run);
                p = end;
                const int t = p < n ? static_cast<unsigned char>(input[p]) : -1;
                const bool slash = t == '/' || (special_ && t == '\\');
                const std::string_view segment = std::string_view(h()).substr(mark + 1);
                if (is_double_dot(segment)) {
                    h().resize(mark);
                    shorten_path();
                    if (!slash) h() += '/';
                } else if (is_single_dot(segment)) {
                    h().resize(mark);
                    if (!slash) h() += '/';
                } else if (mark == url_.path_start_ && is_file() && is_windows_drive_letter(segment)) {
                    h()[mark + 2] = ':';
                }
                if (t == '?') {
                    start_query();
                    state = State::query;
                } else if (t == '#') {
                    start_fragment();
                    state = State::fragment;
                }
                break;
            }

            case State::opaque_path: {
                std::size_t end = p;
                while (end < n && input[end] != '?' && input[end] != '#') ++end;
                std::string_view text = input.substr(p, end - p);
                // A space right before the query or fragment is escaped, so that the
                // path never ends in a space.
                const bool escape_last_space = end < n && !text.empty() && text.back() == ' ';
                if (escape_last_space) text.remove_suffix(1);
                append_percent_encoded(h(), text, EncodeSet::c0_control);
                if (escape_last_space) h() += "%20";
                p = end;
                if (p < n && input[p] == '?') {
                    start_query();
                    state = State::query;
                } else if (p < n) {
                    start_fragment();
                    state = State::fragment;
                }
                break;
            }

            case State::query: {
                // The rest up to the fragment is encoded in one go.
                const std::size_t end = std::min(input.find('#', p), n);
                append_percent_encoded(h(), input.substr(p, end - p),
                                       special_ ? EncodeSet::special_query : EncodeSet::query);
                p = end;
                if (p < n) {
                    start_fragment();
                    state = State::fragment;
                }
                break;
            }

            case State::fragment:
                if (c != -1) {
                    append_percent_encoded(h(), input.substr(p), EncodeSet::fragment);
                    p = n;
                }
                break;
        }
        if (p == n) break;  // the end has been read
    }
    finish();
    return std::move(url_);
}

std::optional<Url> Url::parse(std::string_view raw, const Url* base) {
    // Leading and trailing C0 controls and spaces go, and so do all tabs and newlines.
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
    bool low = false, high = false;
    classify_bytes(raw, low, high);
    std::string cleaned;
    std::string_view input = raw;
    if (low && raw.find_first_of("\t\n\r") != std::string_view::npos) {
        cleaned.reserve(raw.size());
        for (char c : raw)
            if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
        input = cleaned;
    }
    // Text that is not UTF-8 is read the way a browser's string conversion would.
    if (high && text::utf8_lossy(input) != input) {
        cleaned = text::utf8_lossy(input);
        input = cleaned;
    }
    if (input.size() > std::numeric_limits<std::uint32_t>::max() / 4) return std::nullopt;
    return UrlParser(input, base).run();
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

std::string_view Url::pathname_view() const {
    return std::string_view(href_).substr(path_start_, path_end_ - path_start_);
}

std::string Url::pathname() const { return std::string(pathname_view()); }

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
        const auto inner = Url::parse(pathname_view());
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

bool same_origin(const Url& a, const Url& b) {
    return a.scheme() == b.scheme() && a.hostname() == b.hostname() && a.port() == b.port();
}

}  // namespace qv
