// What the build fixes once: the program's identity, version, service addresses and
// embedded assets, as every part of the program reads them.
#include "config/build_config.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BuildConfiguration, VersionIsOneValueEverywhere) {
    const auto& c = qv::config::build_config();
    EXPECT_EQ(c.version, "0.1.7");
    EXPECT_EQ(qv::config::version(), c.version);
    // The quotes are part of the search, so the script must hold the version as a whole string:
    // "10.1.7" would not match.
    EXPECT_NE(qv::config::script_update_watcher().find("\"0.1.7\""), std::string_view::npos);
}

// Pins the literal identity values, then checks that the service's addresses are built from its
// host.
TEST(BuildConfiguration, IdentityAndDerivedAddresses) {
    const auto& c = qv::config::build_config();
    const auto& s = qv::config::service_settings();
    EXPECT_EQ(c.product_name, "Quorvane Administrador");
    EXPECT_EQ(c.identifier, "com.quorvane.sistemas.administrador");
    EXPECT_EQ(c.package_name, "quorvane-admin");
    EXPECT_EQ(c.description, "Quorvane Administrador \u2014 o painel do administrador como programa de mesa");
    EXPECT_TRUE(c.window_declarations.empty());
    EXPECT_TRUE(c.global_bridge);
    EXPECT_FALSE(c.content_security_policy);
    EXPECT_EQ(c.component_settings, R"({"deep-link":{"desktop":{"schemes":["quorvane-admin"]}}})");
    EXPECT_EQ(c.default_window_icon.size(), 4096u);
    // Stops the test here on a different count, since the lines below index the list. The order
    // matters as well as the content, because the first entry is the fallback page.
    ASSERT_EQ(c.assets.size(), 3u);
    EXPECT_EQ(c.assets[0].path, "/index.html");  // the page for every other path
    EXPECT_EQ(c.assets[1].path, "/falha.html");
    EXPECT_EQ(c.assets[2].path, "/icone.png");

    // Taken from the settings rather than written out, so these checks fix the scheme and paths
    // while the host may differ between builds.
    const std::string host(s.service_host);
    EXPECT_EQ(s.panel_url(), "https://" + host + "/app/administrador/");
    EXPECT_EQ(s.version_document_url(), "https://" + host + "/baixar/versao-admin.json");
    EXPECT_EQ(s.downloads_page_url(), "https://" + host + "/baixar/");
    EXPECT_NE(qv::config::script_back_button().find(s.panel_url()), std::string_view::npos);
}

// Permission sets refer to their window by label, so a label changed on one side alone would leave
// them naming another window.
TEST(BuildConfiguration, TheMainWindowIsTheOneThePermissionTableNames) {
    const auto& c = qv::config::build_config();
    // Without this an empty table would pass, as the loop would have nothing to compare.
    ASSERT_FALSE(c.permissions.sets.empty());
    for (const auto& set : c.permissions.sets) EXPECT_EQ(set.window, qv::config::main_window_label);
}

}  // namespace
