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

}  // namespace
