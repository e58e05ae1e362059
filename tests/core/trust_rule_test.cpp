#include "core/trust_rule.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using qv::trust::Answer;
using qv::trust::Kind;
using qv::trust::Permission;
using qv::trust::Source;
using qv::trust::Target;

constexpr char host[] = "quorvane.com.br";

constexpr auto P = Source::program;
constexpr auto S = Source::service_page;
constexpr auto F = Source::foreign;
constexpr auto FP = Source::foreign_page;
constexpr auto U = Source::unknown;
constexpr auto top = Target::top;
constexpr auto frame = Target::frame;
constexpr auto either = Target::either;
constexpr auto allow = Answer::allow;
constexpr auto out = Answer::open_outside;
constexpr auto refuse = Answer::refuse;

// One row of the model: who asks, for what, and the answer.
struct Row {
    Kind kind;
    std::string address;
    Source source;
    Target target;
    bool gesture;
    bool redirect;
    Answer answer;
    Permission permission = Permission::other;
    bool proxy = false;
    bool plain_http_hop = false;
};

Row nav(std::string address, Source s, Target t, Answer a, bool gesture = false) {
    return {Kind::navigation, std::move(address), s, t, gesture, false, a};
}
Row redirected(std::string address, Source s, Target t, Answer a) {
    return {Kind::navigation, std::move(address), s, t, false, true, a};
}
Row window(std::string address, Source s, bool gesture, Answer a) {
    return {Kind::new_window, std::move(address), s, either, gesture, false, a};
}
Row download(std::string address, Source s, Answer a) {
    return {Kind::download, std::move(address), s, either, false, false, a};
}
Row permission(std::string address, Source s, Permission p, Answer a) {
    return {Kind::permission, std::move(address), s, either, true, false, a, p};
}
Row download_via_plain_http(std::string address, Source s, Answer a) {
    Row r = download(std::move(address), s, a);
    r.plain_http_hop = true;
    return r;
}
Row login(std::string protection_space, bool proxy, Answer a) {
    Row r{Kind::login, std::move(protection_space), U, either, false, false, a};
    r.proxy = proxy;
    return r;
}

const char* name(Source s) {
    switch (s) {
        case Source::program:
            return "program";
        case Source::service_page:
            return "service page";
        case Source::foreign:
            return "foreign";
        case Source::foreign_page:
            return "foreign page";
        case Source::unknown:
            return "unknown";
    }
    return "?";
}

void PrintTo(const Row& r, std::ostream* os) {
    static const char* kinds[] = {"navigation", "new window", "download", "permission", "login"};
    static const char* targets[] = {"top", "frame", "either"};
    *os << kinds[static_cast<int>(r.kind)] << " to " << r.address.substr(0, 80) << " by " << name(r.source) << " ("
        << targets[static_cast<int>(r.target)] << (r.gesture ? ", clicked" : "") << (r.redirect ? ", redirect" : "")
        << (r.kind == Kind::permission && r.permission == Permission::notifications ? ", notifications" : "")
        << (r.proxy ? ", proxy" : "") << (r.plain_http_hop ? ", through plain http" : "")
        << ")";
}

class TrustModel : public testing::TestWithParam<Row> {};

TEST_P(TrustModel, AnswersAsTheModelSays) {
    const Row& r = GetParam();
    const auto address = qv::Url::parse(r.address);
    ASSERT_TRUE(address) << r.address;
    qv::trust::Request request;
    request.kind = r.kind;
    request.address = *address;
    request.source = r.source;
    request.target = r.target;
    request.user_gesture = r.gesture;
    request.redirect = r.redirect;
    request.permission = r.permission;
    request.proxy = r.proxy;
    request.plain_http_hop = r.plain_http_hop;
    EXPECT_EQ(qv::trust::decide(request, host), r.answer);
}

const std::string panel = "https://quorvane.com.br/app/administrador/clientes";
const std::string marked = "https://quorvane.com.br/relatorio?abrir_fora=1";
const std::string other = "https://pagamentos.example/checkout";
const std::string cups = "http://localhost:631/admin";
const std::string long_query(300 * 1024, 'a');

