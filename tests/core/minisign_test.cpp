/*
 * Checks the reading of minisign's text formats: read_public_key() takes the base64 line of a key,
 * read_signature() the four lines of a signature file, and both give an empty result for malformed
 * input. No signature is verified against data here; the tests look at what is accepted and at the
 * fields that come out. signature_file() puts the four lines together, so a case can spoil one of
 * them and leave the others intact.
 */
#include "core/minisign.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/base64.hpp"

namespace {

using qv::minisign::read_public_key;
using qv::minisign::read_signature;

// Made with the minisign tool (one key; "-l" for the legacy variant).
const std::string public_key = "RWShjzRHAZN3/kbl9HEvqaLOzZO7tg4LSB/J7Sar3KD+B9ikNhrUDus3";
// The eight bytes that follow the two algorithm bytes, in stored order. The minisign tool prints
// them as a little-endian number, which is why the comment line in the refused keys below reads
// FE77930147348FA1.
const qv::minisign::KeyId key_id = {0xa1, 0x8f, 0x34, 0x47, 0x01, 0x93, 0x77, 0xfe};
const std::string prehashed_signed =
    "RUShjzRHAZN3/hLe44T/RS3sGkH1+aOfRRUDnJ2uuvo+X1qcMusYgFmhwVWVIYTMwva1gVve1dR8N3qUfh6PCK+keAT5zEaOlgI=";
const std::string legacy_signed =
    "RWShjzRHAZN3/v2xNWVZ4zMWVGVe3bj5jbxr+VLkTzJzjjU1LyTKctF23dUsy4pp8a9YkpA0LyZa44whCjmsFTGX9Y6trfJjEgw=";
const std::string global = "3pHNhLvoAGhg8ag4CJiq6pVgD5ubewkVzhpZ/M+IFeUfdILaXsW4+XWb20dZgTZ2CDJd6KYXHSs75mfPodLTCQ==";

// The third and fourth lines have valid defaults, so a case names just the part it changes. The
// global signature also covers the trusted comment, but it can stay as it is when that comment
// changes, because reading does not verify it.
std::string signature_file(const std::string& line2, const std::string& trusted = "arquivo.deb 0.1.8",
                           const std::string& line4 = global) {
    return "untrusted comment: signature from minisign secret key\n" + line2 + "\ntrusted comment: " + trusted +
           "\n" + line4 + "\n";
}

TEST(Minisign, ThePublicKeyLine) {
    // White space around the key, such as a newline left by copying, is tolerated.
    const auto key = read_public_key(" " + public_key + "\n");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->key_id, key_id);
    EXPECT_EQ(key->key[0], 0x46);  // the key itself follows the id
    // Decoded so that the last check can swap the two algorithm bytes and keep the length right;
    // the refusal then comes from the algorithm and not from the size.
    const std::string bytes = *qv::base64::decode_strict(public_key);
    const char* refused[] = {
        "",
        "RWShjzRHAZN3/kbl9HEvqaLOzZO7tg4LSB/J7Sar3KD+B9ikNhrUDus",     // one character short
        "RWShjzRHAZN3/kbl9HEvqaLOzZO7tg4LSB/J7Sar3KD+B9ikNhrUDus3AA==",  // bytes too many
        "untrusted comment: minisign public key FE77930147348FA1",
    };
    for (const char* text : refused) EXPECT_FALSE(read_public_key(text)) << text;
    // Another algorithm than Ed25519.
    EXPECT_FALSE(read_public_key(qv::base64::encode("Xx" + bytes.substr(2))));
}

TEST(Minisign, BothVariantsOfASignatureFile) {
    const struct {
        // The algorithm bytes at the start of this line tell the two variants apart; the other
        // three lines are the same for both.
        std::string line2;
        bool prehashed;
    } variants[] = {{prehashed_signed, true}, {legacy_signed, false}};
    for (const auto& v : variants) {
        const auto signature = read_signature(signature_file(v.line2));
        ASSERT_TRUE(signature) << v.line2;
        EXPECT_EQ(signature->prehashed, v.prehashed);
        EXPECT_EQ(signature->key_id, key_id);
        EXPECT_EQ(signature->trusted_comment, "arquivo.deb 0.1.8");
        EXPECT_EQ(signature->global_signature[0], 0xde);
    }
    // Line ends of another system and a blank line after are what editors leave.
    std::string crlf = signature_file(prehashed_signed);
    // The insertion moves the newline to at + 1, so the search goes on from at + 2. From at + 1 it
    // would find the same newline again and never end.
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
    EXPECT_TRUE(read_signature(crlf));
    EXPECT_TRUE(read_signature(signature_file(prehashed_signed) + "\n"));
    // The untrusted comment may say anything, control characters included.
    EXPECT_TRUE(read_signature("untrusted comment: \x01\x1b[31m\n" + prehashed_signed + "\ntrusted comment: x\n" +
                               global));
}

TEST(Minisign, EachFieldWrongIsRefused) {
    // These are 74 bytes: two for the algorithm, eight for the key id and 64 for the signature.
    // The short and long cases encode 73 and 75 of them, so they are valid base64 of the wrong
    // size.
    const std::string signed_bytes = *qv::base64::decode_strict(prehashed_signed);
    // Rows that contain a NUL pass the length, since a string made from a bare pointer would end
    // there. An extra line with text is refused, although an extra blank line is accepted above.
    // Cutting the global signature to 84 characters leaves whole base64 groups, which decode to 63
    // bytes instead of 64.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"binary garbage", std::string("\x00\xff\x10\x80garbage\n\n\n", 14)},
        {"three lines", "untrusted comment: a\n" + prehashed_signed + "\ntrusted comment: b\n"},
        {"five lines", signature_file(prehashed_signed) + "mais\n"},
        {"no untrusted label", "comment: a\n" + prehashed_signed + "\ntrusted comment: b\n" + global},
        {"no trusted label", "untrusted comment: a\n" + prehashed_signed + "\ncomment: b\n" + global},
        {"signature not base64", signature_file(std::string(prehashed_signed).replace(10, 1, "*"))},
        {"signature short", signature_file(qv::base64::encode(signed_bytes.substr(0, 73)))},
        {"signature long", signature_file(qv::base64::encode(signed_bytes + "x"))},
        {"another algorithm", signature_file(qv::base64::encode("Eb" + signed_bytes.substr(2)))},
        {"global signature short", signature_file(prehashed_signed, "x", global.substr(0, 84))},
        {"global signature not base64", signature_file(prehashed_signed, "x", "!" + global.substr(1))},
        {"a trusted comment with a control character", signature_file(prehashed_signed, "arquivo\x1b[2J.deb")},
        {"a trusted comment with a NUL", signature_file(prehashed_signed, std::string("arq\0uivo", 8))},
        {"a line of a megabyte", signature_file(prehashed_signed, std::string(1 << 20, 'a'))},
        {"ten megabytes", std::string(10 << 20, 'A')},
    };
    // The message is the row's name, because the text itself can be binary or megabytes long.
    for (const auto& c : cases) EXPECT_FALSE(read_signature(c.text)) << c.what;
}

}  // namespace
