#pragma once
// The Dados section: the folders the program keeps its data, cache and state in (and
// the downloads folder the report goes to) — whether each is there, the user's alone
// where it must be, can be written and has room — and whether the login is kept
// between runs; and what an error of the file system means, in plain Portuguese.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/diagnostic_report.hpp"

namespace qv::diagnostics {

// What the shell found of one folder.
struct FolderFacts {
    std::string name;  // the check's name: "pasta de dados", "pasta de downloads"
    std::string path;
    enum class Found { folder, missing, not_folder, unreadable };
    Found found = Found::folder;
    int error_number = 0;  // unreadable: why (an errno value)
    // The program has made it by now: missing is then a problem.
    bool required = true;
    // Only its owner may open it (it holds logins or the panel's answers).
    bool private_expected = true;
    unsigned mode = 0700;  // its permission bits
    bool owned_by_user = true;
    // A file could not be made and removed there: the errno value and the system's text.
    int write_error = 0;
    std::string write_error_text{};
    std::optional<std::uint64_t> free_bytes{};
};

// Below this much free room the disk is said to be nearly full.
inline constexpr std::uint64_t low_free_space = 200 * 1000 * 1000;

// "Dados · pasta de dados ~/.local/share/…: ok — só do usuário · gravável · 12 GB livres",
// or the first problem found, with what to do, and the facts in the details.
Check folder_check(const FolderFacts& facts);

// "login guardado": whether cookies are kept for the next start; `problem` is why not.
Check login_check(const std::optional<std::string>& problem);

// What an errno value of a file operation means to the user ("o disco está cheio");
// a general phrase with its number for the rest.
std::string file_error_words(int error_number);

}  // namespace qv::diagnostics
