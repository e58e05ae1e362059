#pragma once
// Names of the files that pages hand over (exports, attachments) in the user's
// downloads folder.

#include <string>
#include <string_view>

namespace qv::downloads {

// A plain file name from the name a page or server suggests: the part after the last
// slash or backslash, without control or format characters (the invisible ones, among
// them those that turn text around: "Boleto\u202Efdp.jar" would show as "Boletoraj.pdf"),
// white space at the ends or trailing dots, a leading dot made visible ("_"), at most
// 200 bytes (the extension kept), and "arquivo" when nothing usable remains.
std::string clean_file_name(std::string_view suggested);

// The n-th name to try for a file: the name itself for 0, otherwise the number in
// brackets before the extension ("relatorio (2).csv", "dados (1).tar.gz").
std::string numbered(std::string_view name, unsigned n);

// Where a download is written until it is complete, so that a half-written file never
// carries the final name.
std::string partial_name(std::string_view name, unsigned n);

// Whether a file of the downloads folder is such a partial file.
bool is_partial_name(std::string_view file_name);

// Whether opening the file would run what it holds: desktop entries, scripts,
// executables, Java archives, AppImages and packages. The user is offered its folder
// instead of opening it.
bool runs_code_when_opened(std::string_view file_name);

}  // namespace qv::downloads
