#include "core/download_name.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DownloadName, KeepsOnlyAPlainVisibleName) {
    const std::pair<std::string, std::string> cases[] = {
        {"relatorio.csv", "relatorio.csv"},
        {"../../.bashrc", "_bashrc"},
        {"C:\\Users\\x\\nota.pdf", "nota.pdf"},
        {"pasta/sub/", "arquivo"},
        {"  vendas  de\tjaneiro.csv \n", "vendas  dejaneiro.csv"},
        {"fim...", "fim"},
        {"...", "arquivo"},
        {"", "arquivo"},
        {std::string("a\0b.txt", 7), "ab.txt"},
        {"caf\xc3\xa9 \xe2\x80\x94 nota.txt", "caf\xc3\xa9 \xe2\x80\x94 nota.txt"},
        {"bad\xff.txt", "bad\xef\xbf\xbd.txt"},
        // Format characters go: right-to-left overrides, zero-width ones, soft hyphens.
        {"Boleto\xe2\x80\xae"
         "fdp.jar",
         "Boletofdp.jar"},
        {"nota\xe2\x80\x8b\xe2\x81\xa6.csv\xe2\x81\xa9", "nota.csv"},
        {"\xef\xbb\xbfrelat\xc2\xadorio.pdf", "relatorio.pdf"},
        {"\xe2\x80\xae", "arquivo"},
    };
    for (const auto& [suggested, expected] : cases) {
        EXPECT_EQ(qv::downloads::clean_file_name(suggested), expected) << suggested;
    }
}

TEST(DownloadName, LongNamesAreCutOnACharacterAndKeepTheirExtension) {
    std::string long_name;
    for (int i = 0; i < 150; ++i) long_name += "\xc3\xa1";  // 300 bytes of "á"
    const std::string cut = qv::downloads::clean_file_name(long_name + ".csv");
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(cut.substr(cut.size() - 4), ".csv");
    EXPECT_EQ(cut, std::string(cut.data(), 196) + ".csv");
    EXPECT_EQ(cut.size(), 196u + 4u);  // 98 whole characters
}

TEST(DownloadName, NumberedNamesGoBeforeTheExtension) {
    const std::tuple<const char*, unsigned, const char*> cases[] = {
        {"relatorio.csv", 0, "relatorio.csv"},
        {"relatorio.csv", 1, "relatorio (1).csv"},
        {"relatorio.csv", 12, "relatorio (12).csv"},
        {"dados.tar.gz", 1, "dados (1).tar.gz"},
        {"LEIAME", 2, "LEIAME (2)"},
        {"_bashrc", 1, "_bashrc (1)"},
        {"v1.2.zip", 1, "v1.2 (1).zip"},
    };
    for (const auto& [name, n, expected] : cases) EXPECT_EQ(qv::downloads::numbered(name, n), expected);
    EXPECT_EQ(qv::downloads::partial_name("relatorio.csv", 0), "relatorio.csv.baixando");
    EXPECT_EQ(qv::downloads::partial_name("relatorio.csv", 3), "relatorio (3).csv.baixando");
}

TEST(DownloadName, PartialFilesAreToldByTheirSuffix) {
    EXPECT_TRUE(qv::downloads::is_partial_name(qv::downloads::partial_name("relatorio.csv", 2)));
    EXPECT_TRUE(qv::downloads::is_partial_name("x.baixando"));
    EXPECT_FALSE(qv::downloads::is_partial_name(".baixando"));
    EXPECT_FALSE(qv::downloads::is_partial_name("relatorio.baixando.csv"));
    EXPECT_FALSE(qv::downloads::is_partial_name("relatorio.csv"));
}

TEST(DownloadName, FilesThatRunCodeWhenOpenedAreToldByTheirExtension) {
    for (const char* name : {"atalho.desktop", "script.sh", "pacote.deb", "Boletofdp.jar", "app.AppImage",
                             "instalar.EXE", "boleto.pdf.desktop", "x.py", "macro.vbs"})
        EXPECT_TRUE(qv::downloads::runs_code_when_opened(name)) << name;
    for (const char* name : {"nota.csv", "relatorio.pdf", "foto.jpeg", "LEIAME", "planilha.xlsx", "dados.tar.gz",
                             "desktop", "sh.txt", "pagina.html"})
        EXPECT_FALSE(qv::downloads::runs_code_when_opened(name)) << name;
}

}  // namespace
