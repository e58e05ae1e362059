#include "core/find_position.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FindPosition, CountsRoundTheMatchesBothWays) {
    qv::find::Position p;
    EXPECT_EQ(p.text(), "");
    p.found(3);
    std::vector<std::string> seen{p.text()};
    for (int i = 0; i < 3; ++i) {
        p.next();
        seen.push_back(p.text());
    }
    p.previous();
    seen.push_back(p.text());
    p.previous();
    seen.push_back(p.text());
    EXPECT_EQ(seen, (std::vector<std::string>{"1 de 3", "2 de 3", "3 de 3", "1 de 3", "3 de 3", "2 de 3"}));
    // A new text starts again at its first match.
    p.found(2);
    EXPECT_EQ(p.text(), "1 de 2");
}

TEST(FindPosition, NoMatchSaysSoAndStaysPut) {
    qv::find::Position p;
    p.found(0);
    p.next();
    p.previous();
    EXPECT_EQ(p.text(), "Nenhum resultado");
    p.found(1);
    p.next();
    EXPECT_EQ(p.text(), "1 de 1");
    p.clear();
    EXPECT_EQ(p.text(), "");
}

}  // namespace
