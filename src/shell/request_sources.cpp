/*
 * Works out who asked for a navigation, new window or permission, and keeps that answer for the
 * events that follow from it. Facts read from the engine are judged by `trust::who_asked`; a
 * result not yet settled can go through `ask_page`, which adds the document's own account and
 * judges again. Answers are then filed by address in two bounded queues, one read repeatedly for
 * navigations and one used up by downloads. A navigation's source has to be remembered before
 * `top_level_started` is called for it, because redirects inherit what is recalled there.
 */
#include "shell/request_sources.hpp"

#include <algorithm>
#include <memory>

#include "shell/bridge.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {
namespace {

using trust::Source;

// Enough for the requests of a page being decided at once, and what follows them.
constexpr std::size_t remembered_requests = 64;
constexpr std::size_t remembered_program_loads = 16;

// Gives a 64-character key however long the address is. If GLib returns no checksum, the address
// itself is the key, so lookups still compare like with like.
std::string digest(const std::string& text) {
    const GCharPtr hex(g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.data(), static_cast<gssize>(text.size())));
    return hex ? hex.get() : text;
}

// The type check matters because JSC would turn a missing property into the text "undefined",
// which `target_of_link` would take for a frame's name. Empty text means the top document instead.
std::string property_text(JSCValue* object, const char* name) {
    const auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) return {};
    const GCharPtr text(jsc_value_to_string(value.get()));
    return text ? text.get() : std::string();
}

// Only a real boolean counts: a truthy 1 or "yes" from the page is false here.
bool property_true(JSCValue* object, const char* name) {
    const auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

std::optional<double> property_number(JSCValue* object, const char* name) {
    const auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_number(value.get())) return std::nullopt;
    return jsc_value_to_double(value.get());
}

// A link's target in the top-level document: its own browsing context, or a frame.
trust::Target target_of_link(const std::string& target) {
    // A top-level document has no parent, so these names all lead back to itself.
    if (target.empty() || target == "_self" || target == "_top" || target == "_parent") return trust::Target::top;
    if (target == "_blank") return trust::Target::either;
    return trust::Target::frame;
}

}  // namespace

void RequestSources::program_loads(const std::string& href) {
    program_loads_.push_back(href);
    // A load the program asked for and then replaced never reaches a decision.
    if (program_loads_.size() > remembered_program_loads) program_loads_.erase(program_loads_.begin());
}

void RequestSources::user_pressed() { last_press_us_ = g_get_monotonic_time(); }

// Returns nullopt for an address that does not parse, before any state changes, so no recorded
// program load is used up by it.
std::optional<GatheredRequest> RequestSources::gather(WebKitNavigationAction* action, trust::Kind kind,
                                                      const std::string& shown, const char* view_uri) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    auto address = Url::parse(uri ? uri : "");
    if (!address) return std::nullopt;

    GatheredRequest g;
    g.uri = uri;
    g.request.kind = kind;
    g.request.address = std::move(*address);
    g.request.user_gesture = webkit_navigation_action_is_user_gesture(action);
    g.request.redirect = webkit_navigation_action_is_redirect(action);
    const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    g.link = type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    g.last_press_us = last_press_us_;

    trust::Facts& f = g.facts;
    const auto shown_url = Url::parse(shown);
    // A shown address that cannot be parsed gets the least favourable reading, a foreign page.
    f.shown = shown_url ? page_source_(*shown_url) : Source::foreign_page;
    f.user_gesture = g.request.user_gesture;
    f.link = g.link;
    f.history = type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD || type == WEBKIT_NAVIGATION_TYPE_RELOAD;
    // Each recorded load explains one navigation: if the same address was recorded twice, the
    // first match uses up one entry and the other stays for the next. New windows never use one
    // up.
    const auto load = std::find(program_loads_.begin(), program_loads_.end(), g.request.address.href());
    if (kind == trust::Kind::navigation && load != program_loads_.end()) {
        program_loads_.erase(load);
        f.program_load = true;
    }
    // The flag is only ever raised here, so a chain from http to https still counts as having
    // crossed plain http; `top_level_started` sets it afresh.
    if (g.request.redirect && view_uri && g.uri == view_uri) {
        // The server of a top-level load sends it on: whoever asked for it asks again.
        f.top_level_redirect = true;
        f.top_level_source = top_level_source_;
        g.request.target = trust::Target::top;
        if (trust::plain_http(g.request.address)) top_level_plain_http_ = true;
    }
    f.referrer = referrer_of(request, shown);
    g.request.source = trust::who_asked(f);
    g.settled = !trust::page_can_tell(f);
    return g;
}

// The caller passes the shown document's source in `request.source`; it is copied into the facts
// before the verdict overwrites it.
GatheredRequest RequestSources::gather_gesture(trust::Request request) const {
    GatheredRequest g;
    g.request = std::move(request);
    g.facts.shown = g.request.source;
    g.facts.user_gesture = true;
    g.last_press_us = last_press_us_;
    g.request.source = trust::who_asked(g.facts);
    g.settled = !trust::page_can_tell(g.facts);
    return g;
}

