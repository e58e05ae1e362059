#include "commands/updates/http_get.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace qv::updates {
namespace {

// The library must be set up once per process before its first use; later calls
// from other worker threads only wait for that.
CURLcode global_setup() {
    static std::once_flag once;
    static CURLcode outcome = CURLE_FAILED_INIT;
    std::call_once(once, [] { outcome = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return outcome;
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

struct Transfer {
    CURL* easy;
    std::size_t limit;
    std::string body;
    bool body_started = false;  // the final response's headers are all in
    bool limit_reached = false;
};

std::size_t on_header(char* line, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const bool blank = length <= 2 && (length == 0 || line[0] == '\r' || line[0] == '\n');
    if (!blank || t.body_started) return length;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return length;  // an interim 1xx answer; the real one follows
    t.body_started = true;
    // Knowing the size up front lets the body grow in place, without copies.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0) {
        t.body.reserve(std::min(static_cast<std::size_t>(announced), t.limit));
    }
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::size_t room = t.limit - t.body.size();
    if (length > room) {
        t.body.append(data, room);
        t.limit_reached = true;
        return 0;  // less than offered: the library ends the transfer here
    }
    t.body.append(data, length);
    return length;
}

}  // namespace

Result<std::string> http_get(const Url& url, std::size_t limit) {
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
    curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &t);

    const CURLcode code = curl_easy_perform(easy.get());
    const std::string why = description[0] ? description : curl_easy_strerror(code);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && t.limit_reached)) {
        // The library lets some error statuses through (around authentication).
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status >= 400) return Error{"nao consegui baixar: The requested URL returned error: " + std::to_string(status)};
        return std::move(t.body);
    }
    if (t.body_started && code != CURLE_HTTP_RETURNED_ERROR) return Error{"falhou no meio do download: " + why};
    return Error{"nao consegui baixar: " + why};
}

}  // namespace qv::updates
