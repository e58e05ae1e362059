#include "core/redaction.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "core/utf8.hpp"

namespace qv::diagnostics {
namespace {

constexpr std::string_view ellipsis = "\u2026";

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ci(std::string_view s, std::size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (ascii_lower(s[at + k]) != word[k]) return false;
    }
    return true;
}

// The hidden values and the token: every occurrence, overlapping ones joined, so
// that a value cut by another still shows nothing of itself.
std::string hide_values(std::string_view text, const Secrets& secrets) {
    struct Span {
        std::size_t begin, end;
        bool hidden;  // otherwise the token
    };
    std::vector<Span> spans;
    auto find_all = [&](std::string_view value, bool hidden) {
        for (auto at = text.find(value); at != std::string_view::npos; at = text.find(value, at + 1))
            spans.push_back({at, at + value.size(), hidden});
    };
    for (const auto& value : secrets.hidden) {
        if (value.size() >= min_hidden_length) find_all(value, true);
    }
    if (!secrets.app_token.empty()) find_all(secrets.app_token, false);
    if (spans.empty()) return std::string(text);
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });

    const std::string token = shown_token(secrets.app_token);
    std::string out;
    std::size_t done = 0;
    for (std::size_t k = 0; k < spans.size();) {
        Span joined = spans[k];
        for (++k; k < spans.size() && spans[k].begin < joined.end; ++k) {
            joined.end = std::max(joined.end, spans[k].end);
            joined.hidden = joined.hidden || spans[k].hidden;
        }
        out.append(text.substr(done, joined.begin - done));
        out.append(joined.hidden ? hidden_mark : std::string_view(token));
        done = joined.end;
    }
    out.append(text.substr(done));
    return out;
}

// A byte that would carry a path's last name on ("/home/ana2", "/home/ana-velho").
bool continues_name(char c) {
    return is_ascii_alnum(c) || c == '_' || c == '-' || c == '%' || static_cast<unsigned char>(c) >= 0x80;
}

