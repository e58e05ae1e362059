// Strict base64: decoding never fails badly, encoding round-trips, a text that
// decodes is the one canonical encoding of its bytes, and the size check and the size
// by length agree with the decoder.

#include "core/base64.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto decoded = qv::base64::decode_strict(input);
    const auto counted = qv::base64::decoded_size(input);
    if (decoded.has_value() != counted.has_value() || (decoded && decoded->size() != *counted)) {
        std::fprintf(stderr, "the size check and the decoder disagree\n");
        std::abort();
    }
    if (decoded && qv::base64::size_by_length(input) != decoded->size()) {
        std::fprintf(stderr, "the size by length is not the decoded size\n");
        std::abort();
    }
    if (decoded && qv::base64::encode(*decoded) != input) {
        std::fprintf(stderr, "decoded text is not canonical\n");
        std::abort();
    }

    const std::string encoded = qv::base64::encode(input);
    const auto back = qv::base64::decode_strict(encoded);
    if (!back || *back != input) {
        std::fprintf(stderr, "encode then decode lost the bytes\n");
        std::abort();
    }
    return 0;
}
