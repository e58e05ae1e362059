// Reading a page's call: any text gives a call or a refusal, never a crash; what it
// gives agrees with a plain JSON parse of the same request; the answer that echoes the
// call number can always be written; the quick reading agrees with the reference.

#include "core/bridge_request.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    // A window's reader lives as long as the window and reads every call of its pages:
    // one reader for the whole run, so that nothing it keeps between calls goes unseen.
    static qv::bridge::RequestReader window_reader;
    const auto decoded = window_reader.decode(message);

    // The answer, as the shell writes it.
    const json id = std::holds_alternative<qv::bridge::Request>(decoded) ? std::get<qv::bridge::Request>(decoded).id
                                                                          : std::get<qv::bridge::Refusal>(decoded).id;
    if (!id.is_null() && !usable_id(id)) fail("a call number that is neither a number nor a short text");
    (void)json({{"id", id}, {"ok", false}, {"erro", "x"}}).dump(-1, ' ', false, json::error_handler_t::replace);

    // The reader and the reference reading give the same outcome, down to how each
    // number is written back.
    const auto reference = qv::bridge::decode_request_by_events(message);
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
    const json plain = newline == std::string_view::npos
                           ? json(json::value_t::discarded)
                           : json::parse(message.substr(newline + 1), nullptr, false);
    const bool readable = size <= qv::bridge::max_message_bytes && plain.is_object() &&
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
