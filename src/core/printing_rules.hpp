#pragma once
// The rules of receipt printing that need no process or file: the printer-name check,
// the job title, reading lpstat's output, and matching queue applications.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::printing {

// A print job carries at most this many bytes (2 MiB).
inline constexpr std::size_t max_job_bytes = 2 * 1024 * 1024;

// After Unicode trimming: 1 to 256 bytes, no leading hyphen (lp would take it for an
// option), no control character. Text that is not valid UTF-8 is refused.
bool nome_impressora_valido(std::string_view name);

// The job title: the page's `title` (or "Quorvane" when absent) without control
// characters, cut to its first 80 characters; "Quorvane" when nothing remains.
std::string job_title(const std::optional<std::string>& title);

// The queue names of `lpstat -e`: one per line, trimmed, blank lines left out, in
// order, duplicates kept. Bytes that are not UTF-8 become U+FFFD.
std::vector<std::string> queue_names(std::string_view lpstat_output);

// The first name that looks like a receipt printer, as written in `names`.
std::optional<std::string> receipt_printer(const std::vector<std::string>& names);

// The default queue from `lpstat -d`: the text between the first colon and the next
// one (or the end), trimmed; nothing when there is no colon or the text is blank.
std::optional<std::string> default_queue(std::string_view lpstat_output);

// The comparison form of a printer name: lower case, without blanks, "_" and "-".
std::string normalizar_nome(std::string_view name);

// The printer a queue application is for: its file name without the trailing ".app"
// (removed as often as it repeats); nothing when the name does not end in ".app".
std::optional<std::string> queue_application_printer(std::string_view file_name);

// Whether the queue application whose file name is `file_name` (bytes as listed; not
// UTF-8 becomes U+FFFD) serves `printer` (already trimmed).
bool queue_application_matches(std::string_view file_name, std::string_view printer);

// The job number in lp's answer, whatever language lp answers in ("request id is
// Caixa_TM-T20-12 (1 file(s))", "id de requisição é Caixa_TM-T20-12 (1 arquivo(s))"):
// the number after the queue's own name and a hyphen; nothing when there is none.
std::optional<int> lp_job_id(std::string_view lp_output, std::string_view printer);

// The printing system's local web page for a printer (name already trimmed).
std::string cups_printer_page(std::string_view printer);

}  // namespace qv::printing
