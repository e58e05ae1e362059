// A saved diagnostic: written whole under the first free name, never over a file, and
// nothing left behind when it cannot be saved.
#include "shell/report_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/report_name.hpp"
#include "scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using qv::shell::save_report;
using qv::test_support::listing;
using qv::test_support::read_file;
using qv::test_support::write_file;
using TempDir = qv::test_support::ScratchDir;

// The first six fields make up the name, padded with zeros: 14, 3 and 12 become 140312. The last
// two do not appear in it.
const qv::diagnostics::LocalTime made{2026, 3, 5, 14, 3, 12, 45, -180};
constexpr char first_name[] = "diagnostico-quorvane-2026-03-05-140312.txt";

TEST(ReportFile, SavedWholeUnderTheFirstFreeNameAndNothingIsReplaced) {
    TempDir home;
    const fs::path folder = home.path() / "Downloads";  // not there yet
    const auto first = save_report(folder, made, "primeiro\n");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first.value(), folder / first_name);
    // Takes the third name before the second is used, so the next save gets -2 and the one after
    // it has to step over -3 to -4.
    write_file(folder / "diagnostico-quorvane-2026-03-05-140312-3.txt", "de outro programa");
    const auto second = save_report(folder, made, "segundo\n");
    const auto third = save_report(folder, made, std::string(70'000, 'x'));
    // Both results are checked before value() is called on either.
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second.value().filename(), "diagnostico-quorvane-2026-03-05-140312-2.txt");
    EXPECT_EQ(third.value().filename(), "diagnostico-quorvane-2026-03-05-140312-4.txt");
    EXPECT_EQ(read_file(first.value()), "primeiro\n");
    EXPECT_EQ(read_file(second.value()), "segundo\n");
    EXPECT_EQ(read_file(third.value()), std::string(70'000, 'x'));
    EXPECT_EQ(read_file(folder / "diagnostico-quorvane-2026-03-05-140312-3.txt"), "de outro programa");
    // No hidden file of the writing is left.
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"diagnostico-quorvane-2026-03-05-140312-2.txt",
                                                         "diagnostico-quorvane-2026-03-05-140312-3.txt",
                                                         "diagnostico-quorvane-2026-03-05-140312-4.txt", first_name}));
}

TEST(ReportFile, NoFreeNameOrNoFolderSaysWhyAndLeavesNothing) {
    TempDir home;
    const fs::path folder = home.path() / "Downloads";
    fs::create_directory(folder);
    // The plain name counts as the first try, so the numbered ones run from 2 up to
    // report_name_tries. With all of them taken, the save has nowhere left to go.
    for (unsigned n = 1; n <= qv::diagnostics::report_name_tries; ++n) {
        write_file(folder / (n == 1 ? std::string(first_name)
                                    : "diagnostico-quorvane-2026-03-05-140312-" + std::to_string(n) + ".txt"),
                   "velho");
    }
    const auto full = save_report(folder, made, "novo");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "não há nome livre para o diagnóstico na pasta de downloads");
    // The count is unchanged, so the failed save left neither a report nor a temporary file.
    EXPECT_EQ(listing(folder).size(), qv::diagnostics::report_name_tries);

    // A file where the folder should be.
    write_file(home.path() / "Arquivo", "nao e pasta");
    // The path exists but is a regular file. It must be reported as such and keep its content.
    const auto blocked = save_report(home.path() / "Arquivo", made, "novo");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), "há um arquivo no lugar de uma pasta");
    EXPECT_EQ(read_file(home.path() / "Arquivo"), "nao e pasta");
}

}  // namespace
