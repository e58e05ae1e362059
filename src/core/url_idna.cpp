#include "core/url_idna.hpp"

#include "core/url_host.hpp"

#include <glib.h>
#include <idn2.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/url_bidi.hpp"
#include "core/utf8.hpp"

namespace qv::url_detail {
namespace {

// ---- Punycode (RFC 3492) ----

constexpr std::uint32_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
constexpr std::uint32_t initial_bias = 72, initial_n = 128;
constexpr std::uint32_t max_u32 = 0xFFFFFFFF;

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((base - tmin) * tmax) / 2) {
        delta /= base - tmin;
        k += base;
    }
    return k + (base - tmin + 1) * delta / (delta + skew);
}

char encode_digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

int decode_digit(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return c - '0' + 26;
    return -1;
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    return k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
}

// ---- UTS #46 around libidn2 ----

struct Idn2Free {
    void operator()(char* p) const { idn2_free(p); }
};

// libidn2's ToASCII on a NUL-free UTF-8 text; the return code on failure.
int idn2_ascii(const std::string& input, int flags, std::string& out) {
    char* raw = nullptr;
    const int rc = idn2_to_ascii_8z(input.c_str(), &raw, flags);
    const std::unique_ptr<char, Idn2Free> owned(raw);
    if (rc == IDN2_OK) out.assign(raw);
    return rc;
}

