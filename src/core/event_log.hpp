#pragma once
// The persistent log (registro.log in the program's state folder) in its pure parts:
// the line one event becomes, when the file gives way to a new one, and the last
// events read back for the report. The shell opens, appends to and renames the files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/local_time.hpp"
#include "core/redaction.hpp"

namespace qv::diagnostics {

inline constexpr char log_file_name[] = "registro.log";
// The one older file kept beside it.
inline constexpr char older_log_file_name[] = "registro.log.1";
// Each file stays under this many bytes.
inline constexpr std::uintmax_t log_file_limit = 1024 * 1024;
// One event's line, its newline included, is at most this long.
inline constexpr std::size_t log_line_limit = 4096;
inline constexpr std::size_t events_shown = 50;

// The bytes to append for one event: "2026-03-05T14:03:12.045-03:00 impressao cupom
// enviado a Caixa\n". `kind` is one word ("programa", "rede", "impressao",
// "atualizacao", "dados"; spaces in it become "-"); the text is redacted, kept to one
// line and, past log_line_limit, cut between characters with "…".
std::string log_line(const LocalTime& when, std::string_view kind, std::string_view text, const Secrets& secrets);

// Whether registro.log, now `file_size` bytes long, must first become registro.log.1
// (replacing it) so that appending `line` leaves it under log_file_limit.
bool rotate_before(std::uintmax_t file_size, std::string_view line);

// The last `count` events of the two files' texts (registro.log.1's, then
// registro.log's), oldest first, without their newlines; blank lines are skipped.
std::vector<std::string> last_events(std::string_view older, std::string_view current,
                                     std::size_t count = events_shown);

}  // namespace qv::diagnostics
