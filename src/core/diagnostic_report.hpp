#pragma once
// The diagnostic as the user saves or copies it: the checks the window ran, grouped
// by section, and the log's last events, as one plain UTF-8 text of at most 64 KiB
// with every secret hidden. The shell gathers the facts and fills these values.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/local_time.hpp"
#include "core/redaction.hpp"

namespace qv::diagnostics {

// In the order the text gives them.
enum class Section { programa, rede, impressao, atualizacao, dados, registro };

enum class State {
    pending,  // not settled yet
    ok,
    problem,
    timed_out,  // the check gave up waiting for an answer
};

struct Check {
    Section section = Section::programa;
    // What is checked, worded to be followed by the subject: "conexão com", "fila", "versão".
    std::string name{};
    std::string subject{};  // the host or queue; may be empty
    State state = State::pending;
    std::string summary{};               // ok: what was found ("41 ms", "pronta")
    std::string cause{};                 // a problem or time out: what is wrong, in plain Portuguese
    std::string advice{};                // what to do about it
    std::vector<std::string> details{};  // further facts, one a line
};

struct Report {
    std::string program{};  // "Quorvane Administrador"
    LocalTime made{};
    std::chrono::seconds running{0};  // how long the checks had run when it was made
    std::vector<Check> checks{};      // each section's in the order given
    std::vector<std::string> log{};   // the log's last events, oldest first
};

// The text never grows past this many bytes, nor one of its lines past line_limit.
inline constexpr std::size_t report_limit = 64 * 1024;
inline constexpr std::size_t line_limit = 4096;

std::string_view section_title(Section section);

// "Diagnóstico — Quorvane Administrador": the window's title and the text's first line.
std::string window_title(std::string_view program);

// The check as one line: "Rede · conexão com quorvane.com.br: problema — quorvane.com.br
// recusou a conexão". A check still pending after `running` reads "não terminou em 10 s".
std::string check_line(const Check& check, std::chrono::seconds running);

// The whole text: a header, then each section's heading, its checks (each one line,
// then its advice and details indented) and, under Registro, the log's events. Every
// line is redacted with `secrets`. A line over line_limit is cut; over report_limit, the
// oldest events go first, then details from the last check back, and then whatever does
// not fit; the text says what was left out.
std::string render(const Report& report, const Secrets& secrets);

}  // namespace qv::diagnostics
