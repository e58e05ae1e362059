/*
 * Checks how a network diagnosis turns into Portuguese text for the user. A Probe records how far
 * one attempt got; network_steps() splits it into a NetworkStep per stage, network_check() turns a
 * step into a Check with its state, cause, advice and details, and check_line() writes that as one
 * line. The NetworkWords tests build steps by hand to reach each wording directly. The
 * NetworkSteps tests start from a Probe, so they also cover where the list of steps ends and how
 * the times are derived.
 */
#include "core/network_words.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv::diagnostics;
using std::chrono::milliseconds;

constexpr char host[] = "quorvane.com.br";
// Host and port in one text, the way the lines print it. Steps with no proxy are worded as a
// direct connection.
constexpr char proxy[] = "127.0.0.1:3128";

// The status matters for the answer step. An answer with no failure but status 0 is still told as
// a problem, since no HTTP status was received.
NetworkStep step(Step at, Failure failure, const char* through, int ms, int status = 0) {
    return NetworkStep{at, failure, host, through, milliseconds{ms}, status};
}

TEST(NetworkWords, EachStepAsTheUserReadsIt) {
    // The helper does not set the certificate fields, and a good certificate shows both of them in
    // its line.
    NetworkStep tls_ok = step(Step::tls, Failure::none, "", 85);
    tls_ok.issuer = "R3";
    tls_ok.valid_until = "2026-05-01";
    const struct Case {
        // A proxy changes who is named. A refused connection is put down to the service when
        // direct, but through a proxy it reads as the proxy not responding, the same words as
        // proxy_not_answering. The certificate stays the service's in both cases. For an answer
        // without a failure the status decides: 200 and 302 are ok, 404 and 503 are problems with
        // different advice, and 407 reads the same as proxy_login.
        NetworkStep step;
        // Steps that went well show their time in milliseconds. A timeout tells it in whole
        // seconds from one second up, so 5000 and 5003 both read "5 s", while 800 reads "800 ms".
        // Other failures leave the time out of the line.
        const char* line;
        const char* advice;  // a piece of it
    } cases[] = {
        {step(Step::route, Failure::none, "", 2), "Rede · rota até quorvane.com.br: ok — direta · 2 ms", ""},
        {step(Step::route, Failure::none, proxy, 3),
         "Rede · rota até quorvane.com.br: ok — pelo proxy 127.0.0.1:3128 · 3 ms", ""},
        {step(Step::route, Failure::other, "", 3),
         "Rede · rota até quorvane.com.br: problema — não foi possível saber o caminho até quorvane.com.br",
         "configurações de proxy"},
        {step(Step::name, Failure::none, "", 12), "Rede · nome quorvane.com.br: ok — 12 ms", ""},
        {step(Step::name, Failure::not_found, "", 40),
         "Rede · nome quorvane.com.br: problema — o nome quorvane.com.br não foi encontrado", "(cabo ou Wi-Fi)"},
        {step(Step::name, Failure::not_found, "proxy.local:3128", 40),
         "Rede · nome do proxy proxy.local:3128: problema — o nome do proxy proxy.local:3128 não foi encontrado",
         "configurações de proxy"},
        {step(Step::name, Failure::no_network, "", 1),
         "Rede · nome quorvane.com.br: problema — o computador está sem rede", "cabo de rede ou o Wi-Fi"},
        {step(Step::connection, Failure::none, proxy, 4), "Rede · conexão com o proxy 127.0.0.1:3128: ok — 4 ms", ""},
        {step(Step::connection, Failure::refused, "", 30),
         "Rede · conexão com quorvane.com.br: problema — quorvane.com.br recusou a conexão", "firewall"},
        {step(Step::connection, Failure::refused, proxy, 1),
         "Rede · conexão com o proxy 127.0.0.1:3128: problema — o proxy 127.0.0.1:3128 não respondeu",
         "configurações de proxy"},
        {step(Step::connection, Failure::unreachable, "", 1),
         "Rede · conexão com quorvane.com.br: problema — não há caminho pela rede até quorvane.com.br", "Wi-Fi"},
        {step(Step::connection, Failure::timed_out, "", 5000),
         "Rede · conexão com quorvane.com.br: tempo esgotado — sem resposta de quorvane.com.br em 5 s", "lenta"},
        {step(Step::connection, Failure::timed_out, proxy, 5003),
         "Rede · conexão com o proxy 127.0.0.1:3128: tempo esgotado — o proxy 127.0.0.1:3128 não respondeu em 5 s",
         "configurações de proxy"},
        {step(Step::connection, Failure::timed_out, "", 800),
         "Rede · conexão com quorvane.com.br: tempo esgotado — sem resposta de quorvane.com.br em 800 ms", "lenta"},
        {step(Step::connection, Failure::proxy_not_answering, proxy, 2),
         "Rede · conexão com o proxy 127.0.0.1:3128: problema — o proxy 127.0.0.1:3128 não respondeu",
         "configurações de proxy"},
        {step(Step::connection, Failure::reset, "", 9),
         "Rede · conexão com quorvane.com.br: problema — a conexão com quorvane.com.br caiu no meio", "antivírus"},
        {tls_ok,
         "Rede · certificado de quorvane.com.br: ok — confiável · emitido por R3 · válido até 2026-05-01 · 85 ms", ""},
        {step(Step::tls, Failure::certificate_untrusted, proxy, 70),
         "Rede · certificado de quorvane.com.br: problema — o certificado de quorvane.com.br não é confiável",
         "no meio da conexão"},
        {step(Step::tls, Failure::certificate_dates, "", 70),
         "Rede · certificado de quorvane.com.br: problema — o certificado de quorvane.com.br está fora da validade",
         "a data e a hora do computador"},
        {step(Step::tls, Failure::certificate_name, "", 70),
         "Rede · certificado de quorvane.com.br: problema — o certificado recebido não é de quorvane.com.br",
         "no meio da conexão"},
        {step(Step::answer, Failure::none, "", 120, 200), "Rede · resposta de quorvane.com.br: ok — HTTP 200 · 120 ms",
         ""},
        {step(Step::answer, Failure::none, proxy, 120, 302),
         "Rede · resposta de quorvane.com.br: ok — HTTP 302 · 120 ms", ""},
        {step(Step::answer, Failure::none, "", 90, 503),
         "Rede · resposta de quorvane.com.br: problema — o painel respondeu com erro 503", "em alguns minutos"},
        {step(Step::answer, Failure::none, "", 90, 404),
         "Rede · resposta de quorvane.com.br: problema — o painel respondeu com erro 404", "envie ao suporte"},
        {step(Step::answer, Failure::none, proxy, 90, 407),
         "Rede · resposta de quorvane.com.br: problema — o proxy 127.0.0.1:3128 pediu usuário e senha",
         "usuário e a senha do proxy"},
        {step(Step::answer, Failure::proxy_login, proxy, 90),
         "Rede · resposta de quorvane.com.br: problema — o proxy 127.0.0.1:3128 pediu usuário e senha",
         "usuário e a senha do proxy"},
        {step(Step::answer, Failure::timed_out, "", 5000),
         "Rede · resposta de quorvane.com.br: tempo esgotado — sem resposta de quorvane.com.br em 5 s", "lenta"},
        {step(Step::answer, Failure::none, "", 90, 0),
         "Rede · resposta de quorvane.com.br: problema — o painel em quorvane.com.br não respondeu como devia",
         "envie ao suporte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Check check = network_check(c.step);
        // The times in the expected lines come from the step, not from the zero passed here.
        EXPECT_EQ(check_line(check, std::chrono::seconds{0}), c.line);
        // A row with no advice is a step that went well and must carry neither advice nor details.
        // It needs its own branch, because searching for an empty text succeeds in any string.
        if (*c.advice == '\0') {
            EXPECT_EQ(check.advice, "");
            EXPECT_TRUE(check.details.empty());
        } else {
            EXPECT_NE(check.advice.find(c.advice), std::string::npos) << check.advice;
        }
    }
}

TEST(NetworkWords, AFailuresDetailsKeepTheTimeTheCertificateAndTheSystemsWords) {
    NetworkStep s = step(Step::tls, Failure::certificate_untrusted, "", 70);
    s.issuer = "Filtro Corporativo CA";
    s.valid_until = "2030-01-01";
    s.error = "Unacceptable TLS certificate";
    // What a failure's line leaves out goes into the details: the time, the certificate fields and
    // the system's own words. Comparing whole vectors fixes their order as well as their text.
    EXPECT_EQ(network_check(s).details,
              (std::vector<std::string>{"Tempo: 70 ms", "Emitido por: Filtro Corporativo CA", "Válido até: 2030-01-01",
                                        "Erro do sistema: Unacceptable TLS certificate"}));
}

TEST(NetworkWords, EveryFailureSaysWhatToDoInAWholeSentence) {
    // network_check() must have a full text for any pairing of stage and failure, even an odd one
    // such as a certificate failure at the route step.
    for (Step at : {Step::route, Step::name, Step::connection, Step::tls, Step::answer}) {
        for (const char* through : {"", proxy}) {
            // Goes through the enum by number, so it relies on no_network being the first failure,
            // other the last, and no gaps between them. A new failure declared outside that range
            // would not be covered.
            for (int f = static_cast<int>(Failure::no_network); f <= static_cast<int>(Failure::other); ++f) {
                const Check check = network_check(step(at, static_cast<Failure>(f), through, 10));
                SCOPED_TRACE(check_line(check, std::chrono::seconds{0}));
                EXPECT_NE(check.state, State::ok);
                EXPECT_FALSE(check.cause.empty());
                // This has to be an ASSERT, since back() on an empty string below is undefined.
                ASSERT_FALSE(check.advice.empty());
                EXPECT_EQ(check.advice.back(), '.');
                // These are spellings without their accents; finding one means the advice was
                // written in bare ASCII. The spaces around " nao " and " voce " keep them from
                // matching inside longer words.
                for (const char* bare : {" nao ", "configuracoes", " voce ", "usuario"})
                    EXPECT_EQ(check.advice.find(bare), std::string::npos);
            }
        }
    }
}

// total is the time from the start until the attempt ended, not the length of its last stage. The
// end times of the stages are left unset, so a test fills in those that were reached.
Probe probe(const char* through, std::optional<Step> failed_at, Failure failure, int total) {
    Probe p;
    p.host = host;
    p.proxy = through;
    p.route_elapsed = milliseconds{2};
    p.failed_at = failed_at;
    p.failure = failure;
    p.total = milliseconds{total};
    return p;
}

// Takes a probe all the way to text, so an expected list fixes the number of steps as well as
// their words.
std::vector<std::string> lines(const Probe& p) {
    std::vector<std::string> out;
    for (const auto& s : network_steps(p)) out.push_back(check_line(network_check(s), std::chrono::seconds{0}));
    return out;
}

TEST(NetworkSteps, AProbeBecomesItsStepsUpToWhereItStopped) {
    Probe through = probe("", std::nullopt, Failure::none, 100);
    // These are moments since the start, not durations, in the order name, connection,
    // certificate, answer. The lines show the differences: 10, 25 - 10 = 15, 60 - 25 = 35 and 100
    // - 60 = 40 ms. The route is timed apart, in route_elapsed.
    through.ended = {milliseconds{10}, milliseconds{25}, milliseconds{60}, milliseconds{100}};
    through.status = 200;
    through.issuer = "Quorvane CA";
    through.valid_until = "2027-01-31";

    Probe no_name = probe("", Step::name, Failure::not_found, 12);
    // The failure is still not_found; the missing network alone changes the cause from an unknown
    // name to a computer without a network.
    Probe offline = no_name;
    offline.network_available = false;
    // Here the missing network changes nothing, because a refusal keeps its own wording.
    Probe refused_offline = probe("", Step::connection, Failure::refused, 4);
    refused_offline.network_available = false;
    refused_offline.ended[0] = milliseconds{1};
    // With a proxy, the name and connection steps are about the proxy, not the service. An end of
    // zero still counts as a finished lookup and prints as 0 ms.
    Probe proxy_down = probe(proxy, Step::connection, Failure::refused, 3);
    proxy_down.ended[0] = milliseconds{0};
    // The two empty ends are the stage that failed and the one never reached; the list stops at
    // the certificate and has no line for the answer.
    Probe untrusted = probe("", Step::tls, Failure::certificate_untrusted, 30);
    untrusted.ended = {milliseconds{1}, milliseconds{2}, std::nullopt, std::nullopt};
    // The answer took 5900 - 9 = 5891 ms and reads "5 s", so the seconds are cut and not rounded.
    // The certificate took 9 - 2 = 7 ms, and with no issuer or date known its line leaves both
    // out.
    Probe silent = probe("", Step::answer, Failure::timed_out, 5900);
    silent.ended = {milliseconds{1}, milliseconds{2}, milliseconds{9}, std::nullopt};
    // A name that needs no lookup (an address) has no end of its own.
    Probe literal = probe("", Step::connection, Failure::timed_out, 5004);
    // The route is the first stage, so stopping there leaves a single line.
    Probe no_route = probe("", Step::route, Failure::other, 0);
    // A copy of the complete run in which no stage failed. The problem in its last line comes from
    // the status alone, and the four lines before it stay the same.
    Probe bad_status = through;
    bad_status.status = 502;

    // The lines follow the order of the stages and end with the one that failed. A passed stage
    // with no end of its own, like the name in literal, is shown as ok with 0 ms.
    const struct Case {
        const char* what;
        Probe probe;
        std::vector<std::string> lines;
    } cases[] = {
        {"every step through",
         through,
         {"Rede · rota até quorvane.com.br: ok — direta · 2 ms", "Rede · nome quorvane.com.br: ok — 10 ms",
          "Rede · conexão com quorvane.com.br: ok — 15 ms",
          "Rede · certificado de quorvane.com.br: ok — confiável · emitido por Quorvane CA · válido até 2027-01-31 · "
          "35 ms",
          "Rede · resposta de quorvane.com.br: ok — HTTP 200 · 40 ms"}},
        {"the name not found",
         no_name,
         {"Rede · rota até quorvane.com.br: ok — direta · 2 ms",
          "Rede · nome quorvane.com.br: problema — o nome quorvane.com.br não foi encontrado"}},
        {"no network at all",
         offline,
         {"Rede · rota até quorvane.com.br: ok — direta · 2 ms",
          "Rede · nome quorvane.com.br: problema — o computador está sem rede"}},
        {"a refusal is something answering, network or not",
         refused_offline,
         {"Rede · rota até quorvane.com.br: ok — direta · 2 ms", "Rede · nome quorvane.com.br: ok — 1 ms",
          "Rede · conexão com quorvane.com.br: problema — quorvane.com.br recusou a conexão"}},
        {"the proxy down",
         proxy_down,
         {"Rede · rota até quorvane.com.br: ok — pelo proxy 127.0.0.1:3128 · 2 ms",
          "Rede · nome do proxy 127.0.0.1:3128: ok — 0 ms",
          "Rede · conexão com o proxy 127.0.0.1:3128: problema — o proxy 127.0.0.1:3128 não respondeu"}},
        {"a certificate nobody trusts",
         untrusted,
         {"Rede · rota até quorvane.com.br: ok — direta · 2 ms", "Rede · nome quorvane.com.br: ok — 1 ms",
          "Rede · conexão com quorvane.com.br: ok — 1 ms",
          "Rede · certificado de quorvane.com.br: problema — o certificado de quorvane.com.br não é confiável"}},
        {"an answer that never came, told by the step's limit",
         silent,
         {"Rede · rota até quorvane.com.br: ok — direta · 2 ms", "Rede · nome quorvane.com.br: ok — 1 ms",
          "Rede · conexão com quorvane.com.br: ok — 1 ms",
          "Rede · certificado de quorvane.com.br: ok — confiável · 7 ms",
          "Rede · resposta de quorvane.com.br: tempo esgotado — sem resposta de quorvane.com.br em 5 s"}},
        {"a name without a lookup",
         literal,
         {"Rede · rota até quorvane.com.br: ok — direta · 2 ms", "Rede · nome quorvane.com.br: ok — 0 ms",
          "Rede · conexão com quorvane.com.br: tempo esgotado — sem resposta de quorvane.com.br em 5 s"}},
        {"no route",
         no_route,
         {"Rede · rota até quorvane.com.br: problema — não foi possível saber o caminho até quorvane.com.br"}},
        {"an error status",
         bad_status,
         {"Rede · rota até quorvane.com.br: ok — direta · 2 ms", "Rede · nome quorvane.com.br: ok — 10 ms",
          "Rede · conexão com quorvane.com.br: ok — 15 ms",
          "Rede · certificado de quorvane.com.br: ok — confiável · emitido por Quorvane CA · válido até 2027-01-31 · "
          "35 ms",
          "Rede · resposta de quorvane.com.br: problema — o painel respondeu com erro 502"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lines(c.probe), c.lines);
    }
}

TEST(NetworkSteps, TheSystemsWordsStayWithTheStepThatFailed) {
    // No end times are set, so the three steps before the failure count as passed without a time
    // of their own.
    Probe p = probe("", Step::tls, Failure::certificate_untrusted, 30);
    p.issuer = "Filtro Corporativo CA";
    p.error = "SSL certificate problem: self-signed certificate in certificate chain";
    const auto steps = network_steps(p);
    // Route, name, connection and certificate. The ASSERT guards the indexing below, which would
    // run past the end of a shorter list.
    ASSERT_EQ(steps.size(), 4u);
    // The system's words belong to the failure; on a passed step they would point the reader to
    // the wrong stage.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(steps[k].error, "") << k;
    EXPECT_EQ(steps[3].error, p.error);
    EXPECT_EQ(steps[3].issuer, "Filtro Corporativo CA");
    // With no earlier end to subtract, the failed step gets the whole total of 30 ms.
    EXPECT_EQ(steps[3].elapsed, milliseconds{30});
}

}  // namespace
