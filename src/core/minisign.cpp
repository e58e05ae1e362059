/*
 * Reads minisign public keys and signature files into fixed-size fields; it checks their form and
 * verifies no signature. Each base64 part must decode to an exact length and is then split at
 * fixed offsets: two bytes of algorithm, eight of key id, then the key or signature. Any mismatch
 * gives nullopt, so a caller never gets a half-filled value.
 */
#include "core/minisign.hpp"

#include <algorithm>
#include <vector>

#include "core/base64.hpp"

namespace qv::minisign {
namespace {

constexpr std::string_view untrusted_label = "untrusted comment: ";
constexpr std::string_view trusted_label = "trusted comment: ";

std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes) {
    // Reads exactly N bytes without looking at the view's size, so callers check the length first.
    std::copy_n(bytes.begin(), N, reinterpret_cast<char*>(out.data()));
}

// Lines as the tool writes them ("\n", or "\r\n" from a file that went through
// another system); the last one may lack its end.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
        // not end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool has_control_characters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, the bytes of accented letters are negative and would pass for
        // controls without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

}  // namespace

std::optional<PublicKey> read_public_key(std::string_view line) {
    const std::optional<std::string> bytes = base64::decode_strict(trim_blanks(line));
    if (!bytes || bytes->size() != 2 + 8 + 32 || bytes->compare(0, 2, "Ed") != 0) return std::nullopt;
    PublicKey key;
    copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_into(key.key, std::string_view(*bytes).substr(10, 32));
    return key;
}

std::optional<Signature> read_signature(std::string_view text) {
    if (text.size() > max_signature_file) return std::nullopt;
    std::vector<std::string_view> lines = lines_of(text);
    // Blank lines after the four are what an editor may leave; nothing else may follow.
    while (lines.size() > 4 && lines.back().empty()) lines.pop_back();
    if (lines.size() != 4) return std::nullopt;
    if (!lines[0].starts_with(untrusted_label) || !lines[2].starts_with(trusted_label)) return std::nullopt;

    const std::optional<std::string> signed_part = base64::decode_strict(lines[1]);
    if (!signed_part || signed_part->size() != 2 + 8 + 64) return std::nullopt;
    Signature signature;
    const std::string_view algorithm = std::string_view(*signed_part).substr(0, 2);
    // "ED" says the signature covers a hash of the file, "Ed" the file itself; whoever verifies
    // needs the flag to choose.
    if (algorithm == "ED")
        signature.prehashed = true;
    else if (algorithm != "Ed")
        return std::nullopt;
    copy_into(signature.key_id, std::string_view(*signed_part).substr(2, 8));
    copy_into(signature.signature, std::string_view(*signed_part).substr(10, 64));

    // Kept byte for byte after its label, because the global signature covers this text; the
    // untrusted comment is dropped.
    signature.trusted_comment = std::string(lines[2].substr(trusted_label.size()));
    if (has_control_characters(signature.trusted_comment)) return std::nullopt;

    const std::optional<std::string> global = base64::decode_strict(lines[3]);
    if (!global || global->size() != 64) return std::nullopt;
    copy_into(signature.global_signature, *global);
    return signature;
}

}  // namespace qv::minisign