INSTANTIATE_TEST_SUITE_P(
    Navigations, TrustModel,
    testing::Values(
        // The service: anything may load it in a frame; only the service or the program
        // may make it the top document (what cannot be accounted for would let a frame
        // choose what the panel shows, or put plain http in its place).
        nav(panel, S, top, allow), nav(panel, P, top, allow), nav(panel, U, top, refuse), nav(panel, F, top, refuse),
        nav("http://quorvane.com.br/x", U, top, refuse), nav("http://quorvane.com.br/x", F, top, refuse),
        nav("http://quorvane.com.br/x", F, top, refuse, true), nav("http://quorvane.com.br/x", U, either, refuse),
        nav("http://quorvane.com.br/x", F, frame, refuse, true), nav("http://quorvane.com.br/x", FP, top, allow),
        nav(panel, F, frame, allow), nav(panel, F, either, allow), nav("http://quorvane.com.br/x", S, top, allow),
        nav("https://www.quorvane.com.br/x", F, top, refuse), nav("https://quorvane.com.br:8443/x", S, top, allow),
        nav("HTTPS://QUORVANE.COM.BR/X", S, top, allow), nav("https://quorvane%2Ecom%2Ebr/x", F, top, refuse),
        nav("https://svc:pw@quorvane.com.br/x", F, top, refuse),
        // A foreign top page has the top frame for its own: it moves within what the
        // window shows (back to the service too), and nothing more.
        nav(panel, FP, top, allow), nav(cups, FP, top, allow), nav(other, FP, top, refuse),
        nav(other, FP, frame, allow), nav(marked, FP, either, refuse),
        nav("mailto:a@quorvane.com.br", FP, top, refuse, true), nav("data:text/html,oi", FP, top, refuse),
        nav("quorvane-app://localhost/index.html", FP, top, refuse),
        // This machine: in the window for the service and the program alone.
        nav(cups, S, top, allow), nav(cups, P, top, allow), nav(cups, F, top, refuse), nav(cups, U, top, refuse),
        nav(cups, F, frame, allow), nav("http://0x7f.1/", F, top, refuse), nav("http://0x7f.1/", S, top, allow),
        // abrir_fora=1: the service sends its own link out, clicked or not; nobody else can.
        nav(marked, S, either, out), nav(marked, S, top, out, true), nav(marked, P, top, out),
        nav(marked, F, either, refuse), nav(marked, F, frame, refuse, true), nav(marked, U, either, refuse),
        redirected(marked, S, top, out), redirected(marked, F, top, refuse),
        // Other sites: frames keep them; the top document goes to the browser when the
        // service or the program sends it there, and nowhere when anything else does.
        nav(other, S, top, out), nav(other, P, top, out), nav(other, S, either, allow), nav(other, F, either, allow),
        nav(other, F, frame, allow, true), nav(other, F, top, refuse), nav(other, F, top, refuse, true),
        nav(other, U, top, refuse), redirected(other, P, top, out), redirected(other, U, top, refuse),
        // A user name and password do not make another host the service or this machine.
        nav("https://quorvane.com.br:1@evil.example/", F, top, refuse),
        nav("https://quorvane.com.br:1@evil.example/", U, top, refuse),
        nav("https://quorvane.com.br:1@evil.example/", S, top, out),
        nav("https://localhost:1@evil.example/", F, top, refuse),
        nav("https://127.0.0.1:1@evil.example/x", U, top, refuse),
        nav("https://quorvane.com.br@evil.example/", F, either, allow),
        // Names that only look like the service or this machine.
        nav("https://quorvane.com.br./x", F, top, refuse), nav("https://quorvane.com.br./x", S, top, out),
        nav("https://xquorvane.com.br/", U, top, refuse), nav("http://localhost./", F, top, refuse),
        nav("http://[::1]/", F, top, refuse), nav("http://[::1]/", S, top, out),
        nav("http://127.0.0.2/", U, top, refuse),
        // Mail and other applications: the service sends them out, clicked or not; a
        // foreign frame never does, and neither does a server's redirect.
        nav("mailto:suporte@quorvane.com.br", S, either, out), nav("mailto:suporte@quorvane.com.br", P, either, out),
        nav("mailto:suporte@quorvane.com.br", F, either, refuse, true), nav("smb://servidor/pasta", S, top, out, true),
        nav("smb://servidor/pasta", F, either, refuse, true), nav("smb://servidor/pasta", F, frame, refuse),
        nav("smb://servidor/pasta", U, either, refuse), nav("tel:+551130000000", U, either, refuse, true),
        redirected("smb://servidor/pasta", S, either, refuse),
        // Script addresses are never followed or handed on.
        nav("javascript:alert(1)", S, either, refuse, true), nav("vbscript:msgbox(1)", S, top, refuse, true),
        nav("vbscript:msgbox(1)", F, frame, refuse),
        // The program's own pages: the program alone opens them, never through a redirect.
        nav("quorvane-app://localhost/falha.html?endereco=x", P, top, allow),
        nav("quorvane-app://localhost/index.html", S, either, refuse, true),
        nav("quorvane-app://localhost/falha.html", F, frame, refuse),
        nav("quorvane-app://localhost/index.html", U, top, refuse),
        redirected("quorvane-app://localhost/index.html", P, top, refuse),
        // Documents made of data render where they were asked for; only the service's
        // become the top document, and about: never does (it would be its maker's). A
        // frame that may be the top document gets about:blank from the service alone.
        nav("data:text/html,oi", F, frame, allow), nav("data:text/html,oi", F, either, allow),
        nav("data:text/html,oi", F, top, refuse), nav("data:text/html,oi", S, top, allow),
        nav("blob:https://quorvane.com.br/6f1c", S, top, allow), nav("blob:https://maps.example/6f1c", F, top, refuse),
        nav("about:blank", F, frame, allow), nav("about:blank", F, top, refuse), nav("about:blank", S, top, refuse),
        nav("about:blank", S, either, allow), nav("about:blank", F, either, refuse),
        nav("about:blank", U, either, refuse), nav("about:srcdoc", U, either, allow),
        nav("about:srcdoc", S, top, refuse), nav("file:///etc/passwd", F, frame, allow),
        nav("file:///etc/passwd", U, top, refuse),
        // Very long addresses: refused whoever asks.
        nav("https://quorvane.com.br/?" + long_query, S, top, refuse),
        nav("mailto:a@quorvane.com.br?body=" + long_query, S, either, refuse),
        nav("https://pagamentos.example/?" + long_query, S, top, refuse)));