// Forbidden domain code points: the forbidden host ones, the C0 controls, "%" and DEL.
constexpr bool is_forbidden_domain_ascii(unsigned char c) {
    return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

bool has_forbidden_domain_ascii(std::string_view s) {
    for (char c : s)
        if (is_forbidden_domain_ascii(static_cast<unsigned char>(c))) return true;
    return false;
}

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool starts_with_xn(std::string_view label) {
    return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' &&
           label[3] == '-';
}

// UTS #46 label separators; the others map to "." before labels are split.
bool is_label_separator(char32_t c) { return c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

// libidn2's refusals that come from checks UTS #46 does not make with the options the
// URL Standard uses.
bool relaxable(int rc) {
    switch (rc) {
        case IDN2_2HYPHEN:
        case IDN2_HYPHEN_STARTEND:
        case IDN2_TOO_BIG_LABEL:
        case IDN2_TOO_BIG_DOMAIN:
        case IDN2_PUNYCODE_BIG_OUTPUT:
        case IDN2_DISALLOWED:
        case IDN2_CONTEXTO:
        case IDN2_CONTEXTO_NO_RULE:
        // Its Punycode accepts letters, digits and hyphens only; UTS #46 without the
        // STD3 rules also lets other ASCII through ("_", "*" and the like).
        case IDN2_PUNYCODE_BAD_INPUT:
        case IDN2_ALABEL_ROUNDTRIP_FAILED:
            return true;
        default:
            return false;
    }
}

bool is_joiner(char32_t c) { return c == 0x200C || c == 0x200D; }

struct GFree {
    void operator()(char* p) const { g_free(p); }
};

// Where a run may be cut in two: the point nearest its middle before a code point that
// begins a character of its own (no mark, no joiner); 0 when there is none.
std::size_t split_point(const std::u32string& run) {
    const std::size_t middle = run.size() / 2;
    for (std::size_t step = 0; step < middle + 1; ++step) {
        for (const std::size_t at : {middle - step, middle + step}) {
            if (at > 0 && at < run.size() && !is_joiner(run[at]) && !g_unichar_ismark(static_cast<gunichar>(run[at])))
                return at;
        }
    }
    return 0;
}

// The mapped (UTS #46 step 1 and 2) form of a run of non-ASCII code points,
// through libidn2's transitional mode; that mode skips the IDNA2008 code point tests
// that UTS #46 does not have. Callers keep the deviation characters (ß, ς and the
// joiners), which that mode would map, away from it.
std::optional<std::string> map_run(const std::u32string& run) {
    std::string utf8;
    for (char32_t c : run) utf8::append(utf8, c);
    std::string ascii;
    const int rc = idn2_ascii(utf8, IDN2_TRANSITIONAL, ascii);
    if (rc == IDN2_TOO_BIG_LABEL || rc == IDN2_TOO_BIG_DOMAIN || rc == IDN2_PUNYCODE_BIG_OUTPUT) {
        // Longer than DNS allows, which libidn2 refuses and UTS #46 without its DNS
        // length check does not: the halves are mapped on their own and normalised
        // again together (NFC of the halves' NFC forms is the NFC of the whole).
        const std::size_t cut = split_point(run);
        if (cut == 0) return std::nullopt;
        auto head = map_run(run.substr(0, cut));
        auto tail = head ? map_run(run.substr(cut)) : std::nullopt;
        if (!tail) return std::nullopt;
        *head += *tail;
        const std::unique_ptr<char, GFree> nfc(
            g_utf8_normalize(head->data(), static_cast<gssize>(head->size()), G_NORMALIZE_NFC));
        if (!nfc) return std::nullopt;
        return std::string(nfc.get());
    }
    if (rc != IDN2_OK) return std::nullopt;
    std::string mapped;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = ascii.find('.', start);
        const std::string_view label = std::string_view(ascii).substr(start, dot - start);
        if (starts_with_xn(label)) {
            auto unicode = punycode_decode(label.substr(4));
            if (!unicode) return std::nullopt;
            mapped += *unicode;
        } else {
            mapped += label;
        }
        if (dot == std::string::npos) break;
        mapped += '.';
        start = dot + 1;
    }
    return mapped;
}

// ASCII characters that start a canonical composition: the letters, and "<", "=" and
// ">" (with U+0338 they compose to "≮", "≠" and "≯").
bool composes_with_next(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '<' || c == '=' || c == '>';
}

// One label mapped. ASCII characters and the deviation letters ß and ς map on their
// own; each run of other code points goes to libidn2, together with the ASCII
// character before it when that one may compose with it. Splitting there cannot change
// the normalisation: ASCII, ß and ς are never the second part of a composition, and
// only those ASCII characters are ever the first. Labels with joiners do not come here.
std::optional<std::string> map_label(const std::u32string& label) {
    std::string out;
    std::size_t i = 0;
    auto plain = [](char32_t c) { return c >= 0x80 && c != 0xDF && c != 0x3C2; };
    while (i < label.size()) {
        std::u32string run;
        const char32_t c = label[i];
        if (!plain(c)) {
            if (!composes_with_next(c) || i + 1 == label.size() || !plain(label[i + 1])) {
                if (c < 0x80)
                    out += ascii_lower(static_cast<char>(c));
                else
                    utf8::append(out, c);
                ++i;
                continue;
            }
            run += label[i++];
        }
        while (i < label.size() && plain(label[i])) run += label[i++];
        auto mapped = map_run(run);
        if (!mapped) return std::nullopt;
        out += *mapped;
    }
    return out;
}

// A mapped label with non-ASCII code points, checked and encoded as an A-label.
std::optional<std::string> unicode_label_to_ascii(std::string_view utf8) {
    const std::u32string u = utf8::decode(utf8);
    if (starts_with_xn(utf8) || g_unichar_ismark(static_cast<gunichar>(u.front()))) return std::nullopt;
    auto encoded = punycode_encode(utf8);
    if (!encoded) return std::nullopt;
    return "xn--" + *encoded;
}

// An A-label ("xn--" and Punycode): decoded, its U-label must be valid as it stands.
std::optional<std::string> a_label_to_ascii(std::string_view label) {
    std::string out;
    const int rc = idn2_ascii(std::string(label), IDN2_NONTRANSITIONAL, out);
    if (rc == IDN2_OK) return out;
    if (!relaxable(rc)) return std::nullopt;
    auto unicode = punycode_decode(label.substr(4));
    if (!unicode || is_ascii(*unicode)) return std::nullopt;
    const std::u32string points = utf8::decode(*unicode);
    for (char32_t c : points)
        if (is_joiner(c)) return std::nullopt;
    const auto mapped = map_label(points);
    if (!mapped || *mapped != *unicode) return std::nullopt;
    return unicode_label_to_ascii(*unicode);
}

// The ASCII form of one label that holds no right-to-left text, or nullopt.
std::optional<std::string> relaxed_label(const std::u32string& points) {
    std::string utf8;
    bool ascii = true, joiner = false;
    for (char32_t c : points) {
        utf8::append(utf8, c);
        ascii = ascii && c < 0x80;
        joiner = joiner || is_joiner(c);
    }
    if (ascii) {
        for (char& c : utf8) c = ascii_lower(c);
        if (starts_with_xn(utf8)) return a_label_to_ascii(utf8);
        return utf8;
    }
    std::string out;
    const int rc = idn2_ascii(utf8, IDN2_NONTRANSITIONAL, out);
    if (rc == IDN2_OK) return out;
    // Joiners are valid only in contexts that libidn2's whole-label processing checks.
    if (!relaxable(rc) || joiner) return std::nullopt;

    auto mapped = map_label(points);
    if (!mapped) return std::nullopt;
    // Mapping may produce full stops, and so more than one label.
    out.clear();
    std::size_t pos = 0;
    while (true) {
        const std::size_t dot = mapped->find('.', pos);
        const std::string_view label = std::string_view(*mapped).substr(pos, dot - pos);
        std::optional<std::string> part;
        if (starts_with_xn(label))
            part = is_ascii(label) ? a_label_to_ascii(label) : std::nullopt;
        else if (is_ascii(label))
            part = std::string(label);
        else
            part = unicode_label_to_ascii(label);
        if (!part) return std::nullopt;
        out += *part;
        if (dot == std::string::npos) break;
        out += '.';
        pos = dot + 1;
    }
    return out;
}

// libidn2 applies the hyphen and DNS length checks that the URL Standard turns off,
// and IDNA2008's code point tests, which refuse symbols UTS #46 accepts. When it
// refuses a name for one of those reasons, the name is processed again label by label
// with those checks left out. The Bidi rule, which spans all labels of a name, is
// checked on the result (labels_hold).
std::optional<std::string> relaxed_to_ascii(std::string_view domain) {
    const std::u32string points = utf8::decode(domain);
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= points.size(); ++i) {
        if (i < points.size() && !is_label_separator(points[i])) continue;
        if (start > 0) out += '.';
        if (i > start) {
            auto label = relaxed_label(points.substr(start, i - start));
            if (!label) return std::nullopt;
            out += *label;
        }
        start = i + 1;
    }
    return out;
}

