#include "commands/network/panel_probe.hpp"

#include <curl/curl.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "commands/updates/http_get.hpp"
#include "core/proxy_route.hpp"
#include "core/url.hpp"
#include "shell/platform.hpp"

namespace qv::network {
namespace {

using diagnostics::Failure;
using diagnostics::Step;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// The panel's page is read only this far: its first bytes are the answer.
constexpr std::size_t enough_body = 16 * 1024;

// The X.509 verification results that mean the certificate's dates (OpenSSL's numbers).
constexpr long not_yet_valid = 9, expired = 10;

struct Watch {
    milliseconds step_limit{0};
    CURL* easy = nullptr;
    Step step = Step::name;  // the step under way
    Clock::time_point since = Clock::now();
    std::optional<Step> timed_out;
    std::size_t body = 0;
    bool enough = false;
};

std::optional<milliseconds> ended(CURL* easy, CURLINFO info) {
    curl_off_t micro = 0;
    if (curl_easy_getinfo(easy, info, &micro) != CURLE_OK || micro <= 0) return std::nullopt;
    return milliseconds{micro / 1000};
}

// The step under way, from the last one the library says has ended.
Step current_step(CURL* easy) {
    if (ended(easy, CURLINFO_APPCONNECT_TIME_T)) return Step::answer;
    if (ended(easy, CURLINFO_CONNECT_TIME_T)) return Step::tls;
    if (ended(easy, CURLINFO_NAMELOOKUP_TIME_T)) return Step::connection;
    return Step::name;
}

// Each step has its own time: a step that goes past it ends the request.
int on_progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& w = *static_cast<Watch*>(data);
    const Step now = current_step(w.easy);
    if (now != w.step) {
        w.step = now;
        w.since = Clock::now();
    }
    if (Clock::now() - w.since < w.step_limit) return 0;
    w.timed_out = now;
    return 1;
}

std::size_t on_body(char*, std::size_t size, std::size_t count, void* data) {
    auto& w = *static_cast<Watch*>(data);
    w.body += size * count;
    if (w.body < enough_body) return size * count;
    w.enough = true;
    return 0;
}

// "CN = R3" out of the issuer's line, or the line as it is.
std::string common_name(const std::string& issuer) {
    for (std::size_t at = issuer.find("CN"); at != std::string::npos; at = issuer.find("CN", at + 2)) {
        if (at > 0 && issuer[at - 1] != ' ' && issuer[at - 1] != ',' && issuer[at - 1] != '/') continue;
        std::size_t k = at + 2;
        while (k < issuer.size() && issuer[k] == ' ') ++k;
        if (k >= issuer.size() || issuer[k] != '=') continue;
        ++k;
        while (k < issuer.size() && issuer[k] == ' ') ++k;
        const std::size_t end = issuer.find_first_of(",/", k);
        return issuer.substr(k, end == std::string::npos ? std::string::npos : end - k);
    }
    return issuer;
}

// "Jan 31 12:00:00 2027 GMT" as "2027-01-31"; another form as it is.
std::string day_of(const std::string& date) {
    static constexpr std::array<const char*, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char month[4] = "";
    int day = 0, year = 0;
    if (std::sscanf(date.c_str(), "%3s %d %*d:%*d:%*d %d", month, &day, &year) != 3) return date;
    for (std::size_t m = 0; m < months.size(); ++m) {
        if (std::string_view(month) != months[m]) continue;
        char out[32];
        std::snprintf(out, sizeof out, "%04d-%02zu-%02d", year, m + 1, day);
        return out;
    }
    return date;
}

// The server's certificate (the first of the chain): who issued it, until when.
void certificate(CURL* easy, diagnostics::Probe& p) {
    curl_certinfo* info = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CERTINFO, &info) != CURLE_OK || !info || info->num_of_certs < 1) return;
    for (curl_slist* field = info->certinfo[0]; field; field = field->next) {
        const std::string text = field->data ? field->data : "";
        if (text.starts_with("Issuer:")) p.issuer = common_name(text.substr(7));
        if (text.starts_with("Expire date:")) p.valid_until = day_of(text.substr(12));
    }
}

