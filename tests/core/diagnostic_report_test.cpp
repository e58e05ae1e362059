#include "core/diagnostic_report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/text.hpp"

namespace {

using namespace qv::diagnostics;
using std::chrono::seconds;

const LocalTime made{2026, 3, 5, 14, 3, 12, 0, -180};

bool valid_utf8(const std::string& s) { return qv::text::utf8_lossy(s) == s; }

std::size_t count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(DiagnosticReport, EachCheckIsOneLineWithItsResult) {
    const struct Case {
        const char* what;
        Check check;
        seconds running;
        const char* expected;
    } cases[] = {
        {"ok with what was found",
         {Section::rede, "conexão com", "quorvane.com.br", State::ok, "41 ms"},
         seconds{3},
         "Rede · conexão com quorvane.com.br: ok — 41 ms"},
        {"ok alone", {Section::dados, "pasta de dados", "", State::ok}, seconds{3}, "Dados · pasta de dados: ok"},
        {"a problem",
         {Section::rede, "conexão com", "quorvane.com.br", State::problem, "", "quorvane.com.br recusou a conexão",
          "Tente de novo."},
         seconds{3},
         "Rede · conexão com quorvane.com.br: problema — quorvane.com.br recusou a conexão"},
        {"timed out",
         {Section::rede, "resposta de", "quorvane.com.br", State::timed_out, "", "sem resposta em 5 s"},
         seconds{5},
         "Rede · resposta de quorvane.com.br: tempo esgotado — sem resposta em 5 s"},
        {"still pending",
         {Section::impressao, "sistema de impressão", "", State::pending},
         seconds{10},
         "Impressão · sistema de impressão: não terminou em 10 s"},
        {"pending from the start",
         {Section::atualizacao, "instalador", "", State::pending},
         seconds{0},
         "Atualização · instalador: não terminou"},
        {"a field with line breaks",
         {Section::impressao, "fila", "Caixa\n2", State::problem, "", "parou\r\nde vez"},
         seconds{1},
         "Impressão · fila Caixa 2: problema — parou  de vez"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check_line(c.check, c.running), c.expected);
    }
}

TEST(DiagnosticReport, SectionsComeInTheirOrderWithTheirChecksAdviceAndDetails) {
    Report report{"Quorvane Administrador", made, seconds{4}};
    report.checks = {
        {Section::rede,
         "conexão com",
         "quorvane.com.br",
         State::problem,
         "",
         "quorvane.com.br recusou a conexão",
         "Tente de novo em alguns minutos.",
         {"Erro do sistema: Connection refused"}},
        {Section::programa, "versão", "", State::ok, "0.1.7"},
        {Section::rede, "resposta de", "quorvane.com.br", State::pending},
        {Section::programa, "sessão gráfica", "", State::ok, "Wayland"},
        {Section::registro, "registro", "", State::ok, "2 eventos"},
    };
    report.log = {"2026-03-05T14:00:00.000-03:00 programa iniciado",
                  "2026-03-05T14:01:00.000-03:00 impressao cupom enviado"};
    EXPECT_EQ(render(report, Secrets{}),
              "Diagnóstico — Quorvane Administrador\n"
              "Feito em 2026-03-05 14:03:12 -03:00\n"
              "\n== Programa ==\n"
              "Programa · versão: ok — 0.1.7\n"
              "Programa · sessão gráfica: ok — Wayland\n"
              "\n== Rede ==\n"
              "Rede · conexão com quorvane.com.br: problema — quorvane.com.br recusou a conexão\n"
              "    O que fazer: Tente de novo em alguns minutos.\n"
              "    Erro do sistema: Connection refused\n"
              "Rede · resposta de quorvane.com.br: não terminou em 4 s\n"
              "\n== Impressão ==\n(nada verificado)\n"
              "\n== Atualização ==\n(nada verificado)\n"
              "\n== Dados ==\n(nada verificado)\n"
              "\n== Registro ==\n"
              "Registro · registro: ok — 2 eventos\n"
              "2026-03-05T14:00:00.000-03:00 programa iniciado\n"
              "2026-03-05T14:01:00.000-03:00 impressao cupom enviado\n");
    EXPECT_NE(render(Report{"X", made}, Secrets{}).find("== Registro ==\n(nenhum evento registrado)\n"),
              std::string::npos);
}

TEST(DiagnosticReport, NoFieldCarriesASecretIntoTheText) {
    const Secrets secrets{"/home/ana", "QVADM-2f8c71d9", {"Zk9-valor-do-cookie"}};
    const char* const canaries[] = {"/home/ana",           "QVADM-2f8c71d9", "2f8c71d9",
                                    "Zk9-valor-do-cookie", "segredo-q",      "s3nh4"};
    const std::string planted =
        "/home/ana/x QVADM-2f8c71d9 Zk9-valor-do-cookie https://u:s3nh4@h.com/?k=segredo-q Cookie: s=segredo-q";
    for (int field = 0; field < 8; ++field) {
        SCOPED_TRACE(field);
        Check check{Section::dados, "pasta", "", State::problem, "x", "y", "z", {"w"}};
        Report report{"Quorvane Administrador", made};
        switch (field) {
            case 0:
                check.name = planted;
                break;
            case 1:
                check.subject = planted;
                break;
            case 2:
                check.state = State::ok;
                check.summary = planted;
                break;
            case 3:
                check.cause = planted;
                break;
            case 4:
                check.advice = planted;
                break;
            case 5:
                check.details = {"a", planted};
                break;
            case 6:
                report.log = {planted};
                break;
            case 7:
                report.program = planted;
                break;
        }
        report.checks = {check};
        const std::string text = render(report, secrets);
        for (const char* canary : canaries) EXPECT_EQ(text.find(canary), std::string::npos) << canary << "\n" << text;
        EXPECT_NE(text.find("QVADM\u2026"), std::string::npos) << text;
    }
}

// A line of `bytes` bytes made of two-byte characters, so that a cut in the wrong place
// would split one.
std::string accented(std::size_t bytes, char tag) {
    std::string line(1, tag);
    while (line.size() + 2 <= bytes) line += "ã";
    return line;
}

TEST(DiagnosticReport, AtTheLimitTheOldestEventsGoFirstAndTheTextSaysSo) {
    Report report{"Quorvane Administrador", made};
    report.checks = {{Section::impressao, "fila", "Caixa", State::ok, "pronta", "", "", {"Avisos: pouca tinta"}}};
    for (int k = 0; k < 50; ++k) report.log.push_back("evento " + std::to_string(k) + " " + accented(2000, 'e'));
    const std::string text = render(report, Secrets{});
    EXPECT_LE(text.size(), report_limit);
    EXPECT_GT(text.size(), report_limit - 2100);  // no more left out than needed
    EXPECT_TRUE(valid_utf8(text));
    EXPECT_NE(text.find("eventos mais antigos do registro ficaram de fora"), std::string::npos);
    EXPECT_EQ(text.find("evento 0 "), std::string::npos);
    EXPECT_NE(text.find("evento 49 "), std::string::npos);
    EXPECT_NE(text.find("    Avisos: pouca tinta\n"), std::string::npos);
    // The events that stay are the newest, in their order.
    EXPECT_LT(text.find("evento 48 "), text.find("evento 49 "));
}

TEST(DiagnosticReport, TextOfExactlyTheLimitIsLeftWhole) {
    Report report{"Quorvane Administrador", made};
    const std::string first = "primeiro " + std::string(300, 'p');
    report.log = {first};
    // Events that fill what is left of the limit exactly, each line with its newline.
    std::size_t left = report_limit - render(report, Secrets{}).size();
    while (left > line_limit + 1) {
        report.log.push_back(std::string(line_limit, 'x'));
        left -= line_limit + 1;
    }
    report.log.push_back(std::string(left - 1, 'y'));
    const std::string whole = render(report, Secrets{});
    EXPECT_EQ(whole.size(), report_limit);
    EXPECT_NE(whole.find(first), std::string::npos);

    report.log.back() += "y";
    const std::string over = render(report, Secrets{});
    EXPECT_LE(over.size(), report_limit);
    EXPECT_EQ(over.find(first), std::string::npos);
    EXPECT_NE(over.find("\n(1 evento mais antigo do registro ficou de fora"), std::string::npos);
}

TEST(DiagnosticReport, WithoutEventsToDropDetailsGoFromTheLastCheckBack) {
    Report report{"Quorvane Administrador", made};
    Check first{Section::rede, "conexão com", "a.com", State::problem, "", "caiu", "Confira o cabo.", {}};
    Check last{Section::dados, "pasta de dados", "", State::problem, "", "cheia", "Libere espaço.", {}};
    for (int k = 0; k < 20; ++k) first.details.push_back("primeiro " + std::to_string(k) + " " + accented(1500, 'p'));
    for (int k = 0; k < 40; ++k) last.details.push_back("último " + std::to_string(k) + " " + accented(1500, 'u'));
    report.checks = {first, last};
    report.log = {"um evento"};
    const std::string text = render(report, Secrets{});
    EXPECT_LE(text.size(), report_limit);
    EXPECT_TRUE(valid_utf8(text));
    EXPECT_EQ(text.find("um evento"), std::string::npos);
    EXPECT_EQ(count(text, "    primeiro "), 20u);
    EXPECT_LT(count(text, "    último "), 40u);
    EXPECT_NE(text.find("    último 0 "), std::string::npos);
    EXPECT_NE(text.find("linhas de detalhes ficaram de fora"), std::string::npos);
    EXPECT_NE(text.find("1 evento mais antigo do registro ficou de fora"), std::string::npos);
    EXPECT_NE(text.find("    O que fazer: Libere espaço.\n"), std::string::npos);
}

TEST(DiagnosticReport, ALongLineIsCutBetweenCharactersAndTheRestStays) {
    Report report{"Quorvane Administrador", made};
    report.checks = {{Section::programa, "versão", "", State::ok, accented(100000, 'v')},
                     {Section::rede, "rota até", "quorvane.com.br", State::ok, "direta"}};
    for (std::size_t shift = 0; shift < 3; ++shift) {
        report.checks[0].name = std::string(shift, 'n');
        const std::string text = render(report, Secrets{});
        EXPECT_TRUE(valid_utf8(text));
        const auto start = text.find("Programa · ");
        const auto end = text.find('\n', start);
        EXPECT_LE(end - start, line_limit);
        EXPECT_GT(end - start, line_limit - 8);
        EXPECT_EQ(text.substr(end - 20, 20), " [\u2026 linha cortada]");
        EXPECT_NE(text.find("Rede · rota até quorvane.com.br: ok — direta\n"), std::string::npos);
    }
}

TEST(DiagnosticReport, WhatCannotBeLeftOutIsCutAtALineEndAndSaysSo) {
    Report report{"Quorvane Administrador", made};
    for (int k = 0; k < 40; ++k)
        report.checks.push_back({Section::impressao, "fila", "F" + std::to_string(k), State::ok, accented(3000, 's')});
    const std::string text = render(report, Secrets{});
    EXPECT_LE(text.size(), report_limit);
    EXPECT_GT(text.size(), report_limit - 3100);
    EXPECT_TRUE(valid_utf8(text));
    EXPECT_TRUE(text.ends_with("ã\n[o restante ficou de fora: o diagnóstico passaria de 64 KiB]\n"));
    EXPECT_NE(text.find("fila F0:"), std::string::npos);
    EXPECT_EQ(text.find("fila F39:"), std::string::npos);
}

}  // namespace
