#include "commands/dispatch.hpp"

#include "core/call_arguments.hpp"
#include "commands/printing/printing.hpp"
#include "commands/printing/receipt_follower.hpp"
#include "commands/updates/updates.hpp"
#include "config/build_config.hpp"
#include "core/command_names.hpp"
#include "core/text.hpp"
#include "shell/blocking_job.hpp"
#include "shell/platform.hpp"

namespace qv::commands {
namespace {

nlohmann::json to_json(const printing::PrinterList& list) {
    // Object keys serialise in sorted order, which is the order pages expect:
    // lista, padrao, termica.
    return {{"lista", list.lista},
            {"padrao", list.padrao ? nlohmann::json(*list.padrao) : nlohmann::json(nullptr)},
            {"termica", list.termica ? nlohmann::json(*list.termica) : nlohmann::json(nullptr)}};
}

void run_impressoras(shell::Call& call) {
    auto list = printing::impressoras();
    if (!list) return call.responder.reject(list.error());
    call.responder.resolve(to_json(list.value()));
}

void run_abrir_fila(shell::Call& call) {
    auto name = arguments::required_text(call.args, "impressora");
    if (!name) return call.responder.reject(name.error());
    if (auto s = printing::abrir_fila(name.value()); !s) return call.responder.reject(s.error());
    call.responder.resolve(nullptr);
}

void start_imprimir_termica(const std::shared_ptr<printing::ReceiptFollower>& follower, shell::Call& call) {
    auto name = arguments::required_text(call.args, "impressora");
    if (!name) return call.responder.reject(name.error());
    auto data = arguments::required_text(call.args, "dados");
    if (!data) return call.responder.reject(data.error());
    auto title = arguments::optional_text(call.args, "titulo");
    if (!title) return call.responder.reject(title.error());

    const std::string printer(text::trim(name.value()));
    shell::run_blocking<printing::Sent>(
        [name = std::move(name).value(), data = std::move(data).value(), title = std::move(title).value()] {
            return printing::imprimir_termica(name, data, title);
        },
        [follower = std::weak_ptr(follower), printer, responder = call.responder, events = call.events,
         window = call.window_label](Result<printing::Sent> sent) {
            if (!sent) return responder.reject(sent.error());
            // The page hears what lp said; what becomes of the receipt is followed after.
            responder.resolve(sent.value().bytes);
            if (auto f = follower.lock()) f->follow(printer, sent.value().job, window, events);
        });
}

void start_baixar_atualizacao(shell::App& app, shell::Call& call) {
    auto url = arguments::required_text(call.args, "url");
    if (!url) return call.responder.reject(url.error());
    auto name = arguments::required_text(call.args, "nome");
    if (!name) return call.responder.reject(name.error());
    auto job = updates::prepare_download(url.value(), name.value(), app.data_dir(),
                                         config::service_settings().update_public_key);
    if (!job) return call.responder.reject(job.error());

    shell::run_blocking<std::string>([job = std::move(job).value()] { return updates::run_download(job); },
                                     [responder = call.responder](Result<std::string> saved) {
                                         if (!saved) return responder.reject(saved.error());
                                         // Whether the installer then opens is the system's business.
                                         (void)platform::start_opener(saved.value());
                                         responder.resolve(saved.value());
                                     });
}

bool dispatch(shell::App& app, shell::Call& call,
              std::shared_ptr<printing::ReceiptFollower>& follower) {
    const std::optional<Command> command = command_named(call.command);
    if (!command) return false;
    switch (*command) {
        case Command::versao_do_app:
            call.responder.resolve(std::string(config::version()));
            break;
        case Command::impressoras:
            run_impressoras(call);
            break;
        case Command::abrir_fila:
            run_abrir_fila(call);
            break;
        case Command::imprimir_termica:
            if (!follower) follower = std::make_shared<printing::ReceiptFollower>(app);
            start_imprimir_termica(follower, call);
            break;
        case Command::baixar_atualizacao:
            start_baixar_atualizacao(app, call);
            break;
    }
    return true;
}

}  // namespace

shell::Dispatch dispatcher() {
    // The receipts being followed belong to the program's run, not to one call.
    auto follower = std::make_shared<std::shared_ptr<printing::ReceiptFollower>>();
    return [follower](shell::App& app, shell::Call& call) { return dispatch(app, call, *follower); };
}

}  // namespace qv::commands
