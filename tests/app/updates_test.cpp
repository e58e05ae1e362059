// Where an installer download goes and what is there before it: the address and name
// checked before the updates folder is touched, the folder made, and its old files
// cleared but for a partial download that may be continued. The download itself is in
// download_test.cpp.
#include "commands/updates/updates.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "commands/updates/partial_download.hpp"
#include "commands/updates/updates_folder.hpp"
#include "config/build_config.hpp"
#include "scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using qv::test_support::listing;
using qv::test_support::write_file;
using TempDir = qv::test_support::ScratchDir;

// Taken from the build's own settings, so the addresses below match whatever host the program is
// built for.
const std::string host{qv::config::service_settings().service_host};
const std::string wrong_place = "so baixo instalador do site do Quorvane, por https";

TEST(PrepareDownload, ChecksAddressThenNameBeforeTouchingTheFolder) {
    // Each row breaks one rule or more. The second and third also have an empty name, yet the
    // error is about the address, which shows that it is checked first. A host that merely ends in
    // the right name, such as one with an x in front, is refused. "x/" has nothing after its last
    // slash.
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
        // A refused request must not even create the folder, and the check is repeated for each
        // row.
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
        // The scheme was given in capitals and comes back in lower case.
        EXPECT_EQ(job.value().url.href(), "https://" + host + "/baixar/x.dmg");
        // Only the part after the last slash of "pasta/Instalador.dmg" is kept, so a name cannot
        // lead into another folder.
        EXPECT_EQ(job.value().file_name, "Instalador.dmg");
        EXPECT_EQ(job.value().max_stall, std::chrono::seconds(60));  // what the program waits for a stalled transfer
    }
}

TEST(PrepareDownload, ReportsWhereTheFolderCannotBe) {
    // The data folder argument can carry an error in place of a path, and its text ends up after
    // the prefix of the message.
    const auto no_data_dir =
        qv::updates::prepare_download("https://" + host + "/x.dmg", "x.dmg", qv::Error{"sem pasta de dados"}, "");
    ASSERT_FALSE(no_data_dir);
    EXPECT_EQ(no_data_dir.error(), "nao achei a pasta do app: sem pasta de dados");

    TempDir tmp;
    write_file(tmp.path() / "arquivo", "no caminho");
    // The parent is a regular file, so creating a folder below it fails with error 20, ENOTDIR.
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
    // Three links for three outcomes: one leads to a file and is deleted, one leads to a folder
    // and one to nothing, and those two stay.
    fs::create_symlink(tmp.path() / "fora.txt", folder / "link-arquivo");
    fs::create_directory_symlink(folder / "sub", folder / "link-pasta");
    fs::create_symlink(tmp.path() / "nada", folder / "link-quebrado");

    qv::updates::clean_updates_folder(folder);

    EXPECT_EQ(listing(folder), (std::vector<std::string>{"link-pasta@", "link-quebrado@", "sub/"}));
    EXPECT_TRUE(fs::exists(folder / "sub" / "guardado.txt"));
    EXPECT_TRUE(fs::exists(tmp.path() / "fora.txt"));  // the link went, not its target

    qv::updates::clean_updates_folder(tmp.path() / "nao-existe");  // nothing to list: nothing done
}

TEST(PartialDownload, IsContinuedOnlyForTheSameAddressWhileFreshAndWhole) {
    TempDir tmp;
    const fs::path folder = tmp.path();
    const std::string address = "https://" + host + "/baixar/Instalador.dmg";
    // The time is passed to find_partial, so the age rows below move this value forward and leave
    // the file's own time alone.
    const auto now = fs::file_time_type::clock::now();
    const auto record = [&](const std::string& text) { write_file(folder / qv::updates::partial_record_name, text); };
    // The entity tag includes its quotation marks, which are escaped inside the JSON text. The
    // stated length of 1000 is more than the 300 bytes written next, so there is something left to
    // fetch.
    const std::string good = R"({"address":")" + address + R"(","etag":"\"v1\"","last_modified":"","length":1000})";
    write_file(folder / qv::updates::partial_name, std::string(300, 'x'));

    record(good);
    const auto found = qv::updates::find_partial(folder, address, now);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size, 300u);
    EXPECT_EQ(found->validator.etag, "\"v1\"");
    EXPECT_EQ(found->validator.length, 1000u);

    // Each row spoils one condition of the accepted case above: 169 hours is one more than a week,
    // and 300 bytes on disk cannot be part of a file of 200. Without an entity tag or a
    // modification date, the server could not be asked for the rest on condition that the file is
    // unchanged.
    const struct {
        const char* what;
        std::string record;
        std::string address;
        std::chrono::hours age;
    } refused[] = {
        {"another address", good, address + "?v=2", std::chrono::hours(0)},
        {"older than a week", good, address, std::chrono::hours(24 * 7 + 1)},
        {"more bytes than the whole",
         R"({"address":")" + address + R"(","etag":"\"v1\"","last_modified":"","length":200})", address,
         std::chrono::hours(0)},
        {"nothing to make a range conditional on", R"({"address":")" + address + R"(","etag":"","last_modified":""})",
         address, std::chrono::hours(0)},
        {"a record cut short", good.substr(0, good.size() / 2), address, std::chrono::hours(0)},
        {"not a record", "[]", address, std::chrono::hours(0)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        record(c.record);
        EXPECT_FALSE(qv::updates::find_partial(folder, c.address, now + c.age));
    }

    // The bytes alone, without their record, are nothing to continue either.
    fs::remove(folder / qv::updates::partial_record_name);
    EXPECT_FALSE(qv::updates::find_partial(folder, address, now));
}

