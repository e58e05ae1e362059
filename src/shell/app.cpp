#include <algorithm>
#include <cstdio>

#include "core/event_words.hpp"
#include "shell/about_dialog.hpp"
#include "shell/app_impl.hpp"
#include "shell/assets.hpp"
#include "shell/blocking_job.hpp"
#include "shell/diagnosis_checks.hpp"
#include "shell/diagnosis_window.hpp"
#include "shell/download_file.hpp"
#include "shell/platform.hpp"
#include "shell/rendering.hpp"
#include "shell/web_context.hpp"
#include "shell/web_session.hpp"
#include "shell/web_window.hpp"

namespace qv::shell {

Builder& Builder::component(std::unique_ptr<Component> c) {
    components_.push_back(std::move(c));
    return *this;
}
Builder& Builder::commands(Dispatch d) {
    dispatch_ = std::move(d);
    return *this;
}
Builder& Builder::setup(SetupStep s) {
    setup_ = std::move(s);
    return *this;
}

Result<int> Builder::run(const config::BuildConfig& config, int argc, char** argv) {
    auto app =
        std::make_unique<AppImpl>(config, std::move(components_), std::move(dispatch_), std::move(setup_), argc, argv);
    Result<int> status = app->build_and_run();
    // Once it has run, the application is left to the end of the process: its windows
    // and the engine's session need no tearing down on the way out.
    if (status) (void)app.release();
    return status;
}

AppImpl::AppImpl(const config::BuildConfig& config, std::vector<std::unique_ptr<Component>> components,
                 Dispatch dispatch, SetupStep setup, int argc, char** argv)
    : config_(config),
      log_(platform::user_state_dir(config.identifier), program_secrets()),
      components_(std::move(components)),
      dispatch_(std::move(dispatch)),
      setup_(std::move(setup)),
      argc_(argc),
      argv_(argv) {
    for (int i = 1; i < argc; ++i) start_args_.emplace_back(argv[i]);
}

AppImpl::~AppImpl() = default;

Component* AppImpl::component(const std::string& name) {
    for (auto& c : components_) {
        if (c->name() == name) return c.get();
    }
    return nullptr;
}

Result<std::filesystem::path> AppImpl::data_dir() const { return platform::user_data_dir(config_.identifier); }

Result<int> AppImpl::build_and_run() {
    const std::string id(config_.identifier);
    gapp_ = GObjectPtr<GApplication>::adopt(g_application_new(id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
    g_set_application_name(std::string(config_.product_name).c_str());

    // Components start in the order registered; the single-instance one, first, ends
    // this start here when another instance is running.
    for (auto& c : components_) {
        if (auto s = c->start(*this, config_); !s) return Error{c->name() + ": " + s.error()};
        if (handed_over_) return *handed_over_;
        for (auto& cmd : c->commands()) component_commands_.emplace(cmd.name, std::move(cmd));
    }
    // Only the instance that runs keeps a log: a start handed over has ended above.
    log_.record(event_words::start_kind, event_words::started(config_.product_name, config_.version));

    // Software GL is known before GTK starts where EGL lists only software devices; GTK
    // then sets no GL up at all. Anywhere else GTK's display is asked once it is open.
    const auto early_path = set_up_rendering_before_toolkit(platform::graphics_devices());
    if (!gtk_init_check()) {
        const Error error{"não foi possível abrir a tela (nenhum display disponível)"};
        log_.record(event_words::end_kind, error.text);
        return error;
    }
    rendering_path_ = early_path ? *early_path : set_up_rendering(platform::probe_graphics());
    web_context_ = make_web_context();
    // Each new page process learns the notification permissions again.
    connect<&AppImpl::give_notification_permissions>(web_context_.get(), "initialize-notification-permissions",
                                                     self_.weak());
    register_asset_scheme(web_context_.get(), config_);
    // The program's icons come with the binary; windows take them once their first
    // page has loaded (window_icon.hpp).
    install_actions();

    connect<&AppImpl::on_command_line>(gapp_.get(), "command-line", self_.weak());
    const int status = g_application_run(gapp_.get(), argc_, argv_);
    // The engine's processes end with this one: what they were saving would stay half-written.
    downloads_.abandon_all();
    log_.record(event_words::end_kind, event_words::ended(config_.product_name, config_.version, status));
    // The application outlives this (Builder::run): the log is written out now.
    log_.close();
    return status;
}

Status AppImpl::claim_single_instance() {
    GError* raw = nullptr;
    if (!g_application_register(gapp_.get(), nullptr, &raw)) {
        const GErrorPtr error(raw);
        return Error{error ? error->message : "falha desconhecida"};
    }
    // Another instance runs: it gets this start's command line and answers for it.
    if (g_application_get_is_remote(gapp_.get())) handed_over_ = g_application_run(gapp_.get(), argc_, argv_);
    return ok_status();
}

int AppImpl::on_command_line(GApplicationCommandLine* cl) {
    if (!g_application_command_line_get_is_remote(cl)) {
        if (set_up_) return 0;
        set_up_ = true;
        if (setup_) {
            if (auto s = setup_(*this); !s) {
                std::fprintf(stderr, "falha ao preparar a janela principal: %s\n", s.error().c_str());
                log_.record(event_words::start_kind, "falha ao preparar a janela principal: " + s.error());
                for (auto& w : windows_) w->close();
                return 101;
            }
        }
        remove_leftover_downloads();
        tell_unkept_login();
        return 0;
    }
    // A second start: hand its arguments and folder to the program's handler.
    gchar** raw = g_application_command_line_get_arguments(cl, nullptr);
    std::vector<std::string> args;
    for (int i = 1; raw && raw[i]; ++i) args.emplace_back(raw[i]);
    g_strfreev(raw);
    const gchar* cwd = g_application_command_line_get_cwd(cl);
    for (const auto& handler : second_start_) handler(*this, args, cwd ? cwd : "");
    return 0;
}

void AppImpl::remove_leftover_downloads() {
    // Half-written files of a run that ended while saving: nobody else removes them.
    const auto started = std::filesystem::file_time_type::clock::now();
    run_blocking<unsigned>(
        [folder = platform::downloads_folder(), started] { return remove_leftover_partials(folder, started); },
        // A folder that cannot be read now is tidied at a later start; nothing to tell.
        [](Result<unsigned>) {});
}

void AppImpl::install_actions() {
    GActionMap* map = G_ACTION_MAP(gapp_.get());
    auto quit = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("quit", nullptr));
    connect<&AppImpl::quit>(quit.get(), "activate", self_.weak());
    g_action_map_add_action(map, G_ACTION(quit.get()));

    auto about = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("about", nullptr));
    connect<&AppImpl::show_about_panel>(about.get(), "activate", self_.weak());
    g_action_map_add_action(map, G_ACTION(about.get()));

    auto diagnosis = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("diagnostico", nullptr));
    connect<&AppImpl::show_diagnosis>(diagnosis.get(), "activate", self_.weak());
    g_action_map_add_action(map, G_ACTION(diagnosis.get()));
}

