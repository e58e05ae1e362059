// Strict base64 decoding of a receipt-sized payload: 2.8 MB of text.

#include "core/base64.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_Base64DecodeStrict(benchmark::State& state) {
    std::string bytes(2'100'000, '\0');  // encodes to 2.8 MB
    std::uint32_t x = 2463534242u;
    for (char& b : bytes) {  // xorshift: every byte value, no pattern to exploit
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    const std::string text = qv::base64::encode(bytes);
    for (auto _ : state) {
        auto decoded = qv::base64::decode_strict(text);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64DecodeStrict)->Unit(benchmark::kMillisecond);

}  // namespace