TEST(PartialDownload, SurvivesTheCleaningOnlyWhenItIsToBeContinued) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        TempDir tmp;
        write_file(tmp.path() / "antigo.dmg", "velho");
        write_file(tmp.path() / qv::updates::partial_name, "parte");
        write_file(tmp.path() / qv::updates::partial_record_name, "{}");
        // The record is just "{}", which find_partial would have no use for. The cleaning goes by
        // the flag alone and does not judge the content, so the decision has to be made before it.
        qv::updates::clean_updates_folder(tmp.path(), keep);
        const std::vector<std::string> kept{qv::updates::partial_name, qv::updates::partial_record_name};
        EXPECT_EQ(listing(tmp.path()), keep ? kept : std::vector<std::string>{});
    }
}

// The sink as a fetch drives it: a first answer, a cut, then the answer to the range
// request of the next fetch.
TEST(PartialDownload, JoinsOnlyTheRestOfTheSameFile) {
    using qv::updates::AnswerHead;
    using qv::updates::BodySink;
    using qv::updates::PartialFileSink;
    const std::string address = "https://" + host + "/baixar/Instalador.dmg";
    const AnswerHead first{200, 10, "\"v1\"", "", ""};
    // Four bytes are already held from the first answer, so the one range that fits is 4-9 of 10,
    // with the same entity tag. A 200 answer brings the whole file and replaces those four bytes,
    // even under a new tag. The two ranges that do not fit must leave "abcd" untouched.
    const struct {
        const char* what;
        AnswerHead answer;
        std::string body;
        bool takes;        // the sink takes this answer's body
        std::string file;  // what the partial file holds then
    } cases[] = {
        {"the rest", {206, 6, "\"v1\"", "", "bytes 4-9/10"}, "efghij", true, "abcdefghij"},
        {"the whole file again", {200, 10, "\"v2\"", "", ""}, "ABCDEFGHIJ", true, "ABCDEFGHIJ"},
        {"a range of another file", {206, 6, "\"v2\"", "", "bytes 4-9/10"}, "EFGHIJ", false, "abcd"},
        {"a range from elsewhere", {206, 8, "\"v1\"", "", "bytes 2-9/10"}, "cdefghij", false, "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        {
            // The first sink lives in its own block, so it is destroyed before the partial file is
            // looked up and opened again.
            PartialFileSink sink(tmp.path(), address, std::nullopt, 1000);
            ASSERT_TRUE(sink.begin(first));
            ASSERT_EQ(sink.take("abcd", 4), BodySink::Taken::all);
            EXPECT_TRUE(sink.resumable());
        }  // the connection drops here
        // What the second sink continues from comes from the folder and not from the first sink,
        // as it would after a restart.
        auto kept = qv::updates::find_partial(tmp.path(), address, fs::file_time_type::clock::now());
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->size, 4u);

        PartialFileSink sink(tmp.path(), address, kept, 1000);
        ASSERT_EQ(sink.begin(c.answer), c.takes);
        // A refused range asks for a new fetch from the beginning.
        EXPECT_EQ(sink.start_over(), !c.takes);
        if (c.takes) EXPECT_EQ(sink.take(c.body.data(), c.body.size()), BodySink::Taken::all);
        EXPECT_EQ(qv::test_support::read_file(tmp.path() / qv::updates::partial_name), c.file);
        // The size counts the bytes already held when continuing, 4 + 6, but not when the file was
        // replaced by a full answer of 10.
        if (c.takes) EXPECT_EQ(sink.size(), 10u);
    }
}

TEST(PartialDownload, KeepsNothingToContinueWithoutAValidatorAndStopsAtTheLimit) {
    using qv::updates::BodySink;
    TempDir tmp;
    const std::string address = "https://" + host + "/x.dmg";
    // The limit is 6 bytes, and the answer below states no length, so the sink can only notice the
    // excess while it is taking data.
    qv::updates::PartialFileSink sink(tmp.path(), address, std::nullopt, 6);
    // The W/ prefix marks a weak entity tag, which does not promise identical bytes and so cannot
    // be used to join two parts. There is no modification date either.
    ASSERT_TRUE(sink.begin({200, std::nullopt, "W/\"fraco\"", "", ""}));
    EXPECT_FALSE(sink.resumable());
    EXPECT_EQ(sink.take("abcd", 4), BodySink::Taken::all);
    // Four bytes are held and the limit is 6, so "ef" is written and "gh" is dropped.
    EXPECT_EQ(sink.take("efgh", 4), BodySink::Taken::enough);  // two of them, then the limit
    EXPECT_EQ(qv::test_support::read_file(tmp.path() / qv::updates::partial_name), "abcdef");
    EXPECT_FALSE(fs::exists(tmp.path() / qv::updates::partial_record_name));
    // Owner-only: an installer on its way is nobody else's to read or swap.
    EXPECT_EQ(fs::status(tmp.path() / qv::updates::partial_name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
