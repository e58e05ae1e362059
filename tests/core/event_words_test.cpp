#include "core/event_words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace qv;
using namespace qv::event_words;

TEST(EventWords, AnAddressKeepsSchemeHostAndPathOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://quorvane.com.br/app/administrador/?token=CANARIO#frag", "https://quorvane.com.br/app/administrador/"},
        {"https://ana:senha@quorvane.com.br:8443/x?y", "https://quorvane.com.br:8443/x"},
        {"HTTP://Quorvane.COM.br:80/a#b", "http://quorvane.com.br/a"},
        {"http://[::1]:8080/p", "http://[::1]:8080/p"},
        {"file:///home/ana/relatorio.pdf?x", "file:///home/ana/relatorio.pdf"},
        // Without a host the whole text may be what the page made.
        {"data:text/html,<p>CANARIO", "data:"},
        {"blob:https://quorvane.com.br/6f1c-CANARIO", "blob:"},
        {"javascript:alert('CANARIO')", "javascript:"},
        {"mailto:ana@example.com?subject=CANARIO", "mailto:"},
        {"nada de endereço", "(endereço inválido)"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(address(text), expected) << text;
}

TEST(EventWords, AnOriginIsSchemeHostAndPort) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://pagamentos.example/tomada?CANARIO", "https://pagamentos.example"},
        {"https://ana:senha@quorvane.com.br:8443/x", "https://quorvane.com.br:8443"},
        {"quorvane-app://localhost/falha.html?endereco=CANARIO", "quorvane-app://localhost"},
        {"data:text/html,CANARIO", "data:"},
        {"", "(endereço inválido)"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(origin(text), expected) << text;
}

TEST(EventWords, AFailedLoadNamesTheAddressWithoutItsQueryAndTheReason) {
    const std::tuple<load_failure::Reason, const char*, const char*> loads[] = {
        {load_failure::Reason::not_found, "Error resolving “nao-existe.test”",
         "não carregou https://nao-existe.test/x: nome não encontrado (Error resolving “nao-existe.test”)"},
        {load_failure::Reason::offline, "", "não carregou https://nao-existe.test/x: sem rede"},
        {load_failure::Reason::certificate, "vencido",
         "não carregou https://nao-existe.test/x: certificado não verificado (vencido)"},
        {load_failure::Reason::other, "", "não carregou https://nao-existe.test/x: outro erro"},
    };
    for (const auto& [reason, detail, expected] : loads)
        EXPECT_EQ(load_failed(reason, "https://ana:senha@nao-existe.test/x?c=CANARIO#f", detail), expected);
}

trust::Request request(trust::Kind kind, const char* address, trust::Source source,
                       trust::Target target = trust::Target::top) {
    trust::Request r;
    r.kind = kind;
    r.address = *Url::parse(address);
    r.source = source;
    r.target = target;
    return r;
}

TEST(EventWords, ARefusalNamesTheKindTheOriginAndWhoAsked) {
    using trust::Kind;
    using trust::Source;
    trust::Request notifications = request(Kind::permission, "https://pagamentos.example/p?x", Source::foreign);
    notifications.permission = trust::Permission::notifications;
    trust::Request proxy = request(Kind::login, "http://127.0.0.1:3128/", Source::unknown);
    proxy.proxy = true;
    const std::pair<trust::Request, const char*> cases[] = {
        {request(Kind::navigation, "https://pagamentos.example/tomada?CANARIO", Source::foreign),
         "navegação recusada para https://pagamentos.example (quem pediu: um quadro de outro site)"},
        {request(Kind::navigation, "https://pagamentos.example/q", Source::foreign_page, trust::Target::frame),
         "navegação de quadro recusada para https://pagamentos.example (quem pediu: uma página de fora do serviço)"},
        {request(Kind::navigation, "quorvane-app://localhost/index.html", Source::service_page),
         "navegação recusada para quorvane-app://localhost (quem pediu: a página do serviço)"},
        {request(Kind::new_window, "data:text/html,CANARIO", Source::unknown),
         "nova janela recusada para data: (quem pediu: não se sabe)"},
        {request(Kind::download, "https://pagamentos.example/arquivo.csv", Source::foreign),
         "download recusado de https://pagamentos.example (quem pediu: um quadro de outro site)"},
        {request(Kind::permission, "https://quorvane.com.br/app/", Source::service_page),
         "permissão recusada a https://quorvane.com.br (quem pediu: a página do serviço)"},
        {notifications,
         "permissão de notificações recusada a https://pagamentos.example (quem pediu: um quadro de "
         "outro site)"},
        {proxy, "login de proxy recusado para http://127.0.0.1:3128 (quem pediu: não se sabe)"},
        {request(Kind::navigation, "https://x.example/", Source::program),
         "navegação recusada para https://x.example (quem pediu: o programa)"},
    };
    for (const auto& [asked, expected] : cases) EXPECT_EQ(refused(asked), expected);
}

TEST(EventWords, CommandsAreNamedWithTheirAnswerButNothingAPageSent) {
    EXPECT_EQ(command_answered("versao_do_app", std::nullopt), "versao_do_app: ok");
    EXPECT_EQ(command_answered("imprimir_termica", std::string("a impressora recusou: lp: sem fila")),
              "imprimir_termica: erro: a impressora recusou: lp: sem fila");
    EXPECT_EQ(call_refused(std::string_view("abrir_fila"), "não permitido nesta página"),
              "chamada recusada: abrir_fila — não permitido nesta página");
    EXPECT_EQ(call_refused(std::nullopt, "chamada malformada"),
              "chamada recusada: um comando desconhecido — chamada malformada");
}

TEST(EventWords, AReceiptIsItsQueueJobAndFate) {
    using print_watch::Cause;
    using print_watch::Fate;
    EXPECT_EQ(receipt_sent("Caixa_TM-T20", 12, 345), "enviado à fila Caixa_TM-T20 (trabalho 12, 345 bytes)");
    EXPECT_EQ(receipt_sent("Caixa", std::nullopt, 5), "enviado à fila Caixa (sem número de trabalho, 5 bytes)");
    EXPECT_EQ(receipt_not_sent("Nenhuma", "a impressora recusou: lp: x"),
              "não enviado à fila Nenhuma: a impressora recusou: lp: x");
    const std::tuple<std::optional<int>, std::optional<Fate>, std::optional<Cause>, bool, std::string> fates[] = {
        {12, Fate::impresso, std::nullopt, true, "trabalho 12 na fila Caixa: impresso; acompanhamento encerrado"},
        {12, Fate::parada, Cause::paused, false,
         "trabalho 12 na fila Caixa: parado — " + print_watch::notice("Caixa", Cause::paused)},
        {13, Fate::cancelada, Cause::cancelled, true,
         "trabalho 13 na fila Caixa: cancelado — " + print_watch::notice("Caixa", Cause::cancelled) +
             "; acompanhamento encerrado"},
        {std::nullopt, Fate::na_fila, std::nullopt, true,
         "sem número de trabalho na fila Caixa: na fila; acompanhamento encerrado"},
        {14, std::nullopt, std::nullopt, true,
         "trabalho 14 na fila Caixa: destino desconhecido; acompanhamento encerrado"},
    };
    for (const auto& [job, fate, cause, settled, expected] : fates)
        EXPECT_EQ(receipt_fate("Caixa", job, fate, cause, settled), expected);
}

TEST(EventWords, AnInstallerIsNamedByItsAddressWithoutTheQuery) {
    const char* url = "https://quorvane.com.br/baixar/qv-0.1.8.deb?assinatura=CANARIO#x";
    EXPECT_EQ(installer_started(url), "baixando https://quorvane.com.br/baixar/qv-0.1.8.deb");
    EXPECT_EQ(installer_saved(url, 123456, true),
              "baixado de https://quorvane.com.br/baixar/qv-0.1.8.deb: 123456 bytes, assinatura conferida");
    EXPECT_EQ(installer_saved(url, 7, false),
              "baixado de https://quorvane.com.br/baixar/qv-0.1.8.deb: 7 bytes, sem assinatura a conferir");
    EXPECT_EQ(installer_failed(url, "assinatura do instalador invalida"),
              "não baixado de https://quorvane.com.br/baixar/qv-0.1.8.deb: assinatura do instalador invalida");
}

}  // namespace
