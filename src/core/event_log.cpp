#include "core/event_log.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace qv::diagnostics {
namespace {

constexpr std::string_view ellipsis = "\u2026";

// At most `limit` bytes of valid UTF-8, ending between characters.
std::string_view cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The lines of `text` from its end, newest first, until `into` holds `count`.
void take_from_end(std::string_view text, std::size_t count, std::vector<std::string>& into) {
    std::size_t end = text.size();
    while (into.size() < count) {
        const std::size_t newline = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
        const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty()) into.push_back(text::utf8_lossy(line));
        if (newline == std::string_view::npos) return;
        end = newline;
    }
}

}  // namespace

std::string log_line(const LocalTime& when, std::string_view kind, std::string_view text, const Secrets& secrets) {
    std::string word = one_line(kind);
    std::replace(word.begin(), word.end(), ' ', '-');
    if (word.empty()) word = "-";
    std::string line = iso8601(when) + " " + redact(word, secrets) + " ";
    // Redacted before it is cut, so that a cut never leaves the start of a secret.
    const std::string said = redact(one_line(text), secrets);
    const std::size_t room = log_line_limit - 1 > line.size() ? log_line_limit - 1 - line.size() : 0;
    if (said.size() <= room) {
        line += said;
    } else {
        line.append(cut(said, room > ellipsis.size() ? room - ellipsis.size() : 0)).append(ellipsis);
    }
    return line + "\n";
}

bool rotate_before(std::uintmax_t file_size, std::string_view line) {
    // An empty file gains nothing by giving way.
    return file_size > 0 && file_size + line.size() >= log_file_limit;
}

std::vector<std::string> last_events(std::string_view older, std::string_view current, std::size_t count) {
    std::vector<std::string> events;
    take_from_end(current, count, events);
    take_from_end(older, count, events);
    std::reverse(events.begin(), events.end());
    return events;
}

}  // namespace qv::diagnostics
