#include "core/url_percent.hpp"

namespace qv::url_detail {

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (!in_set(c, set)) continue;
        out.append(bytes.substr(run, i - run));
        append_encoded_byte(out, c);
        run = i + 1;
    }
    out.append(bytes.substr(run));
}

std::string percent_decode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '%' && i + 2 < bytes.size()) {
            const int hi = hex_value(static_cast<unsigned char>(bytes[i + 1]));
            const int lo = hex_value(static_cast<unsigned char>(bytes[i + 2]));
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi << 4 | lo);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace qv::url_detail
