// The program's own share of one bridge call, the part the engine's message does not
// cost: reading the relay's text, parsing the caller's and the window's addresses,
// the permission check, and writing the answer, for the call the round-trip figure
// times (versao_do_app). Set beside that figure (tenths of a millisecond), it tells
// how much of a call's time is the program's reading and checks.

#include "core/bridge_request.hpp"
#include "core/permissions.hpp"
#include "core/url.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <variant>

namespace {

const std::string page = "https://quorvane.com.br/app/administrador/";

qv::permissions::PermissionTable table() {
    qv::permissions::GrantSet everywhere;
    everywhere.window = "main";
    everywhere.embedded = true;
    everywhere.remote_patterns = {"https://quorvane.com.br/*", "https://www.quorvane.com.br/*"};
    everywhere.commands = {"impressoras", "imprimir_termica", "abrir_fila", "versao_do_app", "baixar_atualizacao"};
    return {{everywhere}};
}

void BM_VersionCall(benchmark::State& state) {
    const auto permissions = table();
    const std::string message = page + "\n{\"id\":4711,\"cmd\":\"versao_do_app\",\"args\":{}}";
    qv::bridge::RequestReader reader;
    for (auto _ : state) {
        auto decoded = reader.decode(message);
        auto& request = std::get<qv::bridge::Request>(decoded);
        const auto caller = qv::Url::parse(request.href);
        const auto shown = qv::Url::parse(page);
        qv::permissions::PageOrigin origin;
        origin.url = caller;
        bool granted = caller && shown && caller->scheme() == shown->scheme() && caller->hostname() == shown->hostname() &&
                       caller->port() == shown->port() &&
                       qv::permissions::is_granted(permissions, request.command, "main", origin);
        nlohmann::json answer = {{"ok", granted}, {"valor", "0.1.7"}};
        answer["id"] = request.id;
        benchmark::DoNotOptimize(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}
BENCHMARK(BM_VersionCall);

}  // namespace