// Where the request stopped and why, from the library's code.
void failure(CURL* easy, CURLcode code, const Watch& w, diagnostics::Probe& p) {
    const bool proxied = !p.proxy.empty();
    long connect_status = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connect_status);
    long os_error = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error);
    auto at = [&p](Step step, Failure why) {
        p.failed_at = step;
        p.failure = why;
    };
    // Past the connection to a proxy, nothing moves until the proxy answers for the
    // panel: a proxy that stays silent is the one not answering.
    const auto silent_proxy = [&](Step step) {
        return proxied && step == Step::tls && connect_status == 0 ? Step::connection : step;
    };
    if (w.timed_out) return at(silent_proxy(*w.timed_out), Failure::timed_out);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return at(Step::name, Failure::not_found);
        case CURLE_COULDNT_CONNECT:
            if (proxied && connect_status == 407) return at(Step::connection, Failure::proxy_login);
            // The proxy answered, but would not reach the panel for us.
            if (proxied && connect_status != 0) return at(Step::answer, Failure::other);
            if (os_error == ECONNREFUSED) return at(Step::connection, Failure::refused);
            if (os_error == ENETUNREACH || os_error == EHOSTUNREACH) return at(Step::connection, Failure::unreachable);
            if (os_error == ETIMEDOUT) return at(Step::connection, Failure::timed_out);
            return at(Step::connection, Failure::other);
        case CURLE_OPERATION_TIMEDOUT:
            return at(silent_proxy(current_step(easy)), Failure::timed_out);
        case CURLE_PEER_FAILED_VERIFICATION: {
            long verified = 0;
            curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verified);
            if (verified == not_yet_valid || verified == expired) return at(Step::tls, Failure::certificate_dates);
            // The chain checked out: the name is what did not match.
            if (verified == 0) return at(Step::tls, Failure::certificate_name);
            return at(Step::tls, Failure::certificate_untrusted);
        }
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
            return at(Step::tls, Failure::other);
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING: {
            const Step step = current_step(easy);
            return at(step, step == Step::name ? Failure::other : Failure::reset);
        }
        default:
            return at(current_step(easy), Failure::other);
    }
}

}  // namespace

diagnostics::Probe probe_panel(const std::string& panel_url, milliseconds step_limit, bool network_available,
                               const std::function<void(const diagnostics::Probe&)>& route_known) {
    diagnostics::Probe p;
    p.network_available = network_available;
    p.step_limit = step_limit;
    const auto address = Url::parse(panel_url);
    p.host = address ? address->hostname() : panel_url;

    // The route as the web view takes it: the desktop's proxy settings, through GLib.
    const auto route_start = Clock::now();
    const auto answers = platform::proxies_for(panel_url);
    p.route_elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - route_start);
    if (!answers) {
        p.failed_at = Step::route;
        p.failure = Failure::other;
        p.error = answers.error();
        return p;
    }
    const auto route = proxy::first_usable(answers.value());
    if (!route) {
        p.failed_at = Step::route;
        p.failure = Failure::other;
        p.error = "nenhum proxy utilizável entre: ";
        for (const auto& answer : answers.value()) p.error += answer + " ";
        return p;
    }
    p.proxy = route->name;
    if (route_known) route_known(p);

    if (auto ready = updates::network_library_ready(); !ready) {
        p.failed_at = Step::name;
        p.failure = Failure::other;
        p.error = ready.error();
        return p;
    }
    const std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!easy) {
        p.failed_at = Step::name;
        p.failure = Failure::other;
        p.error = curl_easy_strerror(CURLE_FAILED_INIT);
        return p;
    }
    Watch watch;
    watch.step_limit = step_limit;
    watch.easy = easy.get();
    char description[CURL_ERROR_SIZE] = "";
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, panel_url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, description);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    // The first answer is the panel's word, a redirect to its login page included.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // The route decided above, and no proxy of the library's own from the environment.
    curl_easy_setopt(e, CURLOPT_PROXY, route->curl_proxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // The steps' own limits come first; these only stop a library that does not call back.
    const long limit_ms = static_cast<long>(step_limit.count());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 3 * limit_ms + 1000);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 4 * limit_ms + 1000);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &watch);

    const CURLcode code = curl_easy_perform(e);
    p.ended = {ended(e, CURLINFO_NAMELOOKUP_TIME_T), ended(e, CURLINFO_CONNECT_TIME_T),
               ended(e, CURLINFO_APPCONNECT_TIME_T), ended(e, CURLINFO_STARTTRANSFER_TIME_T)};
    p.total = ended(e, CURLINFO_TOTAL_TIME_T).value_or(milliseconds{0});
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    p.status = static_cast<int>(status);
    certificate(e, p);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && watch.enough)) return p;
    failure(e, code, watch, p);
    p.error = description[0] ? description : curl_easy_strerror(code);
    return p;
}

}  // namespace qv::network
