// Strict base64: decoding never fails badly, encoding round-trips, and a text that
// decodes is the one canonical encoding of its bytes.

#include "core/base64.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto decoded = qv::base64::decode_strict(input);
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
