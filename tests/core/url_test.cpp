#include "core/url.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UrlParse, InstallerAddressRules) {
    const auto url = qv::Url::parse("HTTPS://QUORVANE.COM.BR/x");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
}

}  // namespace