Result<Window*> AppImpl::create_window(WindowOptions options) {
    if (window(options.label)) return Error{"já existe uma janela " + options.label};
    auto created = WebWindow::create(*this, std::move(options));
    if (!created) return Error{created.error()};
    windows_.push_back(std::move(created).value());
    g_application_hold(gapp_.get());
    return static_cast<Window*>(windows_.back().get());
}

Window* AppImpl::window(const std::string& label) {
    for (auto& w : windows_) {
        if (w->label() == label && !w->closed()) return w.get();
    }
    return nullptr;
}

WebWindow* AppImpl::open_popup(WebWindow& opener, bool approved) {
    auto created = WebWindow::create_popup(*this, opener, "janela-" + std::to_string(++popups_made_), approved);
    if (!created) return nullptr;
    windows_.push_back(std::move(created).value());
    g_application_hold(gapp_.get());
    return windows_.back().get();
}

void AppImpl::window_closed(WebWindow* w) {
    // The panel's pop-ups go with the window they belong to.
    if (!w->is_popup()) {
        for (auto& other : windows_) {
            if (other.get() != w && other->is_popup() && !other->closed()) other->close();
        }
    }
    // Closed pop-ups are let go once their window's destruction is over.
    if (!sweep_pending_) {
        sweep_pending_ = true;
        run_when_idle([self = self_.weak()] {
            if (AppImpl* app = self.get()) {
                app->sweep_pending_ = false;
                std::erase_if(app->windows_, [](const auto& w) { return w->is_popup() && w->closed(); });
            }
        });
    }
    g_application_release(gapp_.get());
}

std::vector<std::string> AppImpl::component_page_scripts() const {
    std::vector<std::string> scripts;
    for (const auto& c : components_) {
        for (auto& s : c->page_scripts()) scripts.push_back(std::move(s));
    }
    return scripts;
}

void AppImpl::tell_unkept_login() {
    // The panel still works; the user only has to log in again at every start, and is
    // told why rather than left to wonder.
    if (!cookie_problem_ || windows_.empty()) return;
    std::fprintf(stderr, "aviso: o login não será guardado: %s\n", cookie_problem_->c_str());
    windows_.front()->show_notice("login", "O login não será guardado neste computador: " + *cookie_problem_, {},
                                  std::nullopt);
}

WebKitNetworkSession* AppImpl::network_session() {
    if (!session_) {
        NetworkSession made = make_network_session(config_.identifier, data_dir(), web_context_.get());
        session_ = std::move(made.session);
        cookie_problem_ = std::move(made.cookie_problem);
        connect<&AppImpl::on_download_started>(session_.get(), "download-started", self_.weak());
    }
    return session_.get();
}

