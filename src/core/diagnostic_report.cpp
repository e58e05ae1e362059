#include "core/diagnostic_report.hpp"

#include <array>

namespace qv::diagnostics {
namespace {

constexpr std::array<Section, 6> sections = {Section::programa,    Section::rede,  Section::impressao,
                                             Section::atualizacao, Section::dados, Section::registro};

constexpr std::string_view indent = "    ";

std::string dropped_details(std::size_t n) {
    return std::string(indent) + "(" + std::to_string(n) +
           (n == 1 ? " linha de detalhe ficou de fora" : " linhas de detalhes ficaram de fora") +
           ": o diagnóstico passaria de 64 KiB)";
}

std::string dropped_events(std::size_t n) {
    return "(" + std::to_string(n) +
           (n == 1 ? " evento mais antigo do registro ficou de fora"
                   : " eventos mais antigos do registro ficaram de fora") +
           ": o diagnóstico passaria de 64 KiB)";
}

constexpr std::string_view cut_short = "[o restante ficou de fora: o diagnóstico passaria de 64 KiB]";
constexpr std::string_view line_cut = " [\u2026 linha cortada]";

// The text in pieces, each line already redacted, so that what is left out can be
// chosen by size before the text is put together.
struct Piece {
    std::vector<std::string> lines{};    // always shown
    std::vector<std::string> details{};  // a check's details, or the log's events
    bool events = false;                 // `details` are the log's events (dropped from the front)
    std::size_t dropped = 0;

    [[nodiscard]] std::string note() const {
        if (dropped == 0) return {};
        return events ? dropped_events(dropped) : dropped_details(dropped);
    }
    [[nodiscard]] std::size_t size() const {
        std::size_t n = 0;
        for (const auto& line : lines) n += line.size() + 1;
        const std::size_t from = events ? dropped : 0, to = events ? details.size() : details.size() - dropped;
        for (std::size_t k = from; k < to; ++k) n += details[k].size() + 1;
        const auto shown_note = note();
        return n + (shown_note.empty() ? 0 : shown_note.size() + 1);
    }
    void append_to(std::string& out) const {
        for (const auto& line : lines) out.append(line).append("\n");
        const auto shown_note = note();
        if (events && !shown_note.empty()) out.append(shown_note).append("\n");
        const std::size_t from = events ? dropped : 0, to = events ? details.size() : details.size() - dropped;
        for (std::size_t k = from; k < to; ++k) out.append(details[k]).append("\n");
        if (!events && !shown_note.empty()) out.append(shown_note).append("\n");
    }
    // Leaves one more line out; the change in size (negative).
    std::ptrdiff_t drop_one() {
        const auto before = static_cast<std::ptrdiff_t>(size());
        ++dropped;
        return static_cast<std::ptrdiff_t>(size()) - before;
    }
    [[nodiscard]] bool can_drop() const { return dropped < details.size(); }
};

std::string result_words(const Check& check, std::chrono::seconds running) {
    auto with = [](std::string_view word, const std::string& more) {
        return more.empty() ? std::string(word) : std::string(word) + " \u2014 " + more;
    };
    switch (check.state) {
        case State::ok:
            return with("ok", check.summary);
        case State::problem:
            return with("problema", check.cause);
        case State::timed_out:
            return with("tempo esgotado", check.cause);
        case State::pending:
            break;
    }
    return running.count() > 0 ? "não terminou em " + std::to_string(running.count()) + " s" : "não terminou";
}

// Cuts at most `limit` bytes from the front of valid UTF-8, at a line's end when there
// is one, never inside a character.
std::string_view cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    const auto line_end = text.substr(0, limit).rfind('\n');
    if (line_end != std::string_view::npos) return text.substr(0, line_end + 1);
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string_view section_title(Section section) {
    switch (section) {
        case Section::programa:
            return "Programa";
        case Section::rede:
            return "Rede";
        case Section::impressao:
            return "Impressão";
        case Section::atualizacao:
            return "Atualização";
        case Section::dados:
            return "Dados";
        case Section::registro:
            return "Registro";
    }
    return "Programa";
}

std::string window_title(std::string_view program) { return "Diagnóstico \u2014 " + std::string(program); }

std::string check_line(const Check& check, std::chrono::seconds running) {
    std::string line = std::string(section_title(check.section)) + " \u00B7 " + one_line(check.name);
    if (!check.subject.empty()) line += " " + one_line(check.subject);
    return line + ": " + one_line(result_words(check, running));
}

std::string render(const Report& report, const Secrets& secrets) {
    auto clean = [&](std::string_view lead, std::string_view field) {
        std::string line = std::string(lead) + redact(one_line(field), secrets);
        if (line.size() <= line_limit) return line;
        return std::string(cut(line, line_limit - line_cut.size())).append(line_cut);
    };

    std::vector<Piece> pieces;
    pieces.push_back({{clean("", window_title(report.program)), "Feito em " + date_and_time(report.made)}});
    for (Section section : sections) {
        pieces.push_back({{"", "== " + std::string(section_title(section)) + " =="}});
        bool any = false;
        for (const Check& check : report.checks) {
            if (check.section != section) continue;
            any = true;
            Piece piece{{clean("", check_line(check, report.running))}};
            if (!check.advice.empty()) piece.lines.push_back(clean("    O que fazer: ", check.advice));
            for (const auto& detail : check.details) piece.details.push_back(clean(indent, detail));
            pieces.push_back(std::move(piece));
        }
        if (section == Section::registro && !report.log.empty()) {
            Piece events{{}, {}, true};
            for (const auto& line : report.log) events.details.push_back(clean("", line));
            pieces.push_back(std::move(events));
        } else if (!any) {
            pieces.push_back({{section == Section::registro ? "(nenhum evento registrado)" : "(nada verificado)"}});
        }
    }

    auto total = static_cast<std::ptrdiff_t>(0);
    for (const auto& piece : pieces) total += static_cast<std::ptrdiff_t>(piece.size());
    const auto limit = static_cast<std::ptrdiff_t>(report_limit);
    // The log's oldest events first, then details from the last check back.
    if (!pieces.empty() && pieces.back().events) {
        for (Piece& log = pieces.back(); total > limit && log.can_drop();) total += log.drop_one();
    }
    for (auto piece = pieces.rbegin(); total > limit && piece != pieces.rend(); ++piece) {
        while (total > limit && !piece->events && piece->can_drop()) total += piece->drop_one();
    }

    std::string text;
    text.reserve(static_cast<std::size_t>(total));
    for (const auto& piece : pieces) piece.append_to(text);
    if (text.size() <= report_limit) return text;
    // What is always shown is itself too long: the text is cut, and says so.
    std::string shortened(cut(text, report_limit - cut_short.size() - 2));
    if (!shortened.empty() && shortened.back() != '\n') shortened += '\n';
    return shortened.append(cut_short).append("\n");
}

}  // namespace qv::diagnostics
