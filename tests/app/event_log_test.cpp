// The program's log as it is written: whole lines in order from any thread, one older
// file kept at the limit, for the owner's eyes alone, and never a hindrance when it
// cannot be written.
#include "shell/event_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/event_log.hpp"
#include "scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using qv::diagnostics::log_file_limit;
using qv::diagnostics::Secrets;
using qv::shell::EventLog;
using qv::test_support::listing;
using qv::test_support::read_file;
using qv::test_support::write_file;
using TempDir = qv::test_support::ScratchDir;

// The tests open an EventLog on a scratch folder, record events, end the log by close or by
// leaving its scope, and then look at what is on disk. That order matters because record queues a
// line and a writer puts it in the file later; the one test that reads while the log is open has
// to poll. lines_of splits the file, said takes the time off so that texts can be compared
// exactly, and mode_of gives the permission bits. The constant here is how the one line on stderr
// must begin when the log cannot be written.
constexpr char warning[] = "aviso: o registro de eventos não está sendo gravado: ";

// A last piece with no newline still counts as a line, while a closing newline adds no empty one:
// "a\nb" and "a\nb\n" both give two lines, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// lstat looks at the name itself and does not follow a link. A missing file gives 0, which matches
// neither 0700 nor 0600, so the checks fail for it as they should.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// What a line says after its time ("kind text").
std::string said(const std::string& line) {
    // Static, so that the pattern is built once and not for each of the thousands of lines. The
    // time must have milliseconds and an offset with a colon.
    static const std::regex timed(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d (.*)$)");
    std::smatch m;
    // A line without a proper time comes back marked, so that it equals no expected text and the
    // failure message shows the whole line.
    return std::regex_match(line, m, timed) ? m[1].str() : "(sem hora) " + line;
}

TEST(EventLogFile, LinesFromManyThreadsAreWholeInOrderAndTimed) {
    TempDir home;
    const fs::path folder = home.path() / "state" / "app";
    constexpr int threads = 8, each = 400;
    {
        EventLog log(folder, Secrets{});
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([&log, t] {
                for (int n = 0; n < each; ++n) log.record("teste", "t" + std::to_string(t) + " n" + std::to_string(n));
            });
        }
        // The writers hold a reference to the log, so they must all have ended before the scope
        // closes it.
        for (auto& w : writers) w.join();
    }  // closing writes everything queued

    const auto lines = lines_of(read_file(folder / "registro.log"));
    ASSERT_EQ(lines.size(), std::size_t(threads * each));
    // The number each thread should show next. Threads may mix in the file in any way, but the
    // lines of one thread must count 0, 1, 2 and so on without a gap.
    std::vector<int> next(threads, 0);
    std::string last_time;
    // One digit is enough for the thread as long as there are no more than ten of them.
    static const std::regex event(R"(teste t(\d) n(\d+))");
    for (const auto& line : lines) {
        std::smatch m;
        const std::string text = said(line);
        ASSERT_TRUE(std::regex_match(text, m, event)) << line;
        const int t = std::stoi(m[1].str());
        EXPECT_EQ(std::stoi(m[2].str()), next[t]++) << line;
        // One clock, read as each event is queued: the times never go back down the file.
        EXPECT_GE(line.substr(0, 23), last_time);
        // The first 23 characters are the date and time down to the milliseconds, without the
        // offset. Their width is fixed, so comparing them as text compares them as times.
        last_time = line.substr(0, 23);
    }
}

