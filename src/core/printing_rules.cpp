/*
 * Checks and reads the text exchanged with the printing commands: printer names, job titles, the
 * output of lpstat and lp, and queue application file names. The functions keep no state, and an
 * empty optional means that nothing fitting was found. The two helpers that step through UTF-8
 * check neither bounds nor validity, so text has to be validated or passed through
 * text::utf8_lossy before it reaches them.
 */
#include "core/printing_rules.hpp"

#include <algorithm>
#include <array>

#include "core/text.hpp"

namespace qv::printing {
namespace {

// Length in bytes of the UTF-8 sequence that starts with `lead` (valid text only).
std::size_t sequence_length(unsigned char lead) { return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2; }

// The code point of the valid sequence at s[i..i+len).
char32_t code_point(std::string_view s, std::size_t i, std::size_t len) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    if (len == 1) return p[0];
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For "é" (C3 A9), 3 shifted by 6 and joined with 0x29 gives 0xE9.
    char32_t c = p[0] & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) c = c << 6 | (p[k] & 0x3F);
    return c;
}

// Replacing bad bytes changes the text, so text that comes back unchanged was valid.
bool is_valid_utf8(std::string_view s) { return text::utf8_lossy(s) == s; }

// Lower-cased names are searched for these; "térmica" is the accented form.
constexpr std::array<std::string_view, 11> thermal_markers = {
    "tm-t", "tm_t", "receipt", "pos-80", "pos80", "esc/pos", "escpos", "termica", "t\xC3\xA9rmica", "thermal", "80mm",
};

constexpr std::string_view default_title = "Quorvane";
// Counted in code points, while the name limit below is in bytes.
constexpr std::size_t max_title_chars = 80;
constexpr std::size_t max_name_bytes = 256;
constexpr std::string_view app_suffix = ".app";

}  // namespace

bool nome_impressora_valido(std::string_view name) {
    // Has to come first: the loop below trusts each lead byte for its step and would read past the
    // end of a sequence cut short.
    if (!is_valid_utf8(name)) return false;
    // The trimmed form is judged, but only a yes or no comes back; a caller that goes on to use
    // the name has to trim it too.
    const std::string_view trimmed = text::trim(name);
    if (trimmed.empty() || trimmed.size() > max_name_bytes) return false;
    if (trimmed.front() == '-') return false;
    for (std::size_t i = 0; i < trimmed.size();) {
        const std::size_t len = sequence_length(static_cast<unsigned char>(trimmed[i]));
        if (text::is_control(code_point(trimmed, i, len))) return false;
        i += len;
    }
    return true;
}

std::string job_title(const std::optional<std::string>& title) {
    if (!title) return std::string(default_title);
    const std::string source = text::utf8_lossy(*title);
    std::string result;
    std::size_t kept = 0;
    // Dropped control characters do not count: 5 of them followed by 100 letters still give 80
    // letters. Whole sequences are copied, so the cut never splits a character.
    for (std::size_t i = 0; i < source.size() && kept < max_title_chars;) {
        const std::size_t len = sequence_length(static_cast<unsigned char>(source[i]));
        if (!text::is_control(code_point(source, i, len))) {
            result.append(source, i, len);
            ++kept;
        }
        i += len;
    }
    if (result.empty()) return std::string(default_title);
    return result;
}

std::vector<std::string> queue_names(std::string_view lpstat_output) {
    const std::string decoded = text::utf8_lossy(lpstat_output);
    const std::string_view all = decoded;
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        // A carriage return before the line feed is white space and goes with the trim.
        const std::string_view line = text::trim(all.substr(start, end - start));
        if (!line.empty()) names.emplace_back(line);
        // For a last line without a line feed, `end` is the size, and this step ends the loop.
        start = end + 1;
    }
    return names;
}

std::optional<std::string> receipt_printer(const std::vector<std::string>& names) {
    // The order of `names` decides, not that of the markers. The lower-cased copy is only
    // searched; the name goes back as written, since it has to match the queue.
    for (const auto& name : names) {
        const std::string lower = text::to_lower(name);
        const bool marked = std::any_of(thermal_markers.begin(), thermal_markers.end(),
                                        [&](std::string_view m) { return lower.find(m) != std::string::npos; });
        if (marked) return name;
    }
    return std::nullopt;
}

std::optional<std::string> default_queue(std::string_view lpstat_output) {
    const std::string decoded = text::utf8_lossy(lpstat_output);
    const std::string_view all = decoded;
    const std::size_t colon = all.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::size_t next = all.find(':', colon + 1);
    // Without a second colon, npos as the length takes all the rest. The words before the first
    // colon are never read, so lpstat's language does not matter.
    const std::string_view name =
        text::trim(all.substr(colon + 1, next == std::string_view::npos ? next : next - colon - 1));
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

std::string normalizar_nome(std::string_view name) {
    std::string lower = text::to_lower(name);
    // "Caixa TM-T20" and "caixa_tm_t20" both become "caixatmt20".
    std::erase_if(lower, [](char c) { return c == ' ' || c == '_' || c == '-'; });
    return lower;
}

std::optional<std::string> queue_application_printer(std::string_view file_name) {
    if (!file_name.ends_with(app_suffix)) return std::nullopt;
    while (file_name.ends_with(app_suffix)) file_name.remove_suffix(app_suffix.size());
    // "Caixa.app.app" gives "Caixa"; ".app" alone gives an empty string, not nothing.
    return std::string(file_name);
}

bool queue_application_matches(std::string_view file_name, std::string_view printer) {
    const auto app_printer = queue_application_printer(text::utf8_lossy(file_name));
    return app_printer && normalizar_nome(*app_printer) == normalizar_nome(printer);
}

std::string cups_printer_page(std::string_view printer) {
    std::string page = "http://localhost:631/printers/";
    page.reserve(page.size() + printer.size());
    for (const char c : printer) page += c == ' ' ? '_' : c;
    return page;
}

std::optional<int> lp_job_id(std::string_view lp_output, std::string_view printer) {
    // lp names the queue without its instance ("Caixa/rascunho" prints as "Caixa").
    printer = printer.substr(0, printer.find('/'));
    // An empty name would leave "-" as the lead, and any hyphen standing alone before a number
    // would match.
    if (printer.empty()) return std::nullopt;
    const std::string lead = std::string(printer) + "-";
    // A match that fails the tests below does not end the search; it resumes one character further
    // on.
    for (auto at = lp_output.find(lead); at != std::string_view::npos; at = lp_output.find(lead, at + 1)) {
        // The id stands on its own: nothing of a name before it, a space or the end after it.
        if (at > 0 && lp_output[at - 1] != ' ' && lp_output[at - 1] != '\n') continue;
        std::string_view rest = lp_output.substr(at + lead.size());
        const std::string_view digits = rest.substr(0, rest.find_first_not_of("0123456789"));
        rest.remove_prefix(digits.size());
        // Nine digits at most keep the number within a 32-bit int. The character after them must
        // end the id: looking for "Caixa" in "Caixa-2-15", the digits "2" are followed by a
        // hyphen, so this job of a queue "Caixa-2" is passed over.
        if (digits.empty() || digits.size() > 9 || (!rest.empty() && rest.front() != ' ' && rest.front() != '\n'))
            continue;
        int number = 0;
        for (char c : digits) number = number * 10 + (c - '0');
        if (number > 0) return number;
    }
    return std::nullopt;
}

}  // namespace qv::printing
