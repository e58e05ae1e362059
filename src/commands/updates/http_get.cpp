#include "commands/updates/http_get.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "core/installer_rules.hpp"
#include "shell/file_descriptor.hpp"

namespace qv::updates {
namespace {

// The library must be set up once per process before its first use. A local static
// is initialised exactly once even when several worker threads arrive together; the
// others wait for it.
CURLcode global_setup() {
    static const CURLcode outcome = curl_global_init(CURL_GLOBAL_DEFAULT);
    return outcome;
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

struct Transfer {
    CURL* easy;
    std::size_t limit;
    BodyBuffer body;
    bool body_started = false;  // a 2xx answer's headers are all in: its body follows
    bool limit_reached = false;
    bool out_of_memory = false;
};

bool is_success(long status) { return status >= 200 && status < 300; }

std::size_t on_header(char* line, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const bool blank = length <= 2 && (length == 0 || line[0] == '\r' || line[0] == '\n');
    if (!blank || t.body_started) return length;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // Interim 1xx answers, redirects being followed and final answers that are refused
    // anyway: none of their bodies is the installer.
    if (!is_success(status)) return length;
    t.body_started = true;
    // With the size announced the body is allocated once. Should that fail, growing
    // later fails too and says so.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0) {
        (void)t.body.reserve(std::min(static_cast<std::size_t>(announced), t.limit));
    }
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (!t.body_started) return length;  // the body of an answer other than 2xx: dropped
    const std::size_t take = std::min(length, t.limit - t.body.size());
    if (take > t.body.capacity() - t.body.size()) {
        // No size announced (or a wrong one): at least double, never past the limit.
        const std::size_t wanted = std::min(t.limit, std::max(t.body.size() + take, 2 * t.body.capacity()));
        if (!t.body.reserve(wanted)) {
            t.out_of_memory = true;
            return 0;
        }
    }
    t.body.append(data, take);
    if (take < length) {
        t.limit_reached = true;
        return 0;  // less than offered: the library ends the transfer here
    }
    return length;
}

}  // namespace

Result<BodyBuffer> http_get(const Url& url, std::size_t limit, std::chrono::seconds max_stall, long* final_status) {
    if (final_status) *final_status = 0;
    if (const CURLcode setup = global_setup(); setup != CURLE_OK) {
        return Error{std::string("nao consegui baixar: ") + curl_easy_strerror(setup)};
    }
    Easy easy(curl_easy_init());
    if (!easy) return Error{std::string("nao consegui baixar: ") + curl_easy_strerror(CURLE_FAILED_INIT)};

    Transfer t{easy.get(), limit, {}};
    char description[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.href().c_str());
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, description);
    // An error status ends the transfer before its body is read.
    curl_easy_setopt(easy.get(), CURLOPT_FAILONERROR, 1L);
    // Redirects as a browser follows them (a service may send the download to its file
    // host), but never away from https.
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, installer::max_redirects);
    // No phase waits forever: connecting and the handshake have the same time as a
    // transfer that has stopped moving (less than a byte a second for that long).
    const long stall_seconds = static_cast<long>(max_stall.count());
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT, stall_seconds);
    curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_TIME, stall_seconds);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &t);

    const CURLcode code = curl_easy_perform(easy.get());
    if (final_status) curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, final_status);
    const std::string why = description[0] ? description : curl_easy_strerror(code);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && t.limit_reached)) {
        // The library lets some error statuses through (around authentication), and a
        // redirect it cannot follow (no Location) ends the transfer as if it were final.
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status >= 400)
            return Error{"nao consegui baixar: The requested URL returned error: " + std::to_string(status)};
        if (!is_success(status))
            return Error{"nao consegui baixar: resposta final com status " + std::to_string(status)};
        return std::move(t.body);
    }
    if (t.out_of_memory) return Error{"falhou no meio do download: " + shell::os_error_text(ENOMEM)};
    if (t.body_started && code != CURLE_HTTP_RETURNED_ERROR) return Error{"falhou no meio do download: " + why};
    return Error{"nao consegui baixar: " + why};
}

}  // namespace qv::updates
