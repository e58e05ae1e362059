#pragma once
// The release signing's texts, as the minisign tool writes them: the public key (the
// base64 line of its .pub file) and a signature file (.minisig). Reading only; the
// signatures are checked with a cryptographic library by the caller.
//
// A signature file is four lines:
//   untrusted comment: <anything>          (ignored)
//   base64(algorithm[2] key id[8] signature[64])
//   trusted comment: <text>
//   base64(signature[64] of the line-2 signature followed by the trusted comment's text)
// The algorithm is "Ed" (the file itself is signed) or "ED" (its BLAKE2b-512 hash is).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

// A signature file is never larger than this; anything larger is refused unread.
inline constexpr std::size_t max_signature_file = 64 * 1024;

struct Signature {
    bool prehashed = false;  // "ED": the file's BLAKE2b-512 hash was signed
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// The key's base64 line ("RW..."), surrounding blanks allowed; nothing when it is not
// an Ed25519 minisign key.
std::optional<PublicKey> read_public_key(std::string_view line);

// A .minisig file's text; nothing when it is not one (wrong line count or labels,
// bad base64, wrong sizes or algorithm, a trusted comment with control characters, a
// file over max_signature_file).
std::optional<Signature> read_signature(std::string_view text);

}  // namespace qv::minisign