// What UTS #46 asks of the labels that come out, checked on the result whichever way
// it was made (libidn2 lets some of it through, and the fast path for Latin-1 names
// does not look): every A-label decodes to a label that is not empty, holds more than
// ASCII and does not itself begin with "xn--"; and when any label holds right-to-left
// text, every label satisfies the Bidi rule.
bool labels_hold(std::string_view ascii) {
    std::vector<std::u32string> labels;
    std::size_t pos = 0;
    while (true) {
        const std::size_t dot = ascii.find('.', pos);
        const std::string_view label = ascii.substr(pos, dot - pos);
        if (starts_with_xn(label)) {
            const auto unicode = punycode_decode(label.substr(4));
            if (!unicode || is_ascii(*unicode) || starts_with_xn(*unicode)) return false;
            labels.push_back(utf8::decode(*unicode));
        } else {
            labels.push_back(utf8::decode(label));
        }
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    return satisfies_bidi_rule(labels);
}

// Latin-1 letters have the same UTS #46 status in every Unicode version: the lower-case
// ones (ß included, under non-transitional processing) are valid and the upper-case
// ones map to lower case. They are never combining marks, joiners or right-to-left,
// and a text of them and ASCII is already normalised.
constexpr bool is_latin1_letter(char32_t c) { return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7; }

char32_t latin1_lower(char32_t c) { return c >= 0xC0 && c <= 0xDE ? c + 0x20 : c; }

// A decoded A-label of ASCII other than capitals and at least one lower-case Latin-1
// letter: UTS #46 accepts it as it stands. (Its ASCII appears in the A-label as it is,
// so the forbidden code points are still caught there.)
bool is_plain_latin1_u_label(std::string_view utf8) {
    bool non_ascii = false;
    for (char32_t c : utf8::decode(utf8)) {
        const bool plain_ascii = c < 0x80 && !(c >= 'A' && c <= 'Z') && c != '.';
        const bool lower_latin1 = c >= 0xDF && is_latin1_letter(c);
        if (!plain_ascii && !lower_latin1) return false;
        non_ascii = non_ascii || lower_latin1;
    }
    return non_ascii;
}

// Names of ASCII and Latin-1 letters, the bulk of international names seen here, are
// converted without libidn2. False when the name needs the full processing.
bool latin1_fast_path(std::string_view domain, std::string& out) {
    out.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = domain.find('.', start);
        const std::string_view label = domain.substr(start, dot - start);
        std::string lowered;
        bool non_ascii = false;
        for (char32_t c : utf8::decode(label)) {
            if (c >= 0x80 && !is_latin1_letter(c)) return false;
            non_ascii = non_ascii || c >= 0x80;
            utf8::append(lowered,
                         c < 0x80 ? static_cast<char32_t>(ascii_lower(static_cast<char>(c))) : latin1_lower(c));
        }
        if (starts_with_xn(lowered)) {
            if (non_ascii) return false;
            const auto unicode = punycode_decode(std::string_view(lowered).substr(4));
            if (!unicode || !is_plain_latin1_u_label(*unicode)) return false;
            out += lowered;
        } else if (non_ascii) {
            const auto encoded = punycode_encode(lowered);
            if (!encoded) return false;
            out += "xn--";
            out += *encoded;
        } else {
            out += lowered;
        }
        if (dot == std::string_view::npos) return true;
        out += '.';
        start = dot + 1;
    }
}

