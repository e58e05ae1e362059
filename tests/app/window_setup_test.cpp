/*
 * Pins the exact title and user agent; a new version must be written here too, while the token
 * comes from the build settings.
 */
#include "window/window_setup.hpp"

#include <gtest/gtest.h>

#include "config/build_settings.hpp"

namespace {

TEST(WindowIdentity, TitleIsProductAndVersion) {
    EXPECT_EQ(qv::window::window_title(), "Quorvane Administrador 0.1.7");
}

TEST(WindowIdentity, UserAgentCarriesTheTokenAndVersionOnly) {
    const std::string browser =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";
    // The sizes are asserted first, so a changed input fails before the long comparison.
    ASSERT_EQ(browser.size(), 88u);
    const std::string token = qv::config::generated::app_token;
    ASSERT_EQ(token.size(), 14u);
    EXPECT_EQ(qv::window::user_agent(), browser + " QuorvaneSistemas/2 " + token + " v0.1.7");
}

}  // namespace
