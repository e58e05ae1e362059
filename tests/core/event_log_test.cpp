#include "core/event_log.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/text.hpp"

namespace {

using namespace qv::diagnostics;

const LocalTime at{2026, 3, 5, 14, 3, 12, 45, -180};
const Secrets secrets{"/home/ana", "QVADM-2f8c71d9", {"Zk9-valor-do-cookie"}};

TEST(EventLog, EachEventIsOneRedactedLine) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"impressao", "cupom enviado a Caixa", "2026-03-05T14:03:12.045-03:00 impressao cupom enviado a Caixa\n"},
        {"rede", "falhou:\nlinha forjada\r\n2026-01-01T00:00:00.000+00:00 programa fim",
         "2026-03-05T14:03:12.045-03:00 rede falhou: linha forjada  2026-01-01T00:00:00.000+00:00 programa fim\n"},
        {"dados", "pasta /home/ana/.local/share/x cheia",
         "2026-03-05T14:03:12.045-03:00 dados pasta ~/.local/share/x cheia\n"},
        {"rede", "GET https://quorvane.com.br/app/?t=QVADM-2f8c71d9 Cookie: s=Zk9-valor-do-cookie",
         "2026-03-05T14:03:12.045-03:00 rede GET https://quorvane.com.br/app/?… Cookie: s=[oculto]\n"},
        {"tipo com\tespaços", "x", "2026-03-05T14:03:12.045-03:00 tipo-com-espaços x\n"},
        {"", "sem tipo", "2026-03-05T14:03:12.045-03:00 - sem tipo\n"},
        {"impressao", "nome \xff ruim", "2026-03-05T14:03:12.045-03:00 impressao nome \uFFFD ruim\n"},
        {"programa", "", "2026-03-05T14:03:12.045-03:00 programa \n"},
    };
    for (const auto& [kind, text, expected] : cases) EXPECT_EQ(log_line(at, kind, text, secrets), expected) << text;
}

TEST(EventLog, ALongEventIsCutBetweenCharactersAfterItsSecretsAreHidden) {
    const std::string head = "2026-03-05T14:03:12.045-03:00 rede ";
    for (std::size_t shift = 0; shift < 3; ++shift) {
        const std::string text = std::string(shift, 'x') + [] {
            std::string s;
            while (s.size() < 10000) s += "ção ";
            return s;
        }();
        const std::string line = log_line(at, "rede", text, secrets);
        EXPECT_LE(line.size(), log_line_limit);
        EXPECT_GT(line.size(), log_line_limit - 8);
        EXPECT_TRUE(line.ends_with("…\n"));
        EXPECT_EQ(qv::text::utf8_lossy(line), line);
    }
    // The token where the cut falls, as written, is hidden whole rather than cut into.
    const std::size_t room = log_line_limit - 1 - head.size();
    const std::string text = std::string(room - 13, 'a') + "QVADM-2f8c71d9" + std::string(50, 'b');
    const std::string line = log_line(at, "rede", text, secrets);
    EXPECT_EQ(line.find("QVADM-"), std::string::npos);
    EXPECT_EQ(line.find("2f8c"), std::string::npos);
    EXPECT_NE(line.find("QVADM…"), std::string::npos);
}

TEST(EventLog, TheFileGivesWayBeforeItWouldReachOneMebibyte) {
    const std::string line(100, 'x');
    const std::pair<std::uintmax_t, bool> cases[] = {
        {0, false},
        {1000, false},
        {log_file_limit - 101, false},  // ends one byte under
        {log_file_limit - 100, true},   // would end at the limit itself
        {log_file_limit + 5, true},     // already over (written by something else)
    };
    for (const auto& [size, rotate] : cases) EXPECT_EQ(rotate_before(size, line), rotate) << size;
    // An empty file keeps even a line that is too long for it.
    EXPECT_FALSE(rotate_before(0, std::string(log_file_limit + 1, 'x')));
}

TEST(EventLog, TheLastEventsComeFromBothFilesOldestFirst) {
    using Events = std::vector<std::string>;
    const struct Case {
        const char* what;
        const char* older;
        const char* current;
        std::size_t count;
        Events expected;
    } cases[] = {
        {"across both files", "a\nb\n", "c\nd\n", 3, {"b", "c", "d"}},
        {"fewer than asked", "a\nb\n", "c\n", 50, {"a", "b", "c"}},
        {"the current file alone", "", "c\nd\ne\n", 2, {"d", "e"}},
        {"only the older file", "a\nb\n", "", 5, {"a", "b"}},
        {"a last line cut short is still an event", "a\n", "c\nd", 3, {"a", "c", "d"}},
        {"an older file cut short does not join the next", "a\nb", "c\n", 3, {"a", "b", "c"}},
        {"blank lines", "\n\na\n\n", "\nc\n\n", 5, {"a", "c"}},
        {"none asked", "a\n", "b\n", 0, {}},
        {"nothing written", "", "", 50, {}},
        {"bytes that are not UTF-8", "", "a\xff\n", 5, {"a\uFFFD"}},
    };
    for (const auto& c : cases) EXPECT_EQ(last_events(c.older, c.current, c.count), c.expected) << c.what;

    std::string older, current;
    for (int k = 0; k < 10000; ++k) older += "antigo " + std::to_string(k) + "\n";
    for (int k = 0; k < 30; ++k) current += "novo " + std::to_string(k) + "\n";
    const auto events = last_events(older, current);
    ASSERT_EQ(events.size(), events_shown);
    EXPECT_EQ(events.front(), "antigo 9980");
    EXPECT_EQ(events[19], "antigo 9999");
    EXPECT_EQ(events[20], "novo 0");
    EXPECT_EQ(events.back(), "novo 29");
}

}  // namespace
