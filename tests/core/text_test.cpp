/*
 * Checks the text helpers on raw UTF-8 bytes: repair of invalid input, trimming, lower-casing and
 * the test for control characters. Expected values are written as byte escapes, so the results do
 * not depend on the source file's encoding.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
    // Some literals are split because a hex escape takes in every hex digit that follows, so a b
    // right after \xFF would become part of it. The string with a NUL needs its explicit length,
    // or it would end at the a.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abc", "abc"},
        {"Caixa T\xC3\x89RMICA", "Caixa T\xC3\x89RMICA"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},  // truncated sequence: one replacement
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong: each byte
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::text::utf8_lossy(c.in), c.out) << c.in;
}

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  nome \t\r\n", "nome"},
        {"\xE3\x80\x80nome\xC2\xA0", "nome"},      // U+3000 and U+00A0
        {"\xC2\x85nome\xE2\x80\xA8", "nome"},      // U+0085 and U+2028
        {"\xE2\x80\x8Bnome", "\xE2\x80\x8Bnome"},  // U+200B is not White_Space
        {" a b ", "a b"},
        {" \t ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::text::trim(c.in), c.out) << c.in;
}

TEST(ToLower, MapsUnicodeCase) {
    EXPECT_EQ(qv::text::to_lower("Caixa T\xC3\x89RMICA"), "caixa t\xC3\xA9rmica");
    EXPECT_EQ(qv::text::to_lower("80MM Receipt"), "80mm receipt");
    EXPECT_EQ(qv::text::to_lower("\xC4\xB0"), "i\xCC\x87");  // U+0130 lower-cases to two code points
    // A capital sigma on its own becomes the ordinary small sigma, not the word-final form.
    EXPECT_EQ(qv::text::to_lower("\xCE\xA3"), "\xCF\x83");
}

TEST(IsControl, CoversC0DelAndC1) {
    for (char32_t c : {0x00u, 0x09u, 0x1Fu, 0x7Fu, 0x85u, 0x9Fu})
        EXPECT_TRUE(qv::text::is_control(c)) << static_cast<unsigned>(c);
    // 0x7E and 0xA0 sit just outside the control ranges, so they catch a bound that is off by one.
    for (char32_t c : {0x20u, 0x7Eu, 0xA0u, 0x2028u}) EXPECT_FALSE(qv::text::is_control(c)) << static_cast<unsigned>(c);
}

}  // namespace