TEST(EventLogFile, TheFileGivesWayToOneOlderFileBeforeTheLimit) {
    struct Case {
        const char* name;
        // The size in bytes of registro.log before the log is opened.
        std::uintmax_t planted;
        bool rotates;
    };
    const std::string event(200, 'e');
    // "2026-03-05T14:03:12.045-03:00 teste eee…e\n"
    const std::uintmax_t line = 29 + 1 + 6 + event.size() + 1;
    // The line is 29 + 1 + 6 + 200 + 1 = 237 bytes. Planted at the limit less 238, the file ends
    // one byte short and stays; at the limit less 237 it would end exactly on the limit, so it
    // must give way before the line is written.
    for (const Case c : {Case{"ending a byte under the limit", log_file_limit - line - 1, false},
                         Case{"reaching the limit", log_file_limit - line, true},
                         Case{"planted over the limit", log_file_limit + 5000, true}}) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        // The newline is counted in the planted size, and it keeps the new event on a line of its
        // own.
        const std::string old_text = std::string(c.planted - 1, 'v') + "\n";
        write_file(folder.path() / "registro.log", old_text);
        // An older file is there from the start, so giving way has to replace it and not add a
        // third name.
        write_file(folder.path() / "registro.log.1", "o mais velho\n");
        {
            EventLog log(folder.path(), Secrets{});
            log.record("teste", event);
        }
        EXPECT_EQ(listing(folder.path()), (std::vector<std::string>{"registro.log", "registro.log.1"}));
        const std::string current = read_file(folder.path() / "registro.log");
        if (c.rotates) {
            // Compared inside EXPECT_TRUE so that a failure does not print the whole planted text.
            EXPECT_TRUE(read_file(folder.path() / "registro.log.1") == old_text);
            ASSERT_EQ(lines_of(current).size(), 1u);
            EXPECT_EQ(said(lines_of(current)[0]), "teste " + event);
        } else {
            EXPECT_EQ(read_file(folder.path() / "registro.log.1"), "o mais velho\n");
            EXPECT_TRUE(current.starts_with(old_text));
            EXPECT_EQ(said(lines_of(current).back()), "teste " + event);
        }
    }
}

TEST(EventLogFile, ALongRunKeepsTwoFilesUnderTheLimitAndLosesNoLineOfTheLastOne) {
    TempDir folder;
    constexpr int events = 2600;  // about 2.6 MB: the file gives way twice
    {
        EventLog log(folder.path(), Secrets{});
        // A line takes 29 + 1 + 6 + 1 + 960 + 1 = 998 bytes and the digits of its number, so
        // between 999 and 1002.
        for (int n = 0; n < events; ++n) log.record("teste", std::to_string(n) + " " + std::string(960, 'x'));
    }
    EXPECT_EQ(listing(folder.path()), (std::vector<std::string>{"registro.log", "registro.log.1"}));
    EXPECT_LT(fs::file_size(folder.path() / "registro.log"), log_file_limit);
    EXPECT_LT(fs::file_size(folder.path() / "registro.log.1"), log_file_limit);
    // The two files together are the last events, one after the other.
    auto lines = lines_of(read_file(folder.path() / "registro.log.1"));
    for (auto& line : lines_of(read_file(folder.path() / "registro.log"))) lines.push_back(line);
    // The first number expected below is worked out from how many lines are left, so without this
    // floor the check would pass even if nearly everything had been lost.
    ASSERT_GT(lines.size(), 1000u);
    // If 1600 lines are left, they must be events 1000 to 2599. A line lost in the middle or at
    // the end breaks the count.
    int expected = events - static_cast<int>(lines.size());
    for (const auto& line : lines) {
        const std::string text = said(line);
        // The search starts at 6, just past "teste ", and so finds the space after the number:
        // "teste 1234 xxx" is cut to "teste 1234".
        ASSERT_EQ(text.substr(0, text.find(' ', 6)), "teste " + std::to_string(expected++));
    }
}

