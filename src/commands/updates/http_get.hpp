#pragma once
// One GET as an ordinary client makes it, the body kept in memory.

#include <chrono>
#include <cstddef>

#include "commands/updates/body_buffer.hpp"
#include "core/result.hpp"
#include "core/url.hpp"

namespace qv::updates {

// The body of the final answer, at most `limit` bytes: the transfer stops there without
// error. Redirects are followed, at most installer::max_redirects of them and over
// https only; the final answer must have a 2xx status. A transfer (connection, answer or
// body) that makes no progress for `max_stall` is given up.
// Errors: "nao consegui baixar: ..." when no usable answer came (transport failure, a
// redirect refused, a final status other than 2xx), "falhou no meio do download: ..."
// when the body broke off or stalled. Blocking. `final_status`, when given, receives the
// status of the last answer (0 when none came).
Result<BodyBuffer> http_get(const Url& url, std::size_t limit, std::chrono::seconds max_stall,
                            long* final_status = nullptr);

}  // namespace qv::updates
