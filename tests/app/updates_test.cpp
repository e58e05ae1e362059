// Where an installer download goes and what is there before it: the address and name
// checked before the updates folder is touched, the folder made, and its old files
// cleared. The download itself is in download_test.cpp.
#include "commands/updates/updates.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "commands/updates/updates_folder.hpp"
#include "config/build_config.hpp"
#include "scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using qv::test_support::listing;
using qv::test_support::write_file;
using TempDir = qv::test_support::ScratchDir;

const std::string host{qv::config::service_settings().service_host};
const std::string wrong_place = "so baixo instalador do site do Quorvane, por https";

TEST(PrepareDownload, ChecksAddressThenNameBeforeTouchingTheFolder) {
    const struct {
        std::string url, nome, error;
    } cases[] = {
        {"", "Instalador.dmg", "endereco invalido"},
        {"/baixar/Instalador.dmg", "", "endereco invalido"},
        {"http://" + host + "/Instalador.dmg", "", wrong_place},
        {"https://x" + host + "/Instalador.dmg", "Instalador.dmg", wrong_place},
        {"https://" + host + "/Instalador.dmg", "x/", "nome de arquivo invalido"},
        {"https://" + host + "/Instalador.dmg", ".oculto", "nome de arquivo invalido"},
    };
    TempDir data;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " | " + c.nome);
        const auto job = qv::updates::prepare_download(c.url, c.nome, data.path(), "");
        ASSERT_FALSE(job);
        EXPECT_EQ(job.error(), c.error);
        EXPECT_FALSE(fs::exists(data.path() / "atualizacoes"));
    }
}

TEST(PrepareDownload, MakesTheUpdatesFolderWithItsParents) {
    TempDir tmp;
    const fs::path data = tmp.path() / "dados" / "quorvane";
    for (int call = 0; call < 2; ++call) {  // the second call finds the folder there
        const auto job =
            qv::updates::prepare_download("HTTPS://" + host + "/baixar/x.dmg", "pasta/Instalador.dmg", data, "");
        ASSERT_TRUE(job) << job.error();
        EXPECT_EQ(job.value().folder, data / "atualizacoes");
        EXPECT_TRUE(fs::is_directory(data / "atualizacoes"));
        EXPECT_EQ(job.value().url.href(), "https://" + host + "/baixar/x.dmg");
        EXPECT_EQ(job.value().file_name, "Instalador.dmg");
        EXPECT_EQ(job.value().max_stall, std::chrono::seconds(60));  // what the program waits for a stalled transfer
    }
}

TEST(PrepareDownload, ReportsWhereTheFolderCannotBe) {
    const auto no_data_dir =
        qv::updates::prepare_download("https://" + host + "/x.dmg", "x.dmg", qv::Error{"sem pasta de dados"}, "");
    ASSERT_FALSE(no_data_dir);
    EXPECT_EQ(no_data_dir.error(), "nao achei a pasta do app: sem pasta de dados");

    TempDir tmp;
    write_file(tmp.path() / "arquivo", "no caminho");
    const auto blocked = qv::updates::prepare_download("https://" + host + "/x.dmg", "x.dmg", tmp.path() / "arquivo", "");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), "nao consegui criar a pasta: Not a directory (os error 20)");
}

TEST(CleanUpdatesFolder, DeletesRegularFilesAndLinksToThemOnly) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "atualizacoes";
    fs::create_directories(folder / "sub");
    write_file(folder / "antigo.dmg", "velho");
    write_file(folder / "sub" / "guardado.txt", "fica");
    write_file(tmp.path() / "fora.txt", "alvo de link");
    fs::create_symlink(tmp.path() / "fora.txt", folder / "link-arquivo");
    fs::create_directory_symlink(folder / "sub", folder / "link-pasta");
    fs::create_symlink(tmp.path() / "nada", folder / "link-quebrado");

    qv::updates::clean_updates_folder(folder);

    EXPECT_EQ(listing(folder), (std::vector<std::string>{"link-pasta@", "link-quebrado@", "sub/"}));
    EXPECT_TRUE(fs::exists(folder / "sub" / "guardado.txt"));
    EXPECT_TRUE(fs::exists(tmp.path() / "fora.txt"));  // the link went, not its target

    qv::updates::clean_updates_folder(tmp.path() / "nao-existe");  // nothing to list: nothing done
}

}  // namespace
