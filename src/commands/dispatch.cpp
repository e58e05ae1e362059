#include "commands/dispatch.hpp"

#include "commands/network/panel_probe.hpp"
#include "commands/printing/printing.hpp"
#include "commands/printing/printing_diagnosis.hpp"
#include "commands/printing/receipt_follower.hpp"
#include "commands/updates/updates.hpp"
#include "commands/updates/updates_diagnosis.hpp"
#include "config/build_config.hpp"
#include "core/call_arguments.hpp"
#include "core/command_names.hpp"
#include "core/event_words.hpp"
#include "core/text.hpp"
#include "shell/blocking_job.hpp"
#include "shell/local_clock.hpp"
#include "shell/platform.hpp"

namespace qv::commands {

struct Commands::Run {
    std::shared_ptr<printing::ReceiptFollower> follower;
    std::shared_ptr<updates::LastInstaller> last_installer = std::make_shared<updates::LastInstaller>();

    std::shared_ptr<printing::ReceiptFollower> receipts(shell::App& on) {
        if (!follower) follower = std::make_shared<printing::ReceiptFollower>(on);
        return follower;
    }
};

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

void start_imprimir_termica(shell::App& app, const std::shared_ptr<printing::ReceiptFollower>& follower,
                            shell::Call& call) {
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
        [&app, follower = std::weak_ptr(follower), printer, responder = call.responder, events = call.events,
         window = call.window_label](Result<printing::Sent> sent) {
            // The queue and lp's number, never the receipt's bytes.
            app.record_event(event_words::receipt_kind,
                             sent ? event_words::receipt_sent(printer, sent.value().job, sent.value().bytes)
                                  : event_words::receipt_not_sent(printer, sent.error()));
            if (!sent) return responder.reject(sent.error());
            // The page hears what lp said; what becomes of the receipt is followed after.
            responder.resolve(sent.value().bytes);
            if (auto f = follower.lock()) f->follow(printer, sent.value().job, window, events);
        });
}

void start_baixar_atualizacao(shell::App& app, shell::Call& call, const std::shared_ptr<updates::LastInstaller>& last) {
    auto url = arguments::required_text(call.args, "url");
    if (!url) return call.responder.reject(url.error());
    auto name = arguments::required_text(call.args, "nome");
    if (!name) return call.responder.reject(name.error());
    auto job = updates::prepare_download(url.value(), name.value(), app.data_dir(),
                                         config::service_settings().update_public_key);
    if (!job) return call.responder.reject(job.error());

    // The address goes to the log and the diagnosis without its query.
    const std::string address = event_words::address(job.value().url.href());
    const bool checked = job.value().key.has_value();
    app.record_event(event_words::installer_kind, event_words::installer_started(address));
    diagnostics::InstallerFetch fetch;
    fetch.when = shell::local_now();
    fetch.address = address;
    fetch.key_built_in = checked;
    auto facts = std::make_shared<updates::FetchFacts>();
    shell::run_blocking<std::string>(
        [job = std::move(job).value(), facts] { return updates::run_download(job, facts.get()); },
        [&app, address, checked, responder = call.responder, last = std::weak_ptr(last), fetch,
         facts](Result<std::string> saved) mutable {
            fetch.size = facts->size;
            fetch.signature_valid = facts->signature_valid;
            if (!saved) fetch.error = saved.error();
            if (auto kept = last.lock()) *kept = std::move(fetch);
            if (!saved) {
                app.record_event(event_words::installer_kind, event_words::installer_failed(address, saved.error()));
                return responder.reject(saved.error());
            }
            app.record_event(event_words::installer_kind,
                             event_words::installer_saved(address, facts->size.value_or(0), checked));
            // Whether the installer then opens is the system's business.
            (void)platform::start_opener(saved.value());
            responder.resolve(saved.value());
        });
}

bool dispatch(shell::App& app, shell::Call& call, Commands::Run& run) {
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
            start_imprimir_termica(app, run.receipts(app), call);
            break;
        case Command::baixar_atualizacao:
            start_baixar_atualizacao(app, call, run.last_installer);
            break;
    }
    return true;
}

}  // namespace

Commands::Commands() : run_(std::make_shared<Run>()) {}

shell::Dispatch Commands::dispatcher() const {
    return [run = run_](shell::App& app, shell::Call& call) { return dispatch(app, call, *run); };
}

void Commands::offer_diagnosis(shell::App& app) const {
    app.add_diagnosis_source(network::network_diagnosis());
    app.add_diagnosis_source(printing::printing_diagnosis(
        [run = std::weak_ptr(run_), app = &app]() -> std::shared_ptr<printing::ReceiptFollower> {
            auto held = run.lock();
            return held ? held->receipts(*app) : nullptr;
        }));
    app.add_diagnosis_source(updates::updates_diagnosis(run_->last_installer));
}

}  // namespace qv::commands