INSTANTIATE_TEST_SUITE_P(
    NewWindows, TrustModel,
    testing::Values(
        // The service's own https pop-ups open in a window of the program; other web
        // addresses the service asked for with a click go to the browser.
        window("https://quorvane.com.br/baixar/", S, true, allow),
        window("https://www.quorvane.com.br/recibo?id=4", S, true, allow),
        window("https://quorvane.com.br/baixar/", P, true, allow),
        window("https://quorvane.com.br/baixar/", S, false, refuse),
        window("https://quorvane.com.br/baixar/", F, true, refuse),
        window("https://quorvane.com.br/baixar/", U, true, refuse),
        window("https://quorvane.com.br/relatorio?abrir_fora=1", S, true, out),
        window("http://quorvane.com.br/baixar/", S, true, out),
        window("https://xquorvane.com.br/", S, true, out), window(other, S, true, out),
        window(other, P, true, out), window(other, S, false, refuse), window(other, F, true, refuse),
        window(other, U, true, refuse), window(other, FP, true, refuse), window(cups, S, true, refuse),
        window("http://127.0.0.1/", S, true, refuse), window("mailto:suporte@quorvane.com.br", S, true, refuse),
        window("data:text/html,oi", S, true, refuse), window("quorvane-app://localhost/index.html", S, true, refuse),
        window("file:///etc/hosts", S, true, refuse),
        window("https://quorvane.com.br:1@evil.example/", F, true, refuse)));