void AppImpl::allow_notifications_for(const WebWindow& w) {
    const auto origin = w.notifying_origin();
    if (!origin) return;
    const std::string text = origin->origin();
    if (std::find(notifying_origins_.begin(), notifying_origins_.end(), text) != notifying_origins_.end()) return;
    notifying_origins_.push_back(text);
    give_notification_permissions();
}

void AppImpl::give_notification_permissions() {
    GList* allowed = nullptr;
    for (const auto& origin : notifying_origins_)
        allowed = g_list_prepend(allowed, webkit_security_origin_new_for_uri(origin.c_str()));
    webkit_web_context_initialize_notification_permissions(web_context_.get(), allowed, nullptr);
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

void AppImpl::compile_content_rules(const std::string& rules, std::function<void(WebKitUserContentFilter*)> ready) {
    if (!filter_store_) {
        // Compiled rules are a cache: made again from the text at every start.
        const std::string folder =
            (std::filesystem::path(g_get_user_cache_dir()) / std::string(config_.identifier) / "regras-de-conteudo")
                .string();
        filter_store_ =
            GObjectPtr<WebKitUserContentFilterStore>::adopt(webkit_user_content_filter_store_new(folder.c_str()));
    }
    auto bytes = GBytesPtr(g_bytes_new(rules.data(), rules.size()));
    using Ready = std::function<void(WebKitUserContentFilter*)>;
    webkit_user_content_filter_store_save(
        filter_store_.get(), "navegacao", bytes.get(), nullptr,
        [](GObject* store, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Ready> ready(static_cast<Ready*>(data));
            const UnrefPtr<WebKitUserContentFilter, webkit_user_content_filter_unref> filter(
                webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr));
            (*ready)(filter.get());
        },
        new Ready(std::move(ready)));
}

void AppImpl::text_field_in_use() {
    // Once for the run: where the dictionary is missing, asking again finds nothing more.
    if (!std::exchange(spelling_asked_, true)) turn_spelling_on(web_context_.get());
}

void AppImpl::release_memory_when_idle() {
    if (release_pending_) return;
    release_pending_ = true;
    run_when_idle(
        [self = self_.weak()] {
            if (AppImpl* app = self.get()) app->release_pending_ = false;
            platform::release_free_memory();
        },
        G_PRIORITY_LOW);
}

void AppImpl::quit() {
    for (auto& w : windows_) {
        if (!w->closed()) w->request_close();
    }
}

void AppImpl::show_about_panel() {
    GtkWindow* parent = windows_.empty() ? nullptr : windows_.front()->gtk_window();
    show_about(parent, config_);
}

void AppImpl::show_diagnosis() {
    if (DiagnosisWindow* open = diagnosis_.get()) return open->present();
    GtkWindow* parent = windows_.empty() ? nullptr : windows_.front()->gtk_window();

    DiagnosisSetup setup;
    setup.program = std::string(config_.product_name);
    if (const char* home = g_get_home_dir()) setup.secrets.home = home;
    setup.secrets.app_token = std::string(config::app_token());
    setup.jobs.push_back(program_job(config_, rendering_path_, gdk_display_get_default()));
    for (const auto& source : diagnosis_sources_) {
        if (source) setup.jobs.push_back(source());
    }

    // The folders the program and its engine keep things in, and where reports go.
    std::vector<DataFolder> folders;
    if (auto data = data_dir()) folders.push_back({"dados", "pasta de dados", data.value()});
    WebKitWebsiteDataManager* web_data = webkit_network_session_get_website_data_manager(network_session());
    if (!webkit_website_data_manager_is_ephemeral(web_data)) {
        if (const char* kept = webkit_website_data_manager_get_base_data_directory(web_data))
            folders.push_back({"web", "pasta de dados da web", kept});
        if (const char* cache = webkit_website_data_manager_get_base_cache_directory(web_data))
            folders.push_back({"cache", "pasta de cache", cache});
    }
    const auto state = platform::user_state_dir(config_.identifier);
    if (state) folders.push_back({"estado", "pasta de estado", state.value(), false, false});
    folders.push_back({"downloads", "pasta de downloads", platform::downloads_folder(), false, false});
    setup.jobs.push_back(data_job(std::move(folders), cookie_problem_));
    setup.read_log = log_reader(state);

    diagnosis_ = DiagnosisWindow::open(parent, std::move(setup));
}

void AppImpl::on_download_started(WebKitDownload* download) {
    // Files that pages hand over belong to the window whose page asked.
    WebKitWebView* view = webkit_download_get_web_view(download);
    for (auto& w : windows_) {
        if (view && w->web_view() == view) return w->on_download(download);
    }
    webkit_download_cancel(download);
}

void AppImpl::route_call(Call& call) {
    if (auto it = component_commands_.find(call.command); it != component_commands_.end()) {
        it->second.run(*this, call);
        return;
    }
    if (!dispatch_ || !dispatch_(*this, call)) call.responder.reject("comando " + call.command + " nao existe");
}

}  // namespace qv::shell
