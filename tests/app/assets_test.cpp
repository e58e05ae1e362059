/*
 * Checks that the first embedded asset expands from its brotli stream to the page with the panel's
 * address filled in, and that a broken stream is reported as an error.
 */
#include <gtest/gtest.h>

#include "config/build_config.hpp"
#include "shell/assets.hpp"

namespace {

TEST(EmbeddedSplash, ExpandsToTheFilledPage) {
    const auto& asset = qv::config::build_config().assets.at(0);
    auto page = qv::shell::expand_asset(asset);
    ASSERT_TRUE(page) << page.error();
    EXPECT_LT(asset.brotli.size(), page.value().size());
    EXPECT_EQ(page.value().rfind("<!", 0), 0u);
    EXPECT_NE(page.value().find("<title>Quorvane Administrador</title>"), std::string::npos);
    EXPECT_NE(page.value().find(qv::config::service_settings().panel_url()), std::string::npos);
    // No placeholder may survive: finding the address once would not show that each marker was
    // replaced.
    EXPECT_EQ(page.value().find('@' + std::string("PANEL_URL@")), std::string::npos);
}

TEST(EmbeddedSplash, DamagedStreamIsAnError) {
    auto asset = qv::config::build_config().assets.at(0);
    // The first half is a valid beginning without an end.
    const std::vector<unsigned char> cut(asset.brotli.begin(), asset.brotli.begin() + asset.brotli.size() / 2);
    asset.brotli = cut;
    EXPECT_FALSE(qv::shell::expand_asset(asset));
}

}  // namespace
