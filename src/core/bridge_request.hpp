#pragma once
// Reading a page's call as the bridge's relay hands it over:
//
//   <calling document's address> "\n" <the page's request: {"id": ..., "cmd": ..., "args": ...}>
//
// and, apart from that text, the long texts the page's bridge lifted out of the request
// (a receipt's base64), so that megabytes cross from the page without being copied into
// a JSON text and read back out of it. In the request, each lifted text is replaced by
// a string of one NUL character, and such strings take the lifted texts in the order
// they stand in the request. A call without lifted texts keeps its NUL strings as they are.
//
// Any page can send any text here, so the reading is bounded before anything is built:
// a text larger than the largest legal call is refused unread, nesting stops at a small
// depth, and the call number is a number or a short text, so that echoing it in the
// answer is cheap.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::bridge {

// The largest legal call is a receipt of 2 MiB (2,796,204 characters of base64) with
// its printer name and title; 64 KiB more leave room for those, the calling page's
// address and the JSON around them. The limit counts the text and its lifted texts together.
inline constexpr std::size_t max_receipt_base64 = (2 * 1024 * 1024 + 2) / 3 * 4;
inline constexpr std::size_t max_message_bytes = max_receipt_base64 + 64 * 1024;
// What stands in the request for a lifted text, and how many a call may carry.
inline constexpr std::string_view lifted_mark{"\0", 1};
inline constexpr std::size_t max_lifted = 8;
// Containers open at once: the request object, its arguments and a little more.
inline constexpr std::size_t max_depth = 8;
// A call number given as text holds at most this many bytes.
inline constexpr std::size_t max_id_bytes = 64;

// The one refusal text for a call that cannot be read.
inline constexpr char invalid_request[] = "pedido invalido";

struct Request {
    std::string href;   // the calling document's address, as the relay saw it
    nlohmann::json id;  // a number or a short text, echoed in the answer as given
    std::string command;
    nlohmann::json args;  // as sent (an object for a well-formed call); {} when absent or null
};

// A call that is refused before it reaches a command. `id` is the call's number when it
// could be read (so that the page can still match the answer), otherwise null.
struct Refusal {
    std::string text;
    nlohmann::json id;
};

// Reads calls one after the other, keeping the quick parser's buffers between them:
// a receipt's megabytes then land in memory already in use rather than in fresh pages,
// which cost more to fault in than the reading itself. What it keeps stays at the size
// of the largest call read so far.
class RequestReader {
public:
    RequestReader();
    ~RequestReader();
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    // No I/O, no main loop: the outcome depends on the texts alone. The message is not
    // required to be valid UTF-8; lifted texts must be, as JSON strings are. They are
    // moved into the arguments, not copied.
    std::variant<Request, Refusal> decode(std::string_view message, std::vector<std::string> lifted = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One call read with a reader of its own.
std::variant<Request, Refusal> decode_request(std::string_view message, std::vector<std::string> lifted = {});

// The same reading with the event parser alone, the reference that decode_request's
// quick path must agree with (its tests and fuzz target compare the two).
std::variant<Request, Refusal> decode_request_by_events(std::string_view message, std::vector<std::string> lifted = {});

}  // namespace qv::bridge
