// Reading a page's call: any text gives a call or a refusal, never a crash; what it
// gives agrees with a plain JSON parse of the same request; the answer that echoes the
// call number can always be written; the quick reading agrees with the reference.
// The input is the relay's message, then, after each 0x1E byte, one lifted text.

#include "core/bridge_request.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <simdjson.h>

namespace {

using nlohmann::json;

void fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

bool usable_id(const json& id) {
    return id.is_number() || (id.is_string() && id.get_ref<const std::string&>().size() <= qv::bridge::max_id_bytes);
}

// Containers open at once, counted no further than `limit` + 1.
std::size_t depth(const json& v, std::size_t limit) {
    if (!v.is_structured()) return 0;
    if (limit == 0) return 1;
    std::size_t deepest = 0;
    for (const auto& child : v) deepest = std::max(deepest, depth(child, limit - 1));
    return 1 + deepest;
}

// The request parsed plainly, each NUL string taking the next lifted text in the order
// the parser meets the values; discarded unless every lifted text found a place.
json plain_request(std::string_view body, const std::vector<std::string>& lifted) {
    std::size_t next = 0;
    bool overrun = false;
    json parsed = json::parse(
        body,
        [&](int, json::parse_event_t event, json& value) {
            if (event == json::parse_event_t::value && !lifted.empty() && value.is_string() &&
                value.get_ref<const std::string&>() == qv::bridge::lifted_mark) {
                if (next < lifted.size())
                    value = lifted[next++];
                else
                    overrun = true;
            }
            return true;
        },
        false);
    if (overrun || next != lifted.size()) return json(json::value_t::discarded);
    return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\x1e', start);
        pieces.push_back(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const std::string_view message = pieces.front();
    const std::vector<std::string> lifted(pieces.begin() + 1, pieces.end());
    // A window's reader lives as long as the window and reads every call of its pages:
    // one reader for the whole run, so that nothing it keeps between calls goes unseen.
    static qv::bridge::RequestReader window_reader;
    const auto decoded = window_reader.decode(message, lifted);

    // The answer, as the shell writes it.
    const json id = std::holds_alternative<qv::bridge::Request>(decoded) ? std::get<qv::bridge::Request>(decoded).id
                                                                         : std::get<qv::bridge::Refusal>(decoded).id;
    if (!id.is_null() && !usable_id(id)) fail("a call number that is neither a number nor a short text");
    (void)json({{"id", id}, {"ok", false}, {"erro", "x"}}).dump(-1, ' ', false, json::error_handler_t::replace);

    // The reader and the reference reading give the same outcome, down to how each
    // number is written back.
    const auto reference = qv::bridge::decode_request_by_events(message, lifted);
    if (decoded.index() != reference.index()) fail("the reader and the reference disagree");
    if (const auto* quick = std::get_if<qv::bridge::Request>(&decoded)) {
        const auto& slow = std::get<qv::bridge::Request>(reference);
        if (quick->id.dump() != slow.id.dump() || quick->command != slow.command ||
            quick->args.dump(-1, ' ', false, json::error_handler_t::replace) !=
                slow.args.dump(-1, ' ', false, json::error_handler_t::replace))
            fail("the quick reading differs from the reference");
    } else if (std::get<qv::bridge::Refusal>(decoded).id.dump() != std::get<qv::bridge::Refusal>(reference).id.dump()) {
        fail("a refusal carries another number than the reference's");
    }

    const std::size_t newline = message.find('\n');
    bool lifted_fit = lifted.size() <= qv::bridge::max_lifted;
    std::size_t total = message.size();
    for (const auto& text : lifted) {
        total += text.size();
        lifted_fit = lifted_fit && simdjson::validate_utf8(text.data(), text.size());
    }
    const json plain = newline == std::string_view::npos || !lifted_fit
                           ? json(json::value_t::discarded)
                           : plain_request(message.substr(newline + 1), lifted);
    const bool readable = total <= qv::bridge::max_message_bytes && plain.is_object() &&
                          depth(plain, qv::bridge::max_depth) <= qv::bridge::max_depth && plain.contains("id") &&
                          usable_id(plain["id"]) && plain.contains("cmd") && plain["cmd"].is_string();

    if (const auto* request = std::get_if<qv::bridge::Request>(&decoded)) {
        if (!readable) fail("a call was read where a plain parse finds none");
        if (request->href != message.substr(0, newline)) fail("the address is not the first line");
        if (request->id != plain["id"] || request->command != plain["cmd"]) fail("number or command differ");
        const json args = plain.contains("args") && !plain["args"].is_null() ? plain["args"] : json::object();
        if (request->args != args) fail("the arguments differ");
    } else {
        if (readable) fail("a readable call was refused");
        if (std::get<qv::bridge::Refusal>(decoded).text != qv::bridge::invalid_request) fail("another refusal text");
    }
    return 0;
}
