// Files the window's pages hand over: accepted as the trust decision says, saved, and
// the notice that offers them.
#include "shell/web_window.hpp"

#include "core/download_name.hpp"
#include "core/event_words.hpp"
#include "shell/download_file.hpp"
#include "shell/platform.hpp"

namespace qv::shell {
namespace {

// A download's notice: long enough to read and reach for a button; the file stays
// where it was saved.
constexpr char download_notice[] = "download";
constexpr std::chrono::seconds download_notice_time{20};
constexpr char plain_http_refused[] = "Download recusado: endereço sem https";

bool plain_http_address(const char* uri) {
    const auto address = Url::parse(uri ? uri : "");
    return address && trust::plain_http(*address);
}

}  // namespace

void WebWindow::refuse_download(WebKitDownload* download, const trust::Request& asked) {
    // The service's page is told when plain http alone kept its file away; anything
    // else asked for nothing it may have.
    const bool trusted = asked.source == trust::Source::service_page || asked.source == trust::Source::program;
    if (trusted && (asked.plain_http_hop || trust::plain_http(asked.address)))
        show_notice(download_notice, plain_http_refused, {}, download_notice_time);
    record_refusal(asked);
    webkit_download_cancel(download);
}

void WebWindow::on_download(WebKitDownload* download) {
    const char* address = webkit_uri_request_get_uri(webkit_download_get_request(download));
    auto asked = request_for(address, trust::Kind::download, trust::Target::either);
    if (!asked) {
        webkit_download_cancel(download);
        return;
    }
    const RequestSources::Vouched vouched = sources_.download_source(address);
    asked->source = vouched.source;
    asked->plain_http_hop = vouched.plain_http_hop;
    if (decide(*asked) != trust::Answer::allow) {
        refuse_download(download, *asked);
        return;
    }
    // The address it finally came from is known with the answer, before any byte is
    // kept: asked again then, a redirect to plain http ends it there. Connected before
    // the saver's own handler, which then never runs for it.
    connect<void(const char*)>(download, "decide-destination", [self = self_.weak(), download, arrived = *asked](
                                                                   const char*) mutable {
        WebKitURIResponse* response = webkit_download_get_response(download);
        arrived.plain_http_hop = plain_http_address(response ? webkit_uri_response_get_uri(response) : nullptr);
        WebWindow* w = self.get();
        if (w && w->decide(arrived) == trust::Answer::allow) return;
        g_signal_stop_emission_by_name(download, "decide-destination");
        if (w)
            w->refuse_download(download, arrived);
        else
            webkit_download_cancel(download);
    });
    app_.downloads().save(download, platform::downloads_folder(), [self = self_.weak()](Result<std::filesystem::path> saved) {
        WebWindow* w = self.get();
        // A window closed meanwhile took its downloads with it (Downloads::abandon_all).
        if (w)
            w->app_.record_event(event_words::download_kind, saved ? event_words::download_saved(saved.value().string())
                                                                   : event_words::download_failed(saved.error()));
        if (!w || !w->notice_) return;
        Notice& notice = *w->notice_;
        if (!saved) {
            notice.show(download_notice, "Não consegui baixar o arquivo: " + saved.error(), {}, download_notice_time);
            return;
        }
        const std::filesystem::path file = saved.value();
        std::vector<NoticeAction> actions;
        // A file that would run what it holds is shown in its folder, never opened from here.
        if (!downloads::runs_code_when_opened(file.filename().string()))
            actions.push_back({"Abrir", [file] { (void)platform::start_opener(file.string()); }});
        actions.push_back({"Mostrar na pasta", [file] { platform::reveal_file(file); }});
        notice.show(download_notice, file.filename().string() + " baixado", std::move(actions), download_notice_time);
    });
}

}  // namespace qv::shell
