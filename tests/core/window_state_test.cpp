#include "core/window_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using qv::window_state::Limits;
using qv::window_state::restore;
using qv::window_state::Saved;
using qv::window_state::Size;
using qv::window_state::State;

Saved sized(int width, int height) { return {width, height, std::nullopt, std::nullopt}; }
Saved zoomed(double zoom) { return {std::nullopt, std::nullopt, std::nullopt, zoom}; }

const Limits on_a_large_screen{{1280, 800}, {960, 640}, Size{2560, 1400}};

TEST(WindowState, WhatWasKeptComesBackAndNonsenseTakesTheDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Saved saved;
        State expected;
    } cases[] = {
        {"nothing kept", Saved{}, {{1280, 800}, false, 1.0}},
        {"all kept", {1500, 900, true, 1.25}, {{1500, 900}, true, 1.25}},
        {"a zoom read back with rounding", {1500, 900, false, 1.2500001}, {{1500, 900}, false, 1.25}},
        {"half a size", Saved{1500, std::nullopt, std::nullopt, std::nullopt}, {{1280, 800}, false, 1.0}},
        {"no size", {0, 0, false, 1.0}, {{1280, 800}, false, 1.0}},
        {"negative", {-5, 900, false, 1.0}, {{1280, 800}, false, 1.0}},
        {"absurdly large", {1500, 1 << 30, false, 1.0}, {{1280, 800}, false, 1.0}},
        {"a zoom between the steps", zoomed(1.3), {{1280, 800}, false, 1.0}},
        {"a zoom past the last step", zoomed(40.0), {{1280, 800}, false, 1.0}},
        {"a zoom of nothing", zoomed(0.0), {{1280, 800}, false, 1.0}},
        {"a zoom that is no number", zoomed(nan), {{1280, 800}, false, 1.0}},
        {"maximized alone", Saved{std::nullopt, std::nullopt, true, std::nullopt}, {{1280, 800}, true, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(restore(c.saved, on_a_large_screen), c.expected);
    }
}

TEST(WindowState, ASizeIsFittedToTheScreenButNeverBelowTheMinimum) {
    struct Case {
        const char* what;
        Saved saved;
        std::optional<Size> room;
        Size expected;
    } cases[] = {
        {"larger than the screen", sized(3000, 2000), Size{1900, 1000}, {1900, 1000}},
        {"wider only", sized(3000, 700), Size{1900, 1000}, {1900, 700}},
        {"below the minimum", sized(400, 300), Size{1900, 1000}, {960, 640}},
        {"a screen smaller than the minimum", sized(1500, 900), Size{800, 600}, {960, 640}},
        {"the default on a small screen", Saved{}, Size{1024, 700}, {1024, 700}},
        {"screen unknown", sized(3000, 2000), std::nullopt, {3000, 2000}},
        {"a screen of no size", sized(1500, 900), Size{0, 0}, {1500, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(restore(c.saved, {{1280, 800}, {960, 640}, c.room}).size, c.expected);
    }
}

}  // namespace
