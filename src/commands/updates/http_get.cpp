#include "commands/updates/http_get.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/installer_rules.hpp"
#include "core/proxy_route.hpp"
#include "shell/platform.hpp"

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
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

// Large reads: fewer, larger writes to the file, as `curl -o` makes them.
constexpr long read_buffer = 512 * 1024;

struct Transfer {
    CURL* easy;
    BodySink& sink;
    bool body_started = false;  // a 2xx answer's headers are all in: its body follows
    bool turned_down = false;   // the sink refused that answer
    bool enough = false;
    bool sink_failed = false;
};

bool is_success(long status) { return status >= 200 && status < 300; }
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string header(CURL* easy, const char* name) {
    curl_header* found = nullptr;
    if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &found) != CURLHE_OK || !found) return {};
    return found->value;
}

std::size_t on_header(char* line, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const bool blank = length <= 2 && (length == 0 || line[0] == '\r' || line[0] == '\n');
    if (!blank || t.body_started) return length;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // Interim 1xx answers, redirects and final answers that are refused anyway: none
    // of their bodies is the file.
    if (!is_success(status)) return length;
    t.body_started = true;
    AnswerHead head{status, std::nullopt, header(t.easy, "ETag"), header(t.easy, "Last-Modified"),
                    header(t.easy, "Content-Range")};
    curl_off_t announced = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0) {
        head.length = static_cast<std::uint64_t>(announced);
    }
    if (!t.sink.begin(head)) {
        t.turned_down = true;
        return 0;  // less than offered: the library ends the transfer here
    }
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (!t.body_started) return length;  // the body of an answer other than 2xx: dropped
    switch (t.sink.take(data, length)) {
        case BodySink::Taken::all:
            return length;
        case BodySink::Taken::enough:
            t.enough = true;
            return 0;
        case BodySink::Taken::failed:
            t.sink_failed = true;
            return 0;
    }
    return 0;
}

// What went wrong with the proxy itself, said in the user's terms; "" when it was not
// the proxy.
std::string proxy_failure(CURL* easy, CURLcode code, const proxy::Route& route) {
    if (route.direct()) return {};
    long connect_status = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connect_status);
    if (connect_status == 407) return proxy::asks_for_login(route.name);
    if (connect_status != 0) return {};  // it answered: the library's words say what
    if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT) return proxy::not_answering(route.name);
    curl_off_t connected = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
    if (code == CURLE_OPERATION_TIMEDOUT && connected == 0) return proxy::not_answering(route.name);
    return {};
}

}  // namespace

Status network_library_ready() {
    if (const CURLcode setup = global_setup(); setup != CURLE_OK) return Error{curl_easy_strerror(setup)};
    return ok_status();
}

Status http_get(const Url& url, BodySink& sink, const GetOptions& options, long* final_status) {
    if (final_status) *final_status = 0;
    if (const CURLcode setup = global_setup(); setup != CURLE_OK) {
        return Error{std::string("nao consegui baixar: ") + curl_easy_strerror(setup)};
    }
    Easy easy(curl_easy_init());
    if (!easy) return Error{std::string("nao consegui baixar: ") + curl_easy_strerror(CURLE_FAILED_INIT)};

    Transfer t{easy.get(), sink};
    char description[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, description);
    // An error status ends the transfer before its body is read.
    curl_easy_setopt(easy.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are followed here, one address at a time, so that each one takes its
    // own route through the desktop's proxy settings.
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 0L);
    // The proxy's own answer to CONNECT is no answer of the server's.
    curl_easy_setopt(easy.get(), CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Whatever the environment names for libcurl by itself: the desktop's resolver
    // decides every route, as it does the web view's.
    curl_easy_setopt(easy.get(), CURLOPT_NOPROXY, "");
    // No phase waits forever: connecting and the handshake have the same time as a
    // transfer that has stopped moving (less than a byte a second for that long).
    const long stall_seconds = static_cast<long>(options.max_stall.count());
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT, stall_seconds);
    curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_TIME, stall_seconds);
    curl_easy_setopt(easy.get(), CURLOPT_BUFFERSIZE, read_buffer);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &t);
    HeaderList headers;
    std::string range;
    if (options.from) {
        range = std::to_string(*options.from) + "-";
        curl_easy_setopt(easy.get(), CURLOPT_RANGE, range.c_str());
        if (!options.if_range.empty()) {
            headers.reset(curl_slist_append(nullptr, ("If-Range: " + options.if_range).c_str()));
            curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
        }
    }

    Url current = url;
    for (long hops = 0;; ++hops) {
        auto answers = platform::proxies_for(current.href());
        if (!answers) return Error{"nao consegui baixar: " + answers.error()};
        const auto route = proxy::first_usable(answers.value());
        if (!route) return Error{"nao consegui baixar: nenhum proxy utilizavel para " + current.hostname()};
        curl_easy_setopt(easy.get(), CURLOPT_URL, current.href().c_str());
        curl_easy_setopt(easy.get(), CURLOPT_PROXY, route->curl_proxy.c_str());
        description[0] = '\0';

        const CURLcode code = curl_easy_perform(easy.get());
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (final_status) *final_status = status;
        if (t.sink_failed || t.turned_down) return Error{sink.failure()};
        const std::string why = description[0] ? description : curl_easy_strerror(code);
        if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && t.enough)) {
            if (const std::string proxy_why = proxy_failure(easy.get(), code, *route); !proxy_why.empty()) {
                return Error{"nao consegui baixar: " + proxy_why};
            }
            if (t.body_started && code != CURLE_HTTP_RETURNED_ERROR) return Error{"falhou no meio do download: " + why};
            return Error{"nao consegui baixar: " + why};
        }
        if (is_success(status)) return ok_status();
        // The library lets some error statuses through (around authentication).
        if (status >= 400) {
            return Error{"nao consegui baixar: The requested URL returned error: " + std::to_string(status)};
        }
        char* location = nullptr;
        curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &location);
        // A redirect without an address ends the transfer as if it were final.
        if (!is_redirect(status) || !location) {
            return Error{"nao consegui baixar: resposta final com status " + std::to_string(status)};
        }
        if (hops == installer::max_redirects) {
            return Error{"nao consegui baixar: Maximum (" + std::to_string(installer::max_redirects) +
                         ") redirects followed"};
        }
        auto next = Url::parse(location, &current);
        if (!next) return Error{"nao consegui baixar: redirecionamento para um endereco invalido"};
        // Never away from https, as before the first hop.
        if (next->scheme() != "https") {
            return Error{"nao consegui baixar: redirecionamento recusado (" + std::string(next->scheme()) +
                         ", so https)"};
        }
        current = std::move(*next);
    }
}

namespace {

class TextSink final : public BodySink {
public:
    explicit TextSink(std::size_t limit) : limit_(limit) {}
    bool begin(const AnswerHead&) override { return true; }
    Taken take(const char* data, std::size_t size) override {
        const std::size_t room = limit_ - text_.size();
        text_.append(data, std::min(size, room));
        return size < room ? Taken::all : Taken::enough;
    }
    [[nodiscard]] std::string failure() const override { return {}; }
    std::string text_;

private:
    std::size_t limit_;
};

}  // namespace

Result<std::string> http_get_text(const Url& url, std::size_t limit, std::chrono::seconds max_stall,
                                  long* final_status) {
    TextSink sink(limit);
    GetOptions options;
    options.max_stall = max_stall;
    if (auto got = http_get(url, sink, options, final_status); !got) return Error{got.error()};
    return std::move(sink.text_);
}

}  // namespace qv::updates
