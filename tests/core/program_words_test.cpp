#include "core/program_words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qv::diagnostics;

std::vector<std::string> lines(const ProgramFacts& facts) {
    std::vector<std::string> out;
    for (const auto& check : program_checks(facts)) out.push_back(check_line(check, std::chrono::seconds{0}));
    return out;
}

TEST(ProgramWords, TheBuildAndWhatItRunsOnWithTheTokenCut) {
    ProgramFacts facts{"0.1.7", "quorvane.com.br", false, "QVADM-2f8c71d9",
                       "4.8.3", "2.50.1",          true,  "Debian GNU/Linux 12 (bookworm)",
                       "X11"};
    EXPECT_EQ(lines(facts),
              (std::vector<std::string>{
                  "Programa · versão: ok — 0.1.7",
                  "Programa · configuração: ok — serviço quorvane.com.br · sem chave de atualização · token QVADM…",
                  "Programa · GTK: ok — 4.8.3", "Programa · WebKitGTK: ok — 2.50.1",
                  "Programa · desenho: ok — por software (sem placa de vídeo)",
                  "Programa · sistema: ok — Debian GNU/Linux 12 (bookworm) · X11"}));

    ProgramFacts other{"0.1.7", "outro.exemplo", true, "QVADM-2f8c71d9", "4.14.4", "2.50.1", false, "", ""};
    const auto said = lines(other);
    EXPECT_EQ(said[1],
              "Programa · configuração: ok — serviço outro.exemplo · chave de atualização embutida · token "
              "QVADM…");
    EXPECT_EQ(said[4], "Programa · desenho: ok — pela placa de vídeo (GL)");
    EXPECT_EQ(said[5], "Programa · sistema: ok — não identificado");
    for (const auto& line : said) EXPECT_EQ(line.find("2f8c71d9"), std::string::npos) << line;
}

}  // namespace
