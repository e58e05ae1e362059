#include "core/focus_cycle.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using qv::focus::Move;
using qv::focus::Stop;

constexpr auto fwd = Move::tab_forward;
constexpr auto back = Move::tab_backward;
constexpr auto f6 = Move::region_forward;
constexpr auto shift_f6 = Move::region_backward;
const Stop first{Stop::Kind::page_first};
const Stop last{Stop::Kind::page_last};
const Stop page{Stop::Kind::page};
Stop control(std::size_t i) { return {Stop::Kind::control, i}; }

struct Case {
    const char* what;
    std::vector<std::size_t> regions;  // controls shown per region: top notice, notice, find bar
    std::optional<std::size_t> at;
    Move move;
    Stop stop;
};

TEST(FocusCycle, TabAndF6NeverLoseTheFocus) {
    const std::vector<std::size_t> none{0, 0, 0};
    const std::vector<std::size_t> notice{0, 3, 0};       // "Abrir", "Mostrar na pasta", "Fechar"
    const std::vector<std::size_t> notice_find{0, 2, 4};  // and the find bar's field and buttons
    const std::vector<std::size_t> everything{1, 2, 4};
    const Case cases[] = {
        {"nothing native: Tab wraps round the page", none, std::nullopt, fwd, first},
        {"nothing native: Shift+Tab wraps round the page", none, std::nullopt, back, last},
        {"the page's last control to the notice", notice, std::nullopt, fwd, control(0)},
        {"through the notice", notice, 1, fwd, control(2)},
        {"the notice's last button to the page's first control", notice, 2, fwd, first},
        {"Shift+Tab from the page's first control to the last native one", notice_find, std::nullopt, back, control(5)},
        {"Shift+Tab from the first native control to the page's last", notice_find, 0, back, last},
        {"from the notice into the find bar", notice_find, 1, fwd, control(2)},
        {"a control gone meanwhile counts as the page", notice, 7, fwd, control(0)},
        {"F6 from the page to the first region showing", notice_find, std::nullopt, f6, control(0)},
        {"F6 from the notice to the find bar", notice_find, 1, f6, control(2)},
        {"F6 from the last region back to the page where it was", notice_find, 4, f6, page},
        {"F6 skips regions not showing", everything, 0, f6, control(1)},
        {"Shift+F6 from the page to the last region", everything, std::nullopt, shift_f6, control(3)},
        {"Shift+F6 from the find bar to the notice", everything, 5, shift_f6, control(1)},
        {"Shift+F6 from the first region to the page", everything, 0, shift_f6, page},
        {"F6 with nothing native stays on the page", none, std::nullopt, f6, page},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::focus::next(c.regions, c.at, c.move), c.stop) << c.what;
}

}  // namespace