enum class Fast { done, failed, slow };

constexpr std::array<char, 128> make_ascii_lower() {
    std::array<char, 128> t{};
    for (int c = 0; c < 128; ++c) t[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return t;
}
constexpr auto ascii_lower_table = make_ascii_lower();

constexpr std::array<bool, 128> make_forbidden_domain() {
    std::array<bool, 128> t{};
    for (int c = 0; c < 128; ++c) t[c] = is_forbidden_domain_ascii(static_cast<unsigned char>(c));
    return t;
}
constexpr auto forbidden_domain_table = make_forbidden_domain();

// An all-ASCII name is only lower-cased, whatever UTS #46 would say of its A-labels
// (web compatibility: names such as xn--8i7caa.example are in use), and fails only
// when it is empty or holds a forbidden code point. One pass, for the common case.
Fast ascii_fast_path(std::string_view domain, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + domain.size());
    char* dst = out.data() + start;
    bool forbidden = domain.empty();
    for (std::size_t i = 0; i < domain.size(); ++i) {
        const auto b = static_cast<unsigned char>(domain[i]);
        if (b >= 0x80) break;
        forbidden |= forbidden_domain_table[b];
        dst[i] = ascii_lower_table[b];
        if (i + 1 == domain.size()) return forbidden ? Fast::failed : Fast::done;
    }
    out.resize(start);
    return domain.empty() ? Fast::failed : Fast::slow;
}

}  // namespace

