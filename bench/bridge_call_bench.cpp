// The program's own share of one bridge call, the part the engine's message does not
// cost: reading the relay's text, parsing the caller's and the window's addresses,
// the permission check, and writing the answer, for the call the round-trip figure
// times (versao_do_app). Set beside that figure (tenths of a millisecond), it tells
// how much of a call's time is the program's reading and checks.

#include "config/build_config.hpp"
#include "core/bridge_request.hpp"
#include "core/permissions.hpp"
#include "core/url.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <variant>

namespace {

void BM_VersionCall(benchmark::State& state) {
    const auto& permissions = qv::config::build_config().permissions;
    const std::string page = qv::config::service_settings().panel_url();
    const std::string message = page + "\n{\"id\":4711,\"cmd\":\"versao_do_app\",\"args\":{}}";
    qv::bridge::RequestReader reader;
    for (auto _ : state) {
        auto decoded = reader.decode(message);
        auto& request = std::get<qv::bridge::Request>(decoded);
        const auto caller = qv::Url::parse(request.href);
        const auto shown = qv::Url::parse(page);
        qv::permissions::PageOrigin origin;
        origin.url = caller;
        const bool granted = caller && shown && qv::same_origin(*caller, *shown) &&
                             qv::permissions::is_granted(permissions, request.command,
                                                         qv::config::main_window_label, origin);
        if (!granted) {
            state.SkipWithError("the call was refused: the figure would time the refusal");
            break;
        }
        nlohmann::json answer = {{"ok", granted}, {"valor", qv::config::version()}};
        answer["id"] = request.id;
        benchmark::DoNotOptimize(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}
BENCHMARK(BM_VersionCall);

}  // namespace
