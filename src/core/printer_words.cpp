/*
 * Puts printing facts (queue state, reason keywords, waiting jobs, receipt verdicts) into
 * Portuguese checks for the diagnostic report. The queue check reads the printer's reasons through
 * a keyword table, but leaves the choice between problem and ok to print_watch::judge, which it
 * feeds with an observation built on the spot. Advice for a cause comes from a single switch,
 * shared by the table, the queue check and the receipts check, so a cause gets the same advice
 * wherever it appears. No state is kept between calls.
 */
#include "core/printer_words.hpp"

#include <algorithm>
#include <array>

namespace qv::diagnostics {
namespace {

using print_watch::Cause;
using print_watch::Fate;

// A row has either a cause, whose advice is looked up, or advice of its own; reason_words ignores
// the row's `advice` when `cause` is set.
struct Reason {
    std::string_view keyword;
    std::string_view words;
    std::optional<Cause> cause;  // its advice is the cause's
    std::string_view advice = {};
};

// Keywords stand here without their severity suffix, because reason_words strips it before
// comparing. The size is written out and has to follow the rows: one row too many does not
// compile.
constexpr std::array<Reason, 17> reasons = {{
    {"media-empty", "sem papel", Cause::no_paper},
    {"media-needed", "sem papel", Cause::no_paper},
    {"media-low", "pouco papel", std::nullopt, "Deixe papel à mão para trocar."},
    {"media-jam", "papel enroscado", Cause::paper_jam},
    {"cover-open", "tampa aberta", Cause::cover_open},
    {"door-open", "tampa aberta", Cause::cover_open},
    {"offline", "desligada ou desconectada", Cause::offline},
    {"shutdown", "desligada ou desconectada", Cause::offline},
    {"connecting-to-device", "tentando conectar", Cause::not_responding},
    {"paused", "pausada", Cause::paused},
    {"toner-low", "pouca tinta/toner", std::nullopt, "Troque a tinta ou o toner em breve."},
    {"marker-supply-low", "pouca tinta/toner", std::nullopt, "Troque a tinta ou o toner em breve."},
    {"toner-empty", "sem tinta/toner", std::nullopt, "Troque a tinta ou o toner."},
    {"marker-supply-empty", "sem tinta/toner", std::nullopt, "Troque a tinta ou o toner."},
    {"input-tray-missing", "bandeja fora do lugar", std::nullopt, "Encaixe a bandeja de papel."},
    {"output-area-full", "saída de papel cheia", std::nullopt, "Tire o papel da saída da impressora."},
    {"cups-missing-filter", "falta o driver da impressora", std::nullopt,
     "Instale de novo a impressora nas configurações de impressoras do computador."},
}};

// Takes off one suffix at most: "media-empty-error" gives "media-empty". A keyword that is nothing
// but a suffix stays whole, since the size must be strictly greater. The result is a view into the
// caller's text and lasts only as long as that text.
std::string_view without_severity(std::string_view keyword) {
    for (std::string_view suffix : {"-error", "-warning", "-report"}) {
        if (keyword.size() > suffix.size() && keyword.ends_with(suffix)) {
            return keyword.substr(0, keyword.size() - suffix.size());
        }
    }
    return keyword;
}

std::string jobs_words(std::size_t n) {
    if (n == 0) return "nenhum trabalho esperando";
    return std::to_string(n) + (n == 1 ? " trabalho esperando" : " trabalhos esperando");
}

std::string_view fate_words(const std::optional<Fate>& fate) {
    if (!fate) return "sem notícia";
    switch (*fate) {
        case Fate::impresso:
            return "impresso";
        case Fate::na_fila:
            return "na fila";
        case Fate::parada:
            return "parado";
        case Fate::cancelada:
            return "cancelado";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler that
    // warns of unhandled enumerators can point here when Fate grows.
    return "sem notícia";
}

// A cause alone is not trouble once the receipt has printed. An empty fate compares unequal to
// impresso, so a cause with an unknown fate does count. True guarantees that `cause` is set, which
// receipts_check relies on when it dereferences it.
bool troubled(const print_watch::Verdict& v) { return v.cause && v.fate != Fate::impresso; }

}  // namespace

std::string queue_state(const print_watch::Queue& queue) {
    std::string_view state = "pronta";
    if (queue.state == print_watch::PrinterState::processing) state = "imprimindo";
    if (queue.state == print_watch::PrinterState::stopped) state = "pausada";
    if (queue.accepting) return std::string(state);
    // "pronta e recusando trabalhos" would contradict itself, so an idle queue gives the refusal
    // alone; the other two states keep their word in front of it.
    if (queue.state == print_watch::PrinterState::idle) return "recusando trabalhos";
    return std::string(state) + " e recusando trabalhos";
}

std::optional<ReasonWords> reason_words(std::string_view keyword) {
    // The bare form serves only the comparison. A keyword missing from the table goes back with
    // its suffix, so its severity is not lost.
    const std::string_view bare = without_severity(keyword);
    if (bare == "none" || bare.empty()) return std::nullopt;
    for (const auto& reason : reasons) {
        if (reason.keyword != bare) continue;
        // The unqualified advice is the function over causes; reason.advice is the row's own text.
        // Both are views, copied into strings the result owns.
        return ReasonWords{std::string(reason.words),
                           std::string(reason.cause ? advice(*reason.cause) : reason.advice)};
    }
    // Kept as the printing system says it, for whoever reads the report for support.
    return ReasonWords{std::string(keyword), ""};
}

// Every text is a literal, so the returned view stays valid for the whole run.
std::string_view advice(Cause cause) {
    switch (cause) {
        case Cause::paused:
            return "Retome a impressora nas configurações de impressoras do computador.";
        case Cause::stopped:
            return "Confira a impressora e o cabo, e retome a impressora nas configurações de impressoras do "
                   "computador.";
        case Cause::not_accepting:
            return "Nas configurações de impressoras do computador, faça a impressora voltar a aceitar trabalhos.";
        case Cause::no_paper:
            return "Ponha papel na impressora.";
        case Cause::cover_open:
            return "Feche a tampa da impressora.";
        case Cause::paper_jam:
            return "Abra a impressora, tire o papel enroscado e feche a tampa.";
        case Cause::offline:
            return "Ligue a impressora e confira o cabo dela (ou a rede, se ela for de rede).";
        case Cause::not_responding:
            return "Confira se a impressora está ligada e conectada ao computador ou à rede.";
        case Cause::held:
            return "Libere o cupom na fila da impressora, nas configurações de impressoras do computador.";
        case Cause::job_stopped:
            return "Confira a impressora e retome o cupom na fila, nas configurações de impressoras do computador.";
        case Cause::cancelled:
            return "Imprima o cupom de novo.";
        case Cause::aborted:
            return "Confira a impressora e imprima o cupom de novo.";
        case Cause::still_waiting:
            return "Confira se a impressora está ligada, com papel e sem luz de erro.";
    }
    return "Confira a impressora.";
}

// `queues` counts only when `answers` is true: a silent system is reported as such, not as one
// without printers.
Check printing_system_check(bool answers, std::size_t queues) {
    Check check{Section::impressao, "sistema de impressão"};
    if (!answers) {
        check.state = State::problem;
        check.cause = "o sistema de impressão (CUPS) não responde";
        check.advice =
            "Reinicie o computador; se continuar, peça a quem cuida dele para conferir o serviço de "
            "impressão (CUPS).";
    } else if (queues == 0) {
        check.state = State::problem;
        check.cause = "nenhuma impressora instalada";
        check.advice = "Instale a impressora de cupons nas configurações de impressoras do computador.";
    } else {
        check.state = State::ok;
        check.summary = "responde \u00B7 " + std::to_string(queues) + (queues == 1 ? " impressora" : " impressoras");
    }
    return check;
}

Check queue_check(std::string_view name, const print_watch::Queue& queue, std::size_t jobs_waiting,
                  std::chrono::seconds oldest_waiting) {
    Check check{Section::impressao, "fila", std::string(name)};
    const std::string state = queue_state(queue) + " \u00B7 " + jobs_words(jobs_waiting);

    std::vector<std::string> words;
    std::string reason_advice;
    for (const auto& keyword : queue.reasons) {
        const auto reason = reason_words(keyword);
        if (!reason) continue;
        // Different keywords can share their words: "media-empty-error" and "media-needed" both
        // give "sem papel", which is said once.
        if (std::find(words.begin(), words.end(), reason->words) == words.end()) words.push_back(reason->words);
        // The first advice that is not empty wins, in the order the queue lists its reasons. It is
        // used only when judge gives no cause.
        if (reason_advice.empty()) reason_advice = reason->advice;
    }

    // A queue is in trouble when a receipt sent to it now would be told of a cause, or
    // when the job that has waited longest there would be: a printer the printing
    // system has been trying to reach, or sending a job to, all that time does not
    // answer (a receipt takes a second or two once the printer has it).
    print_watch::Observation seen{queue, std::nullopt};
    // With nothing waiting, both durations stay zero whatever `oldest_waiting` holds, and the
    // verdict rests on the queue alone.
    if (jobs_waiting > 0) {
        seen.since_sent = oldest_waiting;
        // A printing queue is taken to be sending its oldest job. This state goes to being_reached
        // only; `seen.job` stays empty.
        const auto sending = queue.state == print_watch::PrinterState::processing
                                 ? std::optional(print_watch::JobState::processing)
                                 : std::nullopt;
        // A single call has no earlier observation to measure from, so the oldest job's whole wait
        // stands for the time spent reaching the printer: a job 40 seconds old gives 40, past the
        // unanswered_limit of 15.
        if (print_watch::being_reached(queue, sending)) seen.unanswered_for = oldest_waiting;
    }
    const auto verdict = print_watch::judge(seen);
    if (verdict.cause) {
        check.state = State::problem;
        check.cause = print_watch::notice(name, *verdict.cause);
        check.advice = advice(*verdict.cause);
        check.details.push_back("Estado: " + state);
    } else {
        check.state = State::ok;
        check.summary = state;
        // An ok queue can still carry advice, taken from a reason that judge did not turn into a
        // cause.
        check.advice = reason_advice;
    }
    if (!words.empty()) {
        std::string said = "A impressora informa: " + words.front();
        for (std::size_t k = 1; k < words.size(); ++k) said += ", " + words[k];
        check.details.push_back(said);
    }
    return check;
}

Check receipts_check(const std::vector<Receipt>& receipts) {
    Check check{Section::impressao, "cupons desta sessão"};
    check.state = State::ok;
    if (receipts.empty()) {
        check.summary = "nenhum cupom enviado";
        return check;
    }
    // Receipts come oldest first, so the tail holds the latest: of 25, the first 5 are skipped and
    // the counts below speak of 20. The size is compared before subtracting, as stepping back 20
    // from the end of a shorter vector would pass its start.
    const auto first = receipts.size() > receipts_shown ? receipts.end() - receipts_shown : receipts.begin();
    std::size_t shown = 0, waiting = 0, trouble = 0;
    const Receipt* last_trouble = nullptr;
    for (auto r = first; r != receipts.end(); ++r) {
        ++shown;
        std::string line =
            clock_time(r->sent) + " \u00B7 " + r->printer + " \u00B7 " + std::string(fate_words(r->verdict.fate));
        // The notice follows any cause, even on a receipt that printed; only troubled() looks at
        // both.
        if (r->verdict.cause) line += " \u2014 " + print_watch::notice(r->printer, *r->verdict.cause);
        check.details.push_back(std::move(line));
        if (r->verdict.fate == Fate::na_fila) ++waiting;
        // The comma keeps both steps under the `if`. The last assignment wins, so the pointer ends
        // on the latest troubled receipt.
        if (troubled(r->verdict)) ++trouble, last_trouble = &*r;
    }
    std::string count = std::to_string(shown) + (shown == 1 ? " cupom" : " cupons");
    if (last_trouble) {
        check.state = State::problem;
        // The noun agrees with the receipts shown and the verb with those in trouble: "1 de 3
        // cupons teve problema". Receipts still waiting are not counted in this text.
        check.cause =
            std::to_string(trouble) + " de " + count + (trouble == 1 ? " teve problema" : " tiveram problema");
        check.advice = advice(*last_trouble->verdict.cause);
    } else {
        check.summary = waiting == 0 ? count : count + " \u00B7 " + std::to_string(waiting) + " na fila";
    }
    return check;
}

std::string test_receipt(std::string_view program, const LocalTime& made, std::string_view queue) {
    auto ascii = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            // Bytes of the form 10xxxxxx continue a UTF-8 character whose lead byte already gave a
            // "?", so "é" (C3 A9) becomes one "?" and not two.
            if ((byte & 0xC0) == 0x80) continue;  // the rest of a character already replaced
            // Control bytes become "?" too, so a line feed or an escape inside a name cannot act
            // as a printer command.
            out += byte >= 0x20 && byte < 0x7F ? c : '?';
        }
        return out;
    };
    // ESC @ resets the printer and GS V cuts the paper; the blank lines before the cut move the
    // text out past the blade. A hex escape runs on as long as hex digits follow, which "@" and
    // "V" are not, so take care when changing the character after one.
    return "\x1b@" + ascii(program) + "\nCupom de teste\n" + date_and_time(made) + "\nFila: " + ascii(queue) +
           "\n\n\n\n\x1dV\x41\x03";
}

}  // namespace qv::diagnostics
