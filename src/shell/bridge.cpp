#include "shell/bridge.hpp"

#include <algorithm>
#include <optional>
#include <variant>

#include "core/bridge_request.hpp"
#include "core/event_words.hpp"
#include "core/permissions.hpp"
#include "core/shell_origins.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {
namespace {

constexpr char bridge_handler[] = "qvPonte";

// A text of the relay's message, byte for byte: NUL characters are kept (a C string
// would end at the first one). An item that is no text (the relay sends null for a
// lifted text it could not pass on whole) becomes a byte that is never UTF-8, so that
// the call is refused rather than read with a text missing.
std::string relay_text(JSCValue* value) {
    if (!jsc_value_is_string(value)) return "\xFF";
    const GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return data ? std::string(data, size) : std::string();
}

// The relay posts address "\n" request, alone or, with lifted texts, as the first item
// of [text, lifted text, ...]. No more items are read than the decoder needs to see
// that a call carries too many.
struct RelayMessage {
    std::string text;
    std::vector<std::string> lifted;
};

// Whether the program has a command by this name at all: only such a name is repeated
// in the log, anything else being whatever a page sent.
bool listed(const permissions::PermissionTable& table, std::string_view command) {
    for (const auto& set : table.sets) {
        if (std::find(set.commands.begin(), set.commands.end(), command) != set.commands.end()) return true;
    }
    return false;
}

RelayMessage read_relay_message(JSCValue* message) {
    RelayMessage read;
    if (!jsc_value_is_array(message)) {
        read.text = relay_text(message);
        return read;
    }
    const GObjectPtr<JSCValue> length = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(message, "length"));
    const double count = std::min(jsc_value_to_double(length.get()), double(bridge::max_lifted + 2));
    for (guint i = 0; i < count; ++i) {
        const auto item = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property_at_index(message, i));
        if (i == 0)
            read.text = relay_text(item.get());
        else
            read.lifted.push_back(relay_text(item.get()));
    }
    return read;
}

}  // namespace

struct Responder::State {
    UnrefPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
    GObjectPtr<JSCContext> context;
    std::weak_ptr<DocumentGeneration> generation;
    std::uint64_t document = 0;
    nlohmann::json id;  // the call's number: a number or a short text, so echoing it is cheap
    bool answered = false;
    // A granted call's command, whose answer goes to the log.
    std::string command;
    RecordEvent record;

    State(WebKitScriptMessageReply* r, JSCContext* c, std::weak_ptr<DocumentGeneration> g, std::uint64_t d)
        : reply(webkit_script_message_reply_ref(r)),
          context(GObjectPtr<JSCContext>::share(c)),
          generation(std::move(g)),
          document(d) {}

    void answer(nlohmann::json message) {
        if (answered) return;
        answered = true;
        if (record) {
            std::optional<std::string> error;
            if (!message.value("ok", false)) error = message.value("erro", std::string());
            record(event_words::command_kind, event_words::command_answered(command, error));
        }
        auto shown = generation.lock();
        if (!shown || shown->current() != document) return;  // the page has gone
        message["id"] = id;
        const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context.get(), text.c_str()));
        webkit_script_message_reply_return_value(reply.get(), value.get());
    }
};

namespace {

// Answers are given on the user-interface thread, whichever thread finished the work.
void deliver(std::shared_ptr<Responder::State> state, nlohmann::json message) {
    if (g_main_context_is_owner(g_main_context_default())) {
        state->answer(std::move(message));
        return;
    }
    struct Pending {
        std::shared_ptr<Responder::State> state;
        nlohmann::json message;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            auto* pending = static_cast<Pending*>(p);
            pending->state->answer(std::move(pending->message));
            return G_SOURCE_REMOVE;
        },
        new Pending{std::move(state), std::move(message)}, [](gpointer p) { delete static_cast<Pending*>(p); });
}

}  // namespace

struct PageEvents::Target {
    std::weak_ptr<DocumentGeneration> generation;
    std::uint64_t document = 0;
};