std::optional<std::string> punycode_encode(std::string_view utf8) {
    const std::u32string input = utf8::decode(utf8);
    std::string out;
    for (char32_t c : input)
        if (c < 0x80) out += static_cast<char>(c);
    const std::uint32_t basic = static_cast<std::uint32_t>(out.size());
    if (input.size() > max_u32 / 2) return std::nullopt;
    std::uint32_t handled = basic;
    if (basic > 0) out += '-';

    std::uint32_t n = initial_n, delta = 0, bias = initial_bias;
    while (handled < input.size()) {
        std::uint32_t m = max_u32;
        for (char32_t c : input)
            if (c >= n && c < m) m = c;
        if (m - n > (max_u32 - delta) / (handled + 1)) return std::nullopt;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : input) {
            if (c < n && ++delta == 0) return std::nullopt;
            if (c != n) continue;
            std::uint32_t q = delta;
            for (std::uint32_t k = base;; k += base) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t) break;
                out += encode_digit(t + (q - t) % (base - t));
                q = (q - t) / (base - t);
            }
            out += encode_digit(q);
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return out;
}

std::optional<std::string> punycode_decode(std::string_view ascii) {
    std::u32string out;
    const std::size_t last_dash = ascii.rfind('-');
    std::size_t in = 0;
    // A delimiter counts only after at least one basic code point: a leading "-" is
    // read as a digit, which it is not (RFC 3492, 6.2).
    if (last_dash != std::string_view::npos && last_dash > 0) {
        for (std::size_t j = 0; j < last_dash; ++j) {
            if (static_cast<unsigned char>(ascii[j]) >= 0x80) return std::nullopt;
            out += static_cast<char32_t>(ascii[j]);
        }
        in = last_dash + 1;
    }
    std::uint32_t n = initial_n, i = 0, bias = initial_bias;
    while (in < ascii.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            if (in >= ascii.size()) return std::nullopt;
            const int d = decode_digit(ascii[in++]);
            if (d < 0) return std::nullopt;
            const auto digit = static_cast<std::uint32_t>(d);
            if (digit > (max_u32 - i) / w) return std::nullopt;
            i += digit * w;
            const std::uint32_t t = threshold(k, bias);
            if (digit < t) break;
            if (w > max_u32 / (base - t)) return std::nullopt;
            w *= base - t;
        }
        const auto count = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(i - old_i, count, old_i == 0);
        if (i / count > max_u32 - n) return std::nullopt;
        n += i / count;
        i %= count;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    std::string utf8;
    for (char32_t c : out) utf8::append(utf8, c);
    return utf8;
}

bool domain_to_ascii(std::string_view domain, std::string& out) {
    switch (ascii_fast_path(domain, out)) {
        case Fast::done:
            return true;
        case Fast::failed:
            return false;
        case Fast::slow:
            break;
    }
    std::string result;
    if (!latin1_fast_path(domain, result)) {
        // ASCII code points pass UTS #46 unchanged, so a forbidden one fails the name in
        // the end anyway, but libidn2 silently drops some of them (controls). Only "<"
        // and ">" can change, when a combining long solidus overlay follows them.
        for (char c : domain)
            if (c != '<' && c != '>' && is_forbidden_domain_ascii(static_cast<unsigned char>(c))) return false;
        std::string input;
        input.reserve(domain.size());
        for (char32_t c : utf8::decode(domain)) {
            // Unicode 15.1 maps U+1E9E to U+00DF; libidn2's tables still give "ss".
            utf8::append(input, c == 0x1E9E ? 0xDF : c);
        }
        const int rc = idn2_ascii(input, IDN2_NONTRANSITIONAL, result);
        if (rc != IDN2_OK) {
            if (!relaxable(rc)) return false;
            auto relaxed = relaxed_to_ascii(input);
            if (!relaxed) return false;
            result = std::move(*relaxed);
        }
    }
    if (result.empty() || has_forbidden_domain_ascii(result) || !labels_hold(result)) return false;
    out += result;
    return true;
}

}  // namespace qv::url_detail
