#include "core/resume_rule.hpp"

#include <charconv>

namespace qv::resume {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// An entity tag that byte ranges may be conditional on: quoted, not weak (RFC 9110
// §13.1.5 allows If-Range only with a strong validator).
bool strong_etag(std::string_view tag) {
    return tag.size() >= 2 && tag.front() == '"' && tag.back() == '"' &&
           tag.substr(1, tag.size() - 2).find('"') == std::string_view::npos;
}

std::optional<std::uint64_t> number(std::string_view digits) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Validator> from_answer(std::string_view etag, std::string_view last_modified,
                                     std::optional<std::uint64_t> length) {
    etag = trimmed(etag);
    last_modified = trimmed(last_modified);
    Validator kept{strong_etag(etag) ? std::string(etag) : std::string(), std::string(last_modified), length};
    if (kept.etag.empty() && kept.last_modified.empty()) return std::nullopt;
    return kept;
}

std::string if_range(const Validator& kept) { return kept.etag.empty() ? kept.last_modified : kept.etag; }

bool worth_continuing(const Validator& kept, std::uint64_t have, std::uint64_t limit) {
    if (have == 0 || have >= limit) return false;
    return !kept.length || have < *kept.length;
}

std::optional<ContentRange> parse_content_range(std::string_view value) {
    value = trimmed(value);
    constexpr std::string_view unit = "bytes ";
    if (!value.starts_with(unit)) return std::nullopt;
    value.remove_prefix(unit.size());
    const auto dash = value.find('-');
    const auto slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
    const auto first = number(value.substr(0, dash));
    const auto last = number(value.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first) return std::nullopt;
    ContentRange range{*first, *last, std::nullopt};
    const auto complete = value.substr(slash + 1);
    if (complete != "*") {
        range.complete = number(complete);
        if (!range.complete || *range.complete <= *last) return std::nullopt;
    }
    return range;
}

Verdict judge(const Validator& kept, std::uint64_t have, long status, std::string_view content_range,
              std::string_view etag, std::string_view last_modified) {
    if (status == 200) return Verdict::whole_body;
    if (status != 206) return Verdict::start_over;
    const auto range = parse_content_range(content_range);
    if (!range || range->first != have) return Verdict::start_over;
    if (kept.length && range->complete && *range->complete != *kept.length) return Verdict::start_over;
    // A server that ignored If-Range still says which file the range is of.
    etag = trimmed(etag);
    if (!kept.etag.empty() && !etag.empty() && etag != kept.etag) return Verdict::start_over;
    last_modified = trimmed(last_modified);
    if (kept.etag.empty() && !last_modified.empty() && last_modified != kept.last_modified) {
        return Verdict::start_over;
    }
    return Verdict::go_on;
}

}  // namespace qv::resume
