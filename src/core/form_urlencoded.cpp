/*
 * Splits form-encoded text into decoded name and value pairs, in their order and with duplicates
 * kept.
 */
#include "core/text.hpp"
#include "core/url.hpp"
#include "core/url_percent.hpp"

namespace qv {
namespace {

std::string decode_form_text(std::string_view bytes) {
    std::string spaced(bytes);
    // Must come before percent-decoding: a "%2B" decoded first would turn into a plus and then
    // wrongly into a space.
    for (char& c : spaced)
        if (c == '+') c = ' ';
    return text::utf8_lossy(url_detail::percent_decode(spaced));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('&', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view sequence = input.substr(start, end - start);
        if (!sequence.empty()) {
            const std::size_t eq = sequence.find('=');
            // Only the first "=" splits, so "a=b=c" gives "a" and "b=c"; without one, the whole
            // piece is the name.
            const std::string_view name = sequence.substr(0, eq);
            const std::string_view value = eq == std::string_view::npos ? std::string_view() : sequence.substr(eq + 1);
            pairs.emplace_back(decode_form_text(name), decode_form_text(value));
        }
        start = end + 1;
    }
    return pairs;
}

}  // namespace qv
