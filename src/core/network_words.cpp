/*
 * Turns one timed try at the panel into checks the user can read. network_steps cuts a Probe's
 * single timeline into consecutive steps, each with its own duration, and pins the failure on the
 * step where the try stopped. network_check takes one such step, decides whether it went well and
 * fills a Check with either a short summary or a cause, advice and details. failure_words supplies
 * the sentences, which change with the step and with whether a proxy was being contacted. No state
 * is kept between calls.
 */
#include "core/network_words.hpp"

#include <algorithm>

namespace qv::diagnostics {
namespace {

constexpr std::string_view dot = " \u00B7 ";

constexpr std::string_view check_cable = "Confira o cabo de rede ou o Wi-Fi do computador.";
constexpr std::string_view check_proxy =
    "Confira as configurações de proxy do computador; se não souber quais são, fale com quem cuida da rede.";
constexpr std::string_view intercepted =
    "Algo na rede (um antivírus ou um filtro da empresa) pode estar no meio da conexão: fale com quem cuida da "
    "rede e não use o painel nessa rede até resolver.";
constexpr std::string_view try_again = "Tente de novo; se continuar, salve este diagnóstico e envie ao suporte.";

std::string milliseconds(std::chrono::milliseconds elapsed) { return std::to_string(elapsed.count()) + " ms"; }

// A time limit as it was set: whole seconds, or milliseconds below one second.
std::string limit_words(std::chrono::milliseconds elapsed) {
    if (elapsed.count() < 1000) return milliseconds(elapsed);
    // Rounds to the nearest second: 5000 ms gives "5 s", 1499 gives "1 s" and 1500 gives "2 s".
    return std::to_string((elapsed.count() + 500) / 1000) + " s";
}

// Redirects count as good; 0, the value a step starts with, does not.
bool good_status(int status) { return status >= 200 && status <= 399; }

// The advice is a view, so it must point at text that outlives the call, as the literals and
// constants here do; the cause is owned because it is assembled from host, proxy and time.
struct Words {
    std::string cause;
    std::string_view advice;
};

// Expects a step network_check has already found failed. With Failure::none the switch falls
// through to the status tests at the end, because a bad status is then the only thing wrong.
Words failure_words(const NetworkStep& s, bool to_proxy) {
    const std::string& host = s.host;
    const std::string proxy = "o proxy " + s.proxy;
    // What the computer was trying to reach at this step.
    const std::string& target = to_proxy ? s.proxy : host;
    switch (s.failure) {
        case Failure::none:
            break;
        case Failure::no_network:
            return {"o computador está sem rede", check_cable};
        case Failure::not_found:
            if (to_proxy) return {"o nome do proxy " + s.proxy + " não foi encontrado", check_proxy};
            return {"o nome " + host + " não foi encontrado",
                    "Confira se o computador está na internet (cabo ou Wi-Fi); se estiver, confira o endereço do "
                    "painel e o DNS da rede."};
        case Failure::refused:
            if (to_proxy) return {proxy + " não respondeu", check_proxy};
            return {host + " recusou a conexão",
                    "Tente de novo em alguns minutos; se continuar, um firewall pode estar bloqueando: fale com quem "
                    "cuida da rede."};
        case Failure::unreachable:
            if (to_proxy) return {proxy + " não respondeu", check_proxy};
            return {"não há caminho pela rede até " + host,
                    "Confira o cabo de rede ou o Wi-Fi; se outros sites abrem, um firewall pode estar bloqueando: "
                    "fale com quem cuida da rede."};
        case Failure::timed_out:
            // network_steps puts the step limit in elapsed for a timeout, so the sentence names
            // the time allowed, such as "5 s", not a measured one.
            if (to_proxy) return {proxy + " não respondeu em " + limit_words(s.elapsed), check_proxy};
            return {"sem resposta de " + target + " em " + limit_words(s.elapsed),
                    "Confira o cabo de rede ou o Wi-Fi e tente de novo; a rede pode estar lenta ou bloqueando o "
                    "acesso."};
        case Failure::reset:
            return {
                "a conexão com " + target + " caiu no meio",
                "Tente de novo; se continuar, um antivírus ou firewall pode estar interferindo: fale com quem cuida "
                "da rede."};
        case Failure::proxy_not_answering:
            return {proxy + " não respondeu", check_proxy};
        case Failure::proxy_login:
            return {proxy + " pediu usuário e senha",
                    "Entre com o usuário e a senha do proxy quando o programa pedir; se não os tiver, fale com quem "
                    "cuida da rede."};
        case Failure::certificate_untrusted:
            return {"o certificado de " + host + " não é confiável", intercepted};
        case Failure::certificate_dates:
            return {"o certificado de " + host + " está fora da validade",
                    "Confira a data e a hora do computador; se estiverem certas, fale com o suporte."};
        case Failure::certificate_name:
            return {"o certificado recebido não é de " + host, intercepted};
        // Only the step is known here, so it picks the sentence; the system's own error text is
        // added to the details by network_check.
        case Failure::other:
            switch (s.step) {
                case Step::route:
                    return {"não foi possível saber o caminho até " + host, check_proxy};
                case Step::name:
                    return {"não foi possível encontrar o nome " + target, try_again};
                case Step::connection:
                    return {"não foi possível conectar a " + target, try_again};
                case Step::tls:
                    return {"não foi possível fazer a conexão segura com " + host, try_again};
                case Step::answer:
                    break;
            }
            return {"o painel em " + host + " não respondeu como devia", try_again};
    }
    // The panel answered, but not well.
    if (s.status == 407 && !s.proxy.empty()) {
        return {proxy + " pediu usuário e senha",
                "Entre com o usuário e a senha do proxy quando o programa pedir; se não os tiver, fale com quem cuida "
                "da rede."};
    }
    if (s.status == 0) return {"o painel em " + host + " não respondeu como devia", try_again};
    // A 503 puts the trouble on the panel and advises waiting; a 404 gets the general advice.
    return {"o painel respondeu com erro " + std::to_string(s.status),
            s.status >= 500 ? "O painel está com problemas no momento: tente de novo em alguns minutos; se continuar, "
                              "fale com o suporte."
                            : try_again};
}

}  // namespace

Check network_check(const NetworkStep& s) {
    // Behind a proxy the computer looks up and connects to the proxy itself, while the certificate
    // and the answer still belong to the panel, so those steps keep the host as their subject.
    const bool to_proxy = !s.proxy.empty() && (s.step == Step::name || s.step == Step::connection);
    Check check{Section::rede};
    switch (s.step) {
        case Step::route:
            check.name = "rota até";
            break;
        case Step::name:
            check.name = to_proxy ? "nome do proxy" : "nome";
            break;
        case Step::connection:
            check.name = to_proxy ? "conexão com o proxy" : "conexão com";
            break;
        case Step::tls:
            check.name = "certificado de";
            break;
        case Step::answer:
            check.name = "resposta de";
            break;
    }
    check.subject = to_proxy ? s.proxy : s.host;

    // An answer can fail with Failure::none, for example on a 404. The status is tested for that
    // step alone, since network_steps leaves it at 0 on the others.
    const bool failed = s.failure != Failure::none || (s.step == Step::answer && !good_status(s.status));
    if (!failed) {
        check.state = State::ok;
        if (s.step == Step::route) {
            check.summary = s.proxy.empty() ? "direta" : "pelo proxy " + s.proxy;
        } else if (s.step == Step::tls) {
            check.summary = "confiável";
            if (!s.issuer.empty()) check.summary += std::string(dot) + "emitido por " + s.issuer;
            if (!s.valid_until.empty()) check.summary += std::string(dot) + "válido até " + s.valid_until;
        } else if (s.step == Step::answer) {
            check.summary = "HTTP " + std::to_string(s.status);
        }
        // The name and connection steps have no words of their own, so they show just the time,
        // "41 ms"; a direct route reads "direta · 3 ms".
        check.summary += (check.summary.empty() ? "" : std::string(dot)) + milliseconds(s.elapsed);
        return check;
    }

    Words words = failure_words(s, to_proxy);
    check.state = s.failure == Failure::timed_out ? State::timed_out : State::problem;
    check.cause = std::move(words.cause);
    check.advice = std::string(words.advice);
    // A timeout already states its time in the cause, so it is not repeated here.
    if (s.failure != Failure::timed_out) check.details.push_back("Tempo: " + milliseconds(s.elapsed));
    if (s.step == Step::tls && !s.issuer.empty()) check.details.push_back("Emitido por: " + s.issuer);
    if (s.step == Step::tls && !s.valid_until.empty()) check.details.push_back("Válido até: " + s.valid_until);
    if (!s.error.empty()) check.details.push_back("Erro do sistema: " + s.error);
    return check;
}

// The probe's end times all count from the request's start, so each duration is the difference
// from the previous end: ends at 20, 61, 140 and 200 ms become steps of 20, 41, 79 and 60 ms. The
// route is timed apart and is not part of that line.
std::vector<NetworkStep> network_steps(const Probe& p) {
    auto made = [&p](Step at, std::chrono::milliseconds elapsed) {
        // Filled by position, so this depends on the order of NetworkStep's first five fields.
        NetworkStep s{at, Failure::none, p.host, p.proxy, elapsed};
        if (at == Step::tls) {
            s.issuer = p.issuer;
            s.valid_until = p.valid_until;
        }
        if (at == Step::answer) s.status = p.status;
        return s;
    };
    auto failed = [&p](NetworkStep s) {
        s.failure = p.failure;
        s.error = p.error;
        if (p.failure == Failure::timed_out) s.elapsed = p.step_limit;
        // Without any network the name or the connection cannot fail otherwise; a refusal
        // came from something that answered, so it is told as it is.
        const bool first_steps = s.step == Step::name || s.step == Step::connection;
        // A timeout without network becomes no_network too, so network_check reports it as a
        // problem, not as timed out. A proxy asking for a login did answer, so it keeps its own
        // failure.
        if (!p.network_available && first_steps && p.failure != Failure::refused && p.failure != Failure::proxy_login &&
            p.failure != Failure::none)
            s.failure = Failure::no_network;
        return s;
    };

    std::vector<NetworkStep> steps;
    // Without a route no request timeline applies, so the route is the only step returned.
    if (p.failed_at == Step::route) {
        steps.push_back(failed(made(Step::route, p.route_elapsed)));
        return steps;
    }
    steps.push_back(made(Step::route, p.route_elapsed));
    // Must keep the order of Probe::ended, because k indexes both; the answer is therefore k == 3.
    constexpr std::array<Step, 4> order = {Step::name, Step::connection, Step::tls, Step::answer};
    std::chrono::milliseconds before{0};
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Step at = order[k];
        // A failure with no step named is put on the answer, the last one. A bad HTTP status alone
        // does not stop the loop: the step is added as made and network_check judges the status.
        const bool stopped_here = p.failed_at == at || (!p.failed_at && p.failure != Failure::none && k == 3);
        if (stopped_here) {
            // The max keeps the duration from going negative when the total is smaller than the
            // last recorded end: total 0 after an end at 61 gives 0 ms.
            const auto end = std::max(p.total, before);
            steps.push_back(failed(made(at, end - before)));
            return steps;
        }
        // A step the library skipped (a name that needs no lookup) ends where the one before did.
        const auto end = std::max(p.ended[k].value_or(before), before);
        // With no end for the name and a connection ended at 41, the name takes 0 ms and the
        // connection 41. An end earlier than the previous one also counts as 0.
        steps.push_back(made(at, end - before));
        before = end;
    }
    return steps;
}

}  // namespace qv::diagnostics
