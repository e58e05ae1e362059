/*
 * Components that give the program deep links, a single running instance, and the opening of links
 * and folders. The deep-link one reads its schemes from the settings in start(), keeps the
 * matching start arguments for current() and its query command, and passes links of later starts
 * to the handler set by on_open(). The single-instance one registers its handler and then claims
 * the instance. The opener keeps no state: its commands check an argument, start the platform's
 * opener and answer the page's call.
 */
#include "shell/components.hpp"

#include <filesystem>

#include "core/call_arguments.hpp"
#include "shell/platform.hpp"

namespace qv::shell {
namespace {

class DeepLinkComponent final : public Component, public DeepLinks {
public:
    std::string name() const override { return deep_link_component_name; }

    Status start(App& app, const config::BuildConfig& config) override {
        app_ = &app;
        // Exceptions are off here: malformed JSON gives a discarded value, which is no object, so
        // it ends in the same error as a missing list.
        const auto settings = nlohmann::json::parse(config.component_settings, nullptr, false);
        const nlohmann::json* schemes = nullptr;
        // Each level is checked before it is entered, because [] on a const JSON object requires
        // the key to exist.
        if (settings.is_object() && settings.contains(name()) && settings[name()].is_object() &&
            settings[name()].contains("desktop") && settings[name()]["desktop"].is_object() &&
            settings[name()]["desktop"].contains("schemes"))
            schemes = &settings[name()]["desktop"]["schemes"];
        // An empty list is accepted, and then no argument counts as a link.
        if (!schemes || !schemes->is_array())
            return Error{"configuração inválida: esperava desktop.schemes, uma lista de esquemas"};
        for (const auto& s : *schemes) {
            if (!s.is_string() || s.get<std::string>().empty())
                return Error{"configuração inválida: cada esquema deve ser um texto"};
            schemes_.push_back(s.get<std::string>());
        }
        // Needs schemes_ filled first, since links_among() filters by it.
        start_links_ = links_among(app.start_arguments());
        // Where links arrive as arguments of a new start, they go on to the deep-link
        // handler of the running instance.
        app.on_second_start([this](App&, const std::vector<std::string>& args, const std::string&) { deliver(args); });
        return ok_status();
    }

    std::vector<ComponentCommand> commands() override {
        return {{config::deep_link_query_command, [this](App&, Call& call) {
                     // Lists the links of the program's own start only; those of later starts
                     // reach the handler and are not added here.
                     nlohmann::json list = nlohmann::json::array();
                     for (const auto& u : start_links_) list.push_back(u.href());
                     call.responder.resolve(list);
                 }}};
    }

    DeepLinks* deep_links() override { return this; }
    // One handler is kept, so a second call replaces the first.
    void on_open(DeepLinkHandler handler) override { handler_ = std::move(handler); }
    // Gives a copy, empty when the program was started without links; it is never an error.
    Result<std::vector<Url>> current() const override { return start_links_; }

private:
    // Links that reach a running instance; without a handler they are dropped.
    void deliver(const std::vector<std::string>& args) {
        auto links = links_among(args);
        if (!links.empty() && handler_) handler_(*app_, links);
    }

private:
    // Keeps the order and the repeats of the arguments. With the scheme "abc" configured, a file
    // name that is no URL and a URL of another scheme are both left out.
    std::vector<Url> links_among(const std::vector<std::string>& args) const {
        std::vector<Url> links;
        for (const auto& a : args) {
            auto u = Url::parse(a);
            if (!u) continue;
            for (const auto& s : schemes_) {
                if (u->scheme() == s) {
                    links.push_back(*u);
                    // Stops at the first match, so a scheme configured twice does not add the same
                    // link twice.
                    break;
                }
            }
        }
        return links;
    }

    App* app_ = nullptr;
    std::vector<std::string> schemes_;
    std::vector<Url> start_links_;
    DeepLinkHandler handler_;
};

class SingleInstanceComponent final : public Component {
public:
    explicit SingleInstanceComponent(SecondStartHandler h) : handler_(std::move(h)) {}
    std::string name() const override { return single_instance_component_name; }

    Status start(App& app, const config::BuildConfig&) override {
        // Registered before the claim, so that a second start reported right after it finds the
        // handler in place. The lambda holds this, so the component must live as long as the app
        // may call it.
        app.on_second_start([this](App& a, const std::vector<std::string>& args, const std::string& cwd) {
            if (handler_) handler_(a, args, cwd);
        });
        return app.claim_single_instance();
    }

private:
    SecondStartHandler handler_;
};

class LinkOpenerComponent final : public Component {
public:
    std::string name() const override { return link_opener_component_name; }
    Status start(App&, const config::BuildConfig&) override { return ok_status(); }
    std::vector<std::string> page_scripts() const override { return {std::string(config::script_link_opener())}; }

    std::vector<ComponentCommand> commands() override {
        return {
            // The address scope of the permission table has been applied before this runs.
            {config::opener_open_url_command,
             [](App&, Call& call) {
                 const auto url = arguments::required_text(call.args, "url");
                 // Returning the reject answers the call and leaves, so that no path answers
                 // twice.
                 if (!url) return call.responder.reject(url.error());
                 if (auto s = platform::start_opener(url.value()); !s)
                     return call.responder.reject("nao consegui abrir: " + s.error());
                 call.responder.resolve(nullptr);
             }},
            {config::opener_reveal_command,
             [](App&, Call& call) {
                 const auto path = arguments::required_text(call.args, "path");
                 if (!path) return call.responder.reject(path.error());
                 // The folder that holds the path is opened, not the file: "/docs/a.pdf" gives
                 // "/docs". A bare "a.pdf" has an empty parent, which is not absolute and is
                 // refused below.
                 const std::filesystem::path folder = std::filesystem::path(path.value()).parent_path();
                 if (!folder.is_absolute()) return call.responder.reject("caminho invalido");
                 if (auto s = platform::start_opener(folder.string()); !s)
                     return call.responder.reject("nao consegui abrir: " + s.error());
                 call.responder.resolve(nullptr);
             }},
        };
    }
};

}  // namespace

std::unique_ptr<Component> single_instance(SecondStartHandler handler) {
    return std::make_unique<SingleInstanceComponent>(std::move(handler));
}
std::unique_ptr<Component> deep_link() { return std::make_unique<DeepLinkComponent>(); }
std::unique_ptr<Component> link_opener() { return std::make_unique<LinkOpenerComponent>(); }

// Null when no component is registered under that name. The pointer belongs to the component and
// must not be deleted or kept beyond it.
DeepLinks* deep_links(App& app) {
    Component* links = app.component(deep_link_component_name);
    return links ? links->deep_links() : nullptr;
}

}  // namespace qv::shell
