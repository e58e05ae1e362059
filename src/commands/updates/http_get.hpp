#pragma once
// One GET with the HTTP client's ordinary settings, the body kept in memory.

#include <cstddef>
#include "commands/updates/body_buffer.hpp"
#include "core/result.hpp"
#include "core/url.hpp"

namespace qv::updates {

// The response body, at most `limit` bytes: the transfer stops there without error.
// Errors: "nao consegui baixar: ..." when no usable answer came (transport failure,
// status 400 or above), "falhou no meio do download: ..." when the body broke off.
// Blocking.
Result<BodyBuffer> http_get(const Url& url, std::size_t limit);

}  // namespace qv::updates