INSTANTIATE_TEST_SUITE_P(Downloads, TrustModel,
                         testing::Values(
                             // Only the service's page (and the program) starts one, and only of the service's
                             // files, this machine's or the page's own data.
                             download("https://quorvane.com.br/relatorio.csv", S, allow),
                             download("https://www.quorvane.com.br/x.pdf", S, allow),
                             download("https://quorvane.com.br/relatorio.csv", P, allow),
                             download("https://quorvane.com.br/relatorio.csv", F, refuse),
                             download("https://quorvane.com.br/relatorio.csv", U, refuse),
                             download("https://quorvane.com.br/relatorio.csv", FP, refuse),
                             download("data:text/csv,a%2Cb", S, allow), download("data:text/csv,a%2Cb", F, refuse),
                             download("data:text/csv,a%2Cb", U, refuse),
                             download("blob:https://quorvane.com.br/6f1c", S, allow),
                             download("blob:https://quorvane.com.br/6f1c", F, refuse),
                             download("blob:https://maps.example/6f1c", S, refuse),
                             download("blob:null/6f1c", S, refuse), download("http://localhost:8080/x", S, allow),
                             download("http://127.0.0.1:8080/x", S, allow),
                             // Nothing that crossed a network in the clear, even the service's own.
                             download("http://quorvane.com.br/boleto.pdf", S, refuse),
                             download("http://quorvane.com.br/boleto.pdf", P, refuse),
                             download("blob:http://quorvane.com.br/6f1c", S, refuse),
                             download_via_plain_http("https://quorvane.com.br/boleto.pdf", S, refuse),
                             download_via_plain_http("https://quorvane.com.br/boleto.pdf", P, refuse),
                             download("https://maps.example/mapa.pdf", S, refuse),
                             download("https://quorvane.com.br:1@maps.example/mapa.pdf", S, refuse),
                             download("file:///etc/passwd", S, refuse), download("ftp://quorvane.com.br/x", S, refuse),
                             download("data:text/plain," + std::string(1024 * 1024, 'a'), S, refuse)));

INSTANTIATE_TEST_SUITE_P(Permissions, TrustModel,
                         testing::Values(
                             // Notifications for the service's page alone; nothing else for anybody.
                             permission(panel, S, Permission::notifications, allow),
                             permission("https://loja.quorvane.com.br/", S, Permission::notifications, allow),
                             permission(panel, S, Permission::other, refuse),
                             permission(panel, F, Permission::notifications, refuse),
                             permission(panel, U, Permission::notifications, refuse),
                             permission(panel, P, Permission::notifications, refuse),
                             permission(other, F, Permission::notifications, refuse),
                             permission(other, S, Permission::notifications, refuse),
                             permission("http://quorvane.com.br/", S, Permission::notifications, refuse),
                             permission("http://localhost:8080/", FP, Permission::notifications, refuse),
                             permission("quorvane-app://localhost/index.html", P, Permission::other, refuse)));

INSTANTIATE_TEST_SUITE_P(Logins, TrustModel,
                         testing::Values(
                             // The service's https servers and the network's proxy may ask for a login;
                             // a site in a frame, the service over plain http and this machine may not.
                             login("https://quorvane.com.br:443/", false, allow),
                             login("https://loja.quorvane.com.br:8443/", false, allow),
                             login("http://quorvane.com.br:80/", false, refuse),
                             login("https://pagamentos.example:443/", false, refuse),
                             login("https://xquorvane.com.br:443/", false, refuse),
                             login("https://localhost:443/", false, refuse),
                             login("http://proxy.escritorio.example:3128/", true, allow)));

TEST(PageSource, OnlyHttpsPagesOfTheServiceAreTheService) {
    const std::pair<const char*, Source> cases[] = {
        {"https://quorvane.com.br/app/administrador/", S},
        {"https://www.quorvane.com.br/baixar/", S},
        {"https://loja.quorvane.com.br/", S},
        {"http://quorvane.com.br/app/administrador/", FP},
        {"https://xquorvane.com.br/", FP},
        {"https://quorvane.com.br.evil.example/", FP},
        {"http://localhost:8080/", FP},
        {"https://127.0.0.1/", FP},
        {"data:text/html,oi", FP},
        {"about:blank", FP},
        {"blob:https://quorvane.com.br/6f1c", FP},
        {"quorvane-app://localhost/falha.html", P},
    };
    for (const auto& [address, source] : cases) {
        const auto url = qv::Url::parse(address);
        ASSERT_TRUE(url) << address;
        EXPECT_EQ(qv::trust::page_source(*url, host), source) << address;
    }
}

}  // namespace