TEST(EventLogFile, ALogRemovedWhileTheProgramRunsStartsAgain) {
    TempDir folder;
    EventLog log(folder.path(), Secrets{});
    log.record("teste", "antes");
    // Written before it goes: the writer takes each line as it comes.
    const auto written = [&] { return read_file(folder.path() / "registro.log").ends_with("teste antes\n"); };
    // Waits up to 500 times 10 ms, about five seconds, and goes on as soon as the line is there.
    for (int tries = 0; tries < 500 && !written(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(written());
    // Removed after the first line has reached the disk; any sooner, "antes" could still be queued
    // and land in the new file.
    fs::remove(folder.path() / "registro.log");
    log.record("teste", "depois");
    log.close();
    const auto lines = lines_of(read_file(folder.path() / "registro.log"));
    // One line: the earlier one went with the removed file, and the later one must go to a new
    // file under the same name, not to the one that was unlinked.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(said(lines[0]), "teste depois");
}

TEST(EventLogFile, TheFolderAndBothFilesAreTheOwnersAlone) {
    TempDir home;
    {
        // Made where there was nothing, with its parents.
        const fs::path folder = home.path() / "novo" / "estado";
        EventLog log(folder, Secrets{});
        log.record("teste", "x");
        log.close();
        EXPECT_EQ(mode_of(folder), 0700u);
        EXPECT_EQ(mode_of(folder / "registro.log"), 0600u);
    }
    {
        // Made looser before: tightened, and the older file too once it gives way.
        const fs::path folder = home.path() / "aberto";
        fs::create_directory(folder);
        // Set outright, because the mode given at creation depends on the umask of whoever runs
        // the tests.
        fs::permissions(folder, fs::perms(0755));
        // Ten bytes are left under the limit and the time alone takes 29, so the first event makes
        // this file the older one.
        write_file(folder / "registro.log", std::string(log_file_limit - 10, 'v'));
        fs::permissions(folder / "registro.log", fs::perms(0644));
        EventLog log(folder, Secrets{});
        log.record("teste", "um evento que não cabe mais");
        log.close();
        EXPECT_EQ(mode_of(folder), 0700u);
        EXPECT_EQ(mode_of(folder / "registro.log"), 0600u);
        EXPECT_EQ(mode_of(folder / "registro.log.1"), 0600u);
    }
}

TEST(EventLogFile, SecretsAndValuesHiddenLaterNeverReachTheFile) {
    TempDir folder;
    {
        // The first value is to come out as "~" and the second cut down to "QVADM…", as the
        // expected lines below show.
        EventLog log(folder.path(), Secrets{"/home/ana", "QVADM-2f8c71d9", {}});
        log.record("teste", "salvo em /home/ana/Downloads/x.csv, token QVADM-2f8c71d9");
        // Called while the log is open and before the line that holds the value.
        log.hide("sessao-CANARIO-91");
        log.record("teste", "valor sessao-CANARIO-91 visto");
    }
    const auto lines = lines_of(read_file(folder.path() / "registro.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(said(lines[0]), "teste salvo em ~/Downloads/x.csv, token QVADM…");
    EXPECT_EQ(said(lines[1]), "teste valor [oculto] visto");
}

TEST(EventLogFile, ALogThatCannotBeWrittenCostsNothingAndIsSaidOnce) {
    TempDir scratch;
    // A plain file, so that no folder can be made beneath it.
    write_file(scratch.path() / "arquivo", "não é pasta");
    fs::create_directory(scratch.path() / "com-link");
    write_file(scratch.path() / "alvo", "intocado");
    // The log's name is a link to a file with known text, which shows at the end whether anything
    // was written through it.
    fs::create_symlink(scratch.path() / "alvo", scratch.path() / "com-link" / "registro.log");
    fs::create_directories(scratch.path() / "com-pasta" / "registro.log");

    // The log takes a result, so a failed search for the folder is handed to it as an error and it
    // has to cope by itself.
    const std::pair<const char*, qv::Result<fs::path>> cases[] = {
        {"no state folder", qv::Error{"a pasta de estado do usuário não foi encontrada"}},
        {"a file where the folder goes", scratch.path() / "arquivo" / "estado"},
        {"a link in place of the log", scratch.path() / "com-link"},
        {"a folder in place of the log", scratch.path() / "com-pasta"},
    };
    for (const auto& [name, folder] : cases) {
        SCOPED_TRACE(name);
        // Capturing starts before the log is made and ends after it is destroyed, so a warning
        // from any point of its life is counted.
        testing::internal::CaptureStderr();
        const auto started = std::chrono::steady_clock::now();
        {
            EventLog log(folder, Secrets{});
            // Enough events to show a cost for each one: a warning every time would give 20000
            // lines, and a wait of 1 ms every time would take 20 seconds.
            for (int n = 0; n < 20000; ++n) log.record("teste", "evento " + std::to_string(n));
            log.close();
            // Recording after close must be harmless and must not bring a second warning.
            log.record("teste", "depois de fechado");
        }
        const auto took = std::chrono::steady_clock::now() - started;
        const std::string said_on_stderr = testing::internal::GetCapturedStderr();
        EXPECT_LT(took, std::chrono::seconds(5));
        EXPECT_EQ(lines_of(said_on_stderr).size(), 1u) << said_on_stderr;
        EXPECT_TRUE(said_on_stderr.starts_with(warning)) << said_on_stderr;
    }
    EXPECT_EQ(read_file(scratch.path() / "alvo"), "intocado");
    EXPECT_TRUE(fs::is_directory(scratch.path() / "com-pasta" / "registro.log"));
}

}  // namespace