std::string percent_encoded_path(std::string_view path) {
    constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        if (is_ascii_alnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

std::string shorten_home(std::string_view text, std::string_view home) {
    while (!home.empty() && home.back() == '/') home.remove_suffix(1);
    if (home.empty()) return std::string(text);
    const std::string encoded = percent_encoded_path(home);
    const std::string_view forms[] = {home, encoded};

    // Whether the path ends where `end` is: "/home/ana/x", "/home/ana." at a sentence's
    // end, but not "/home/ana2" or "/home/ana.bak".
    auto ends_there = [&](std::size_t end) {
        if (end == text.size() || text[end] == '/') return true;
        if (continues_name(text[end])) return false;
        return !(text[end] == '.' && end + 1 < text.size() && continues_name(text[end + 1]));
    };
    // And begins there: "/srv/home/ana" is another folder, and in "/home/ana/home/ana"
    // only the first is the home.
    auto begins_there = [&](std::size_t at) { return at == 0 || !continues_name(text[at - 1]); };
    std::string out;
    std::size_t done = 0;
    for (;;) {
        std::size_t best = std::string_view::npos, length = 0;
        for (std::string_view form : forms) {
            auto at = text.find(form, done);
            while (at != std::string_view::npos && !(begins_there(at) && ends_there(at + form.size())))
                at = text.find(form, at + 1);
            if (at < best) best = at, length = form.size();
        }
        if (best == std::string_view::npos) break;
        out.append(text.substr(done, best - done));
        out += '~';
        done = best + length;
    }
    out.append(text.substr(done));
    return out;
}

bool ends_address(char c) { return is_ascii_space(c) || c == '"' || c == '<' || c == '>' || c == '`'; }

// Punctuation that closes the sentence around an address rather than the address.
bool trails_address(char c) { return std::string_view(".,;:!?)]}'").find(c) != std::string_view::npos; }

bool in_scheme(char c) { return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.'; }

std::string strip_addresses(std::string_view text) {
    std::string out;
    std::size_t done = 0;
    for (auto mark = text.find("://"); mark != std::string_view::npos; mark = text.find("://", done)) {
        std::size_t scheme = mark;
        while (scheme > done && in_scheme(text[scheme - 1])) --scheme;
        // A scheme begins with a letter: "1http://" is read as "http://".
        while (scheme < mark && !((text[scheme] | 0x20) >= 'a' && (text[scheme] | 0x20) <= 'z')) ++scheme;
        const bool named = scheme < mark;
        const std::size_t start = mark + 3;
        if (!named) {
            out.append(text.substr(done, start - done));
            done = start;
            continue;
        }
        std::size_t end = start;
        while (end < text.size() && !ends_address(text[end])) ++end;
        while (end > start && trails_address(text[end - 1])) --end;
        const std::string_view rest = text.substr(start, end - start);

        out.append(text.substr(done, start - done));
        const std::size_t authority_end = std::min(rest.find_first_of("/?#\\"), rest.size());
        const std::size_t at = rest.substr(0, authority_end).rfind('@');
        const std::size_t host = at == std::string_view::npos ? 0 : at + 1;
        const std::size_t path_end = std::min(rest.find_first_of("?#", authority_end), rest.size());
        out.append(rest.substr(host, path_end - host));
        if (path_end < rest.size() && rest[path_end] == '?') {
            const std::size_t query_end = std::min(rest.find('#', path_end), rest.size());
            out += query_end > path_end + 1 ? "?\u2026" : "?";
            if (query_end < rest.size()) out += query_end + 1 < rest.size() ? "#\u2026" : "#";
        } else if (path_end < rest.size()) {
            out += path_end + 1 < rest.size() ? "#\u2026" : "#";
        }
        done = end;
    }
    out.append(text.substr(done));
    return out;
}

void hide_cookies_in_line(std::string_view line, std::string& out) {
    bool in_scope = false;
    for (std::size_t i = 0; i < line.size();) {
        if (starts_with_ci(line, i, "cookie")) {
            in_scope = true;
            out.append(line.substr(i, 6));
            i += 6;
            if (i < line.size() && line[i] == ':') {
                for (out += line[i++]; i < line.size() && (line[i] == ' ' || line[i] == '\t');) out += line[i++];
                // A header's value that is no name=value at all is hidden whole.
                const std::size_t end = std::min(line.find(';', i), line.size());
                const std::string_view value = line.substr(i, end - i);
                if (!value.empty() && value.find('=') == std::string_view::npos && value != hidden_mark) {
                    out.append(hidden_mark);
                    i = end;
                }
            }
            continue;
        }
        out += line[i];
        if (line[i++] != '=' || !in_scope) continue;
        std::size_t end = i;
        while (end < line.size() && !is_ascii_space(line[end]) && line[end] != ';' && line[end] != ',') ++end;
        const std::string_view value = line.substr(i, end - i);
        out.append(value.empty() || value == hidden_mark ? value : hidden_mark);
        i = end;
    }
}

std::string hide_cookies(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        hide_cookies_in_line(text.substr(start, end - start), out);
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

bool breaks_line(char32_t c) {
    return text::is_control(c) || c == 0x2028 || c == 0x2029 || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string redact(std::string_view text, const Secrets& secrets) {
    const std::string valid = text::utf8_lossy(text);
    return hide_cookies(strip_addresses(shorten_home(hide_values(valid, secrets), secrets.home)));
}

std::string shown_token(std::string_view token) {
    if (token.empty()) return {};
    std::size_t end = 0;
    for (int n = 0; n < 5 && end < token.size(); ++n) utf8::next(token, end);
    if (end >= token.size()) return std::string(ellipsis);
    return std::string(token.substr(0, end)) + std::string(ellipsis);
}

std::string one_line(std::string_view field) {
    const std::string valid = text::utf8_lossy(field);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        const std::size_t from = i;
        const char32_t c = utf8::next(valid, i);
        if (breaks_line(c)) {
            out += ' ';
        } else {
            out.append(valid, from, i - from);
        }
    }
    return out;
}

}  // namespace qv::diagnostics
