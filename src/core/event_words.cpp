/*
 * Builds each log line by joining fixed Portuguese phrases with the caller's values. The functions
 * keep no state, so they can be called in any order. The switch helpers in the unnamed namespace
 * turn enum values into words, while address() and origin() parse an address and rebuild it from
 * chosen parts. Queue names, paths, error texts and engine details are copied in as given, so the
 * caller decides what they hold.
 */
#include "core/event_words.hpp"

#include "core/url.hpp"

namespace qv::event_words {
namespace {

constexpr std::string_view invalid_address = "(endereço inválido)";

// The reasons none and other, and a value outside the list, all leave the switch and read "outro
// erro". With no default label, a compiler that checks switches can point out a reason added
// later.
std::string_view reason_words(load_failure::Reason reason) {
    switch (reason) {
        case load_failure::Reason::offline:
            return "sem rede";
        case load_failure::Reason::not_found:
            return "nome não encontrado";
        case load_failure::Reason::no_answer:
            return "o servidor não respondeu";
        case load_failure::Reason::certificate:
            return "certificado não verificado";
        case load_failure::Reason::page_crashed:
            return "o processo da página parou";
        case load_failure::Reason::blocked:
            return "bloqueado pelas regras de conteúdo";
        case load_failure::Reason::none:
        case load_failure::Reason::other:
            break;
    }
    return "outro erro";
}

// Each phrase carries its own preposition and a final space, because refused() appends the origin
// straight after it. A new phrase has to end the same way.
std::string_view asked_for(const trust::Request& r) {
    switch (r.kind) {
        case trust::Kind::navigation:
            // Only a frame has its own wording; every other target reads as a plain navigation.
            return r.target == trust::Target::frame ? "navegação de quadro recusada para " : "navegação recusada para ";
        case trust::Kind::new_window:
            return "nova janela recusada para ";
        case trust::Kind::download:
            return "download recusado de ";
        case trust::Kind::permission:
            return r.permission == trust::Permission::notifications ? "permissão de notificações recusada a "
                                                                    : "permissão recusada a ";
        case trust::Kind::login:
            return r.proxy ? "login de proxy recusado para " : "login recusado para ";
    }
    return "pedido recusado para ";
}

std::string_view asked_by(trust::Source source) {
    switch (source) {
        case trust::Source::program:
            return "o programa";
        case trust::Source::service_page:
            return "a página do serviço";
        case trust::Source::foreign_page:
            return "uma página de fora do serviço";
        case trust::Source::foreign:
            return "um quadro de outro site";
        case trust::Source::unknown:
            break;
    }
    return "não se sabe";
}

// The words are masculine because they describe the "trabalho" that job_words() names earlier in
// the line.
std::string_view fate_words(print_watch::Fate fate) {
    switch (fate) {
        case print_watch::Fate::impresso:
            return "impresso";
        case print_watch::Fate::na_fila:
            return "na fila";
        case print_watch::Fate::parada:
            return "parado";
        case print_watch::Fate::cancelada:
            return "cancelado";
    }
    return "";
}

// Presence decides, not the number: job 0 gives "trabalho 0", and only an empty optional gives the
// other wording.
std::string job_words(std::optional<int> job) {
    return job ? "trabalho " + std::to_string(*job) : std::string("sem número de trabalho");
}

}  // namespace

// Names the parts to keep instead of cutting out the unwanted ones. An address ending in
// host:8443/a?b=1#c comes out ending in host:8443/a.
std::string address(std::string_view text) {
    const auto url = Url::parse(text);
    if (!url) return std::string(invalid_address);
    // Has to come before the join below, which would otherwise show the body of a "data:" address
    // as its path.
    if (!url->has_host()) return url->protocol();
    return url->protocol() + "//" + url->host() + url->pathname();
}

std::string origin(std::string_view text) {
    const auto url = Url::parse(text);
    if (!url) return std::string(invalid_address);
    if (!url->has_host()) return url->protocol();
    return url->protocol() + "//" + url->host();
}

std::string started(std::string_view product, std::string_view version) {
    return std::string(product) + " " + std::string(version) + " iniciado";
}

std::string ended(std::string_view product, std::string_view version, int status) {
    return std::string(product) + " " + std::string(version) + " encerrado (código " + std::to_string(status) + ")";
}

// The wanted address is reduced by address(), but the detail goes in unchanged. An empty detail
// adds no parentheses.
std::string load_failed(load_failure::Reason reason, std::string_view wanted, std::string_view detail) {
    std::string out = "não carregou " + address(wanted) + ": " + std::string(reason_words(reason));
    if (!detail.empty()) out += " (" + std::string(detail) + ")";
    return out;
}

// Only describes what the caller has decided: `again` picks the ending of the sentence, and
// nothing is reloaded here.
std::string process_ended(ProcessEnd why, bool again) {
    std::string out = why == ProcessEnd::memory ? "o processo da página passou do limite de memória"
                                                : "o processo da página parou (falha)";
    out += again ? "; de novo em pouco tempo, a página de falha fica no lugar" : "; recarregando";
    return out;
}

// Uses origin() and not address(), so the path of a refused address stays out of the log as well.
// A request of unknown source ends in "(quem pediu: não se sabe)".
std::string refused(const trust::Request& request) {
    return std::string(asked_for(request)) + origin(request.address.href()) +
           " (quem pediu: " + std::string(asked_by(request.source)) + ")";
}

// An error that is present but empty still counts as a failure and gives "erro: " with nothing
// after it.
std::string command_answered(std::string_view command, const std::optional<std::string>& error) {
    std::string out(command);
    return error ? out + ": erro: " + *error : out + ": ok";
}

// An empty optional stands for a name the program does not know; the name itself is not passed in,
// so it cannot reach the log by this way.
std::string call_refused(std::optional<std::string_view> known_command, std::string_view why) {
    return "chamada recusada: " +
           (known_command ? std::string(*known_command) : std::string("um comando desconhecido")) + " — " +
           std::string(why);
}

std::string receipt_sent(std::string_view queue, std::optional<int> job, std::uint64_t bytes) {
    return "enviado à fila " + std::string(queue) + " (" + job_words(job) + ", " + std::to_string(bytes) + " bytes)";
}

std::string receipt_not_sent(std::string_view queue, std::string_view error) {
    return "não enviado à fila " + std::string(queue) + ": " + std::string(error);
}

// Fate, cause and settled are independent, so a cause can follow an unknown fate. Job 12 on queue
// Caixa with neither, but settled, gives "trabalho 12 na fila Caixa: destino desconhecido;
// acompanhamento encerrado".
std::string receipt_fate(std::string_view queue, std::optional<int> job, std::optional<print_watch::Fate> fate,
                         std::optional<print_watch::Cause> cause, bool settled) {
    std::string out = job_words(job) + " na fila " + std::string(queue) + ": ";
    out += fate ? fate_words(*fate) : std::string_view("destino desconhecido");
    if (cause) out += " — " + print_watch::notice(queue, *cause);
    if (settled) out += "; acompanhamento encerrado";
    return out;
}

std::string download_saved(std::string_view path) { return "salvo em " + std::string(path); }

std::string download_failed(std::string_view error) { return "não salvo: " + std::string(error); }

std::string installer_started(std::string_view url) { return "baixando " + address(url); }

// A false `signature_checked` means there was nothing to check; no wording here stands for a check
// that failed.
std::string installer_saved(std::string_view url, std::uint64_t bytes, bool signature_checked) {
    return "baixado de " + address(url) + ": " + std::to_string(bytes) + " bytes, " +
           (signature_checked ? "assinatura conferida" : "sem assinatura a conferir");
}

std::string installer_failed(std::string_view url, std::string_view error) {
    return "não baixado de " + address(url) + ": " + std::string(error);
}

}  // namespace qv::event_words
