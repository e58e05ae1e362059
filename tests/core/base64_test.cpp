/*
 * Checks that base64 decoding accepts one canonical spelling for a byte string and refuses the
 * rest, and that encoding and strict decoding undo each other.
 */
#include "core/base64.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Base64Strict, AcceptsCanonicalText) {
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"AA==", std::string("\0", 1)},
        {"+/+/", "\xFB\xFF\xBF"},
        {"G0BhYmM=", "\x1B@abc"},
    };
    for (const auto& c : cases) {
        auto r = qv::base64::decode_strict(c.in);
        ASSERT_TRUE(r) << c.in;
        EXPECT_EQ(*r, c.out) << c.in;
        // The size is known from the text alone, before anything is decoded.
        EXPECT_EQ(qv::base64::decoded_size(c.in), c.out.size()) << c.in;
        EXPECT_EQ(qv::base64::size_by_length(c.in), c.out.size()) << c.in;
    }
}

TEST(Base64Strict, RefusesEverythingElse) {
    // QR== is refused for its spare bits: R is 17, 010001, and the four bits after the first byte
    // must be zero, as in QQ==. QUJ= fails alike with two spare bits, 01.
    for (const char* bad : {"QQ", "QUI", "QUJDQQ", "Q===", "QQ=A", "Q=QA", "QUJD\nQUJD", "QUJD QUJD",
                            "QR==", "QUJ=", "QUJD====", "-_==", "QUI=QUJD", "=QUJ", "QQ==QQ==", "\xC3\xA9QQ="}) {
        EXPECT_FALSE(qv::base64::decode_strict(bad)) << bad;
        EXPECT_FALSE(qv::base64::decoded_size(bad)) << bad;
    }
}

TEST(Base64Strict, RoundTripsEveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Lengths 1 and 256 end in two pad characters, 2 in one, and 0, 3 and 255 in none.
    for (std::size_t n : {0u, 1u, 2u, 3u, 255u, 256u}) {
        const std::string bytes = all.substr(0, n);
        auto r = qv::base64::decode_strict(qv::base64::encode(bytes));
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, bytes);
    }
}

}  // namespace