void PageEvents::dispatch(const std::string& name, const nlohmann::json& detail) const {
    if (!target_) return;
    const auto shown = target_->generation.lock();
    if (!shown || shown->current() != target_->document || !shown->view()) return;
    // Both go into the script as JSON texts, so nothing in them can be read as code;
    // the page's own world, top document only: the page listens on its document.
    const nlohmann::json event_name = name;
    const std::string script = "document.dispatchEvent(new CustomEvent(" +
                               event_name.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
                               ", {detail: " + detail.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
                               "}));";
    webkit_web_view_evaluate_javascript(shown->view(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void Responder::resolve(const nlohmann::json& value) const { deliver(state_, {{"ok", true}, {"valor", value}}); }
void Responder::reject(const std::string& error) const { deliver(state_, {{"ok", false}, {"erro", error}}); }

void add_document_start_script(WebKitUserContentManager* ucm, std::string_view source, const char* world,
                               Frames frames) {
    const std::string text(source);
    const WebKitUserContentInjectedFrames where =
        frames == Frames::all ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    const UnrefPtr<WebKitUserScript, webkit_user_script_unref> script(
        world ? webkit_user_script_new_for_world(text.c_str(), where, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                 world, nullptr, nullptr)
              : webkit_user_script_new(text.c_str(), where, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                       nullptr));
    webkit_user_content_manager_add_script(ucm, script.get());
}

Bridge::Bridge(const permissions::PermissionTable& permissions, std::function<void(Call&)> route,
               const std::string& window_label, const std::string& shown_address, WebKitWebView* const& view,
               RecordEvent record)
    : permissions_(permissions),
      route_(std::move(route)),
      record_(std::move(record)),
      window_label_(window_label),
      shown_address_(shown_address),
      view_(view),
      generation_(std::make_shared<DocumentGeneration>(view)) {}

void Bridge::install(WebKitUserContentManager* ucm) {
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, bridge_handler, bridge_world);
    connect<&Bridge::on_message>(ucm, (std::string("script-message-with-reply-received::") + bridge_handler).c_str(),
                                 self_.weak());
    add_document_start_script(ucm, config::script_bridge_relay(), bridge_world);
    add_document_start_script(ucm, config::script_bridge_page());
}

bool Bridge::on_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    RelayMessage read = read_relay_message(message);
    on_call(read.text, std::move(read.lifted), reply, jsc_value_get_context(message));
    return true;
}

void Bridge::on_call(std::string_view message, std::vector<std::string> lifted, WebKitScriptMessageReply* reply,
                     JSCContext* context) {
    auto state = std::make_shared<Responder::State>(reply, context, generation_, generation_->current());
    Responder responder(state);
    // "<calling document's address>\n<the page's request as JSON>" and the texts the
    // page's bridge lifted out of it: the relay passes them on untouched. Any page can
    // send anything; the reading is bounded and refuses what no call looks like,
    // echoing the call's number when it could be read so that the page's promise settles.
    auto decoded = reader_.decode(message, std::move(lifted));
    if (auto* refusal = std::get_if<bridge::Refusal>(&decoded)) {
        state->id = std::move(refusal->id);
        responder.reject(refusal->text);
        record_(event_words::command_kind, event_words::call_refused(std::nullopt, "chamada malformada"));
        return;
    }
    auto& request = std::get<bridge::Request>(decoded);
    state->id = std::move(request.id);
    Call call{std::move(request.command), std::move(request.args), responder,
              PageEvents(std::make_shared<PageEvents::Target>(PageEvents::Target{generation_, state->document})),
              window_label_};

    // The caller is the top-level document that sent the call, and it must still be
    // the one the window has committed to.
    permissions::PageOrigin origin;
    const auto page = Url::parse(request.href);
    const auto committed = Url::parse(shown_address_);
    bool known_page = page && committed && same_origin(*page, *committed);
    // The engine runs a pop-up's pages with its opener's scripts and message handlers:
    // a call from a pop-up reaches the opener's bridge. The window's own document is
    // the one at the address the window shows (committed, or moved to within the page).
    const char* active = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    if (known_page && request.href != shown_address_ && !(active && request.href == active)) known_page = false;
    if (known_page) {
        origin.embedded = page->scheme() == asset_scheme;
        if (!origin.embedded) origin.url = page;
    }
    std::optional<std::string_view> address;
    if (call.args.is_object() && call.args.contains("url") && call.args["url"].is_string())
        address = call.args["url"].get_ref<const std::string&>();
    const auto named =
        listed(permissions_, call.command) ? std::optional<std::string_view>(call.command) : std::nullopt;
    if (!known_page || !permissions::is_granted(permissions_, call.command, window_label_, origin, address)) {
        responder.reject("comando " + call.command + " nao permitido nesta pagina");
        record_(event_words::command_kind, event_words::call_refused(named, "não permitido nesta página"));
        return;
    }
    if (!call.args.is_object()) {
        responder.reject("argumentos de " + call.command + " devem ser um objeto");
        record_(event_words::command_kind, event_words::call_refused(named, "argumentos que não são um objeto"));
        return;
    }
    state->command = call.command;
    state->record = record_;
    route_(call);
}

}  // namespace qv::shell
