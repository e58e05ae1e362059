#pragma once
// When the bytes of an earlier, cut-off download may be continued rather than fetched
// again: HTTP ranges with If-Range, so that a file changed on the server in between is
// never joined to the old file's first part.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::resume {

// What the first answer said of the file: kept beside the bytes that arrived.
struct Validator {
    std::string etag;                     // a strong entity tag, quotes included; "" when none
    std::string last_modified;            // the date as the server wrote it; "" when none
    std::optional<std::uint64_t> length;  // the whole file's announced length
};

// A partial download older than this is not continued: a week is long past any
// release it could belong to.
inline constexpr std::chrono::hours max_age{24 * 7};

// The validator of a whole (200) answer, from its headers; nullopt when it has
// nothing a range request can be made conditional on (no ETag, a weak one only, no
// Last-Modified): such bytes are never continued.
std::optional<Validator> from_answer(std::string_view etag, std::string_view last_modified,
                                     std::optional<std::uint64_t> length);

// The If-Range value: the entity tag when there is one, else the date.
std::string if_range(const Validator& kept);

// Whether `have` bytes of a file with this validator are worth a range request: some
// arrived, and fewer than the whole and than `limit`.
bool worth_continuing(const Validator& kept, std::uint64_t have, std::uint64_t limit);

struct ContentRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::optional<std::uint64_t> complete;  // nullopt for "*"
};
// "bytes first-last/complete" (RFC 9110 §14.4); nullopt when it is anything else.
std::optional<ContentRange> parse_content_range(std::string_view value);

enum class Verdict {
    go_on,       // the rest of the same file: append it
    whole_body,  // the whole file again (200): it replaces what was kept
    start_over,  // not the rest of the same file: drop what was kept and ask again
};

// What to do with the answer to a range request for the bytes from `have` on.
// `etag` and `last_modified` are the answer's own headers ("" when absent).
Verdict judge(const Validator& kept, std::uint64_t have, long status, std::string_view content_range,
              std::string_view etag, std::string_view last_modified);

}  // namespace qv::resume
