#pragma once
// One GET as an ordinary client makes it, by the route the web view takes (the
// desktop's proxy for each address), its body handed to a sink as it arrives.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "core/url.hpp"

namespace qv::updates {

// What the final answer says of its body, before the body.
struct AnswerHead {
    long status = 0;
    std::optional<std::uint64_t> length;  // Content-Length, when announced
    std::string etag, last_modified, content_range;
};

// Where a body goes.
class BodySink {
public:
    virtual ~BodySink() = default;
    // The final answer's head (a 2xx status), before any of its body. False turns the
    // body down: the transfer ends there, and the caller asks its sink why.
    virtual bool begin(const AnswerHead& head) = 0;
    enum class Taken { all, enough, failed };
    // Takes the next bytes of the body: all of them; `enough`, having taken as many as it
    // wants (the transfer ends without error); or `failed`, with its own error text.
    virtual Taken take(const char* data, std::size_t size) = 0;
    [[nodiscard]] virtual std::string failure() const = 0;
};

struct GetOptions {
    // A transfer (connection, answer or body) that makes no progress this long is given up.
    std::chrono::seconds max_stall{60};
    // Only the bytes from here on, if they are still of the file this If-Range names.
    std::optional<std::uint64_t> from;
    std::string if_range;
};

// Sets the network library up, once for the process, from any thread; the error is its
// own text.
Status network_library_ready();

// Redirects are followed, at most installer::max_redirects of them and over https
// only, each address by its own route. The final answer must have a 2xx status.
// Errors: the sink's own failure; "nao consegui baixar: ..." when no usable answer came
// (transport failure, the proxy failing, a redirect refused, a final status other than
// 2xx); "falhou no meio do download: ..." when the body broke off or stalled.
// Blocking. `final_status`, when given, receives the status of the last answer (0 when
// none came).
Status http_get(const Url& url, BodySink& sink, const GetOptions& options, long* final_status = nullptr);

// A small body kept in memory: at most `limit` bytes, the rest not read.
Result<std::string> http_get_text(const Url& url, std::size_t limit, std::chrono::seconds max_stall,
                                  long* final_status = nullptr);

}  // namespace qv::updates
