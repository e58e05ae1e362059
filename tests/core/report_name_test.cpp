#include "core/report_name.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace qv::diagnostics;

const LocalTime made{2026, 3, 5, 14, 3, 2, 999, -180};

TEST(ReportName, TheMomentItWasMadeWithANumberWhenTaken) {
    const std::tuple<LocalTime, unsigned, const char*> cases[] = {
        {made, 1, "diagnostico-quorvane-2026-03-05-140302.txt"},
        {made, 0, "diagnostico-quorvane-2026-03-05-140302.txt"},
        {made, 2, "diagnostico-quorvane-2026-03-05-140302-2.txt"},
        {made, 13, "diagnostico-quorvane-2026-03-05-140302-13.txt"},
        {{2027, 12, 31, 0, 0, 0}, 1, "diagnostico-quorvane-2027-12-31-000000.txt"},
        {{2026, 1, 9, 23, 59, 59, 0, 330}, 1, "diagnostico-quorvane-2026-01-09-235959.txt"},
    };
    for (const auto& [time, n, expected] : cases) EXPECT_EQ(report_file_name(time, n), expected);
}

TEST(ReportName, TheFirstFreeNameIsTakenNeverOneThatExists) {
    const std::string first = "diagnostico-quorvane-2026-03-05-140302.txt";
    const std::string second = "diagnostico-quorvane-2026-03-05-140302-2.txt";
    const std::string third = "diagnostico-quorvane-2026-03-05-140302-3.txt";
    const struct Case {
        std::set<std::string> folder;
        std::string expected;
    } cases[] = {
        {{}, first},       {{"diagnostico-quorvane-2026-03-05-140301.txt"}, first},
        {{first}, second}, {{first, second}, third},
        {{second}, first},
    };
    for (const auto& c : cases) {
        const auto name = free_report_file_name(made, [&](const std::string& n) { return c.folder.count(n) > 0; });
        ASSERT_TRUE(name);
        EXPECT_EQ(name.value(), c.expected);
    }

    unsigned asked = 0;
    const auto none = free_report_file_name(made, [&](const std::string&) { return ++asked > 0; });
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "não há nome livre para o diagnóstico na pasta de downloads");
    EXPECT_EQ(asked, report_name_tries);
}

}  // namespace