// Static, and everything the callback needs travels in `Pending`, so the answer may arrive after
// the RequestSources object is gone.
void RequestSources::ask_page(WebKitWebView* view, GatheredRequest gathered,
                              std::function<void(GatheredRequest)> done) {
    struct Pending {
        GatheredRequest gathered;
        std::function<void(GatheredRequest)> done;
    };
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    // The address goes in as an argument, not spliced into the script, so quotes in it cannot
    // alter the code that runs.
    g_variant_dict_insert(&arguments, "endereco", "s", gathered.uri.c_str());
    webkit_web_view_call_async_javascript_function(
        view, "return __qvQuemPediu(endereco);", -1, g_variant_dict_end(&arguments), bridge_world, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes ownership back from the raw pointer, freeing the request once `done` has
            // returned.
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GatheredRequest& g = pending->gathered;
            const auto value = GObjectPtr<JSCValue>::adopt(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
            if (value && jsc_value_is_object(value.get())) {
                trust::PageAccount page;
                page.followed = property_true(value.get(), "seguido");
                page.followed_target = target_of_link(property_text(value.get(), "alvo"));
                // A missing or negative age leaves the field at its default instead of passing for
                // recent input.
                if (const auto age = property_number(value.get(), "idadeEntrada"); age && *age >= 0)
                    page.input_age_ms = *age;
                page.only_own_documents = property_true(value.get(), "soProprios");
                g.facts.page = page;
                // Read now, against the press the request was gathered with: a press
                // since then is not this request's.
                if (g.last_press_us)
                    g.facts.last_press_age_ms = static_cast<double>(g_get_monotonic_time() - *g.last_press_us) / 1000.0;
                if (page.followed) {
                    g.request.target = page.followed_target;
                    g.witnessed = true;
                }
            }
            // Reached with or without an answer, so `done` runs either way and the request is
            // always settled.
            g.request.source = trust::who_asked(g.facts);
            g.settled = true;
            pending->done(std::move(g));
        },
        new Pending{std::move(gathered), std::move(done)});
}

// An address has at most one entry, holding its latest source. Remembering it again moves it to
// the back, so it is dropped last when a 65th address pushes out the oldest.
void RequestSources::remember(const std::string& uri, Source source) {
    std::string key = digest(uri);
    remembered_.erase(
        std::remove_if(remembered_.begin(), remembered_.end(), [&](const Remembered& r) { return r.key == key; }),
        remembered_.end());
    remembered_.push_back({std::move(key), source});
    while (remembered_.size() > remembered_requests) remembered_.pop_front();
}

// Repeats are kept, unlike in `remember`: two vouchings for one address cover two downloads.
void RequestSources::vouch_for_download(const std::string& uri, Source source, bool plain_http_hop) {
    vouched_.push_back({digest(uri), {source, plain_http_hop}});
    while (vouched_.size() > remembered_requests) vouched_.pop_front();
}

// The newest vouching wins and is removed; with none left the source is unknown.
RequestSources::Vouched RequestSources::download_source(const std::string& uri) {
    const std::string key = digest(uri);
    for (auto it = vouched_.rbegin(); it != vouched_.rend(); ++it) {
        if (it->key != key) continue;
        const Vouched vouched = it->vouched;
        // A reverse iterator's `base()` is one element further on: for the entry at index 2 it
        // gives 3, so stepping once first gives 2, the entry itself. The copy above is needed
        // because erasing destroys it.
        vouched_.erase(std::next(it).base());
        return vouched;
    }
    return {};
}

// Leaves the entry in place, since a redirect, a response and a download may each ask about the
// same navigation.
std::optional<Source> RequestSources::recall(const std::string& uri) const {
    const std::string key = digest(uri);
    for (auto it = remembered_.rbegin(); it != remembered_.rend(); ++it) {
        if (it->key == key) return it->source;
    }
    return std::nullopt;
}

// Overwrites both values of the previous load, so neither its source nor its plain-http mark
// carries over. An address nobody remembered counts as unknown.
void RequestSources::top_level_started(const std::string& uri) {
    top_level_source_ = recall(uri).value_or(Source::unknown);
    const auto address = Url::parse(uri);
    top_level_plain_http_ = address && trust::plain_http(*address);
}

// Opaque origins all serialise as "null", so two unrelated ones would compare equal; they are
// therefore treated as another origin.
trust::Referrer RequestSources::referrer_of(WebKitURIRequest* request, const std::string& shown) {
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    if (!referrer) return trust::Referrer::none;
    const auto from = Url::parse(referrer);
    const auto page = Url::parse(shown);
    if (!from || !page || from->origin() == "null" || from->origin() != page->origin())
        return trust::Referrer::other_origin;
    return trust::Referrer::shown_origin;
}

}  // namespace qv::shell
