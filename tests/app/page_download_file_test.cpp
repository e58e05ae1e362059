// The files a page hands over: the partial name reserved, the final name settled
// without ever replacing a file, and what a run that ended mid-way left behind.
#include "shell/download_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using qv::shell::ExclusiveMove;
using qv::shell::remove_leftover_partials;
using qv::shell::reserve_partial;
using qv::shell::settle_download;
using qv::test_support::listing;
using qv::test_support::read_file;
using qv::test_support::write_file;
using TempDir = qv::test_support::ScratchDir;

// The tests take a page's file through its whole course on a real folder: reserve_partial creates
// an empty file under a partial name, the content is written there, and settle_download moves it
// to the first free final name. Failures come back as results with the system's own text, and a
// partial file that could not be settled stays for the caller to remove. remove_leftover_partials
// clears what an earlier run left, using a moment in time to tell old files from those of the
// present run.
TEST(PageDownloadFile, PartialNamesAreReservedOneAfterTheOther) {
    TempDir folder;
    const auto first = reserve_partial(folder.path(), "relatorio.csv");
    const auto second = reserve_partial(folder.path(), "relatorio.csv");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.value(), second.value());
    EXPECT_TRUE(fs::is_regular_file(first.value()));
    EXPECT_EQ(fs::file_size(second.value()), 0u);
    // A folder that is not there is the system's error, not a name taken.
    const auto missing = reserve_partial(folder.path() / "nao-existe", "relatorio.csv");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(PageDownloadFile, TheFinalNameIsTheFirstFreeAndNothingIsReplaced) {
    // Both ways of moving without replacing must give the same names and leave the same files.
    for (const ExclusiveMove move : {ExclusiveMove::rename, ExclusiveMove::link}) {
        SCOPED_TRACE(move == ExclusiveMove::rename ? "rename" : "link");
        TempDir folder;
        write_file(folder.path() / "relatorio.csv", "meu");
        write_file(folder.path() / "relatorio (2).csv", "meu tambem");
        // The plain name and number 2 are taken. The first round gets (1); the second finds the
        // plain name, (1) and (2) taken and gets (3).
        for (const char* wanted : {"relatorio (1).csv", "relatorio (3).csv"}) {
            // Reserved again in each round, since settling uses the partial file up.
            const auto partial = reserve_partial(folder.path(), "relatorio.csv");
            ASSERT_TRUE(partial);
            // The content names the file it should end in, so a mix-up between rounds would show.
            write_file(partial.value(), std::string("baixado ") + wanted);
            const auto saved = settle_download(partial.value(), folder.path(), "relatorio.csv", move);
            ASSERT_TRUE(saved) << saved.error();
            EXPECT_EQ(saved.value(), folder.path() / wanted);
            EXPECT_EQ(read_file(saved.value()), std::string("baixado ") + wanted);
        }
        EXPECT_EQ(read_file(folder.path() / "relatorio.csv"), "meu");
        EXPECT_EQ(read_file(folder.path() / "relatorio (2).csv"), "meu tambem");
        // The partial names went with their files.
        EXPECT_EQ(listing(folder.path()), (std::vector<std::string>{"relatorio (1).csv", "relatorio (2).csv",
                                                                     "relatorio (3).csv", "relatorio.csv"}));
    }
}

TEST(PageDownloadFile, RunningOutOfNamesIsAnErrorAndKeepsEveryFile) {
    TempDir folder;
    write_file(folder.path() / "x", "meu");
    // With the plain name and numbers 1 to 9999 planted, every name that settling tries is taken,
    // and it has to give up.
    for (unsigned n = 1; n < 10000; ++n) write_file(folder.path() / ("x (" + std::to_string(n) + ")"), "");
    for (const ExclusiveMove move : {ExclusiveMove::rename, ExclusiveMove::link}) {
        const auto partial = reserve_partial(folder.path(), "x");
        ASSERT_TRUE(partial);
        const auto saved = settle_download(partial.value(), folder.path(), "x", move);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), "File exists (os error 17)");
        EXPECT_TRUE(fs::exists(partial.value()));  // the caller decides what goes
        // Removed by hand so that the second way of moving starts from the same folder.
        fs::remove(partial.value());
    }
    EXPECT_EQ(read_file(folder.path() / "x"), "meu");
}

TEST(PageDownloadFile, LeftoversOfAnEarlierRunGoAndNothingElse) {
    TempDir folder;
    const auto partial = reserve_partial(folder.path(), "planilha.xlsx");
    ASSERT_TRUE(partial);
    // A companion named after the partial file with one more ending. It must go too and is the
    // second of the two removed.
    write_file(partial.value().string() + ".wkdownload", "metade");
    write_file(folder.path() / "planilha.xlsx", "inteira");
    // The partial ending stands in the middle of this name, so the file is the user's and stays.
    write_file(folder.path() / "notas.baixando.txt", "do usuario");
    // A link stays even though its name has the partial ending and it points to a real partial
    // file. The listing marks it with "@".
    fs::create_symlink(partial.value(), folder.path() / "atalho.baixando");
    // Files last written before this moment count as left over. It is set a second ahead so that
    // the ones just made fall before it.
    const auto started = fs::file_time_type::clock::now() + std::chrono::seconds(1);
    const auto removed = remove_leftover_partials(folder.path(), started);
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_EQ(removed.value(), 2u);
    EXPECT_EQ(listing(folder.path()), (std::vector<std::string>{"atalho.baixando@", "notas.baixando.txt",
                                                                 "planilha.xlsx"}));
    // This run's own partial files stay; a folder not yet made has none.
    const auto mine = reserve_partial(folder.path(), "novo.csv");
    ASSERT_TRUE(mine);
    // With the moment an hour back, the file just reserved is newer and is left alone.
    EXPECT_EQ(remove_leftover_partials(folder.path(), fs::file_time_type::clock::now() - std::chrono::hours(1)).value(),
              0u);
    EXPECT_EQ(remove_leftover_partials(folder.path() / "nao-existe", started).value(), 0u);
}

}  // namespace
