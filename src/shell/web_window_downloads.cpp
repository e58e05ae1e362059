// Files the window's pages hand over: accepted as the trust decision says, saved, and
// the notice that offers them.
#include "shell/web_window.hpp"

#include "core/download_name.hpp"
#include "shell/download_file.hpp"
#include "shell/platform.hpp"

namespace qv::shell {
namespace {

// A download's notice: long enough to read and reach for a button; the file stays
// where it was saved.
constexpr char download_notice[] = "download";
constexpr std::chrono::seconds download_notice_time{20};

}  // namespace

void WebWindow::on_download(WebKitDownload* download) {
    const char* address = webkit_uri_request_get_uri(webkit_download_get_request(download));
    auto asked = request_for(address, trust::Kind::download, trust::Target::either);
    if (asked) asked->source = sources_.download_source(address);
    if (!asked || decide(*asked) != trust::Answer::allow) {
        webkit_download_cancel(download);
        return;
    }
    app_.downloads().save(download, platform::downloads_folder(), [self = self_.weak()](Result<std::filesystem::path> saved) {
        WebWindow* w = self.get();
        if (!w || !w->notice_) return;
        Notice& notice = *w->notice_;
        if (!saved) {
            notice.show(download_notice, "Nao consegui baixar o arquivo: " + saved.error(), {}, download_notice_time);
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
