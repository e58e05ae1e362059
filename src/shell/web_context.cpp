#include "shell/web_context.hpp"

namespace qv::shell {
namespace {

// The engine's default limit is the machine's memory up to 3 GB, so that it gives
// memory back only near a gigabyte: the panel stays open all day, and what a day of
// pages leaves behind would stay with it. With a lower limit the engine releases
// caches and collects garbage from a third of it (and harder from half), never killing
// a process; the page keeps working, and what it really uses is never refused.
constexpr unsigned page_memory_limit_mb = 256;
constexpr unsigned network_memory_limit_mb = 192;
// How often the processes look at their memory (the engine's default is 30 s).
constexpr double memory_check_seconds = 5;

UnrefPtr<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free> memory_settings(unsigned limit_mb) {
    UnrefPtr<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free> settings(
        webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(settings.get(), limit_mb);
    webkit_memory_pressure_settings_set_poll_interval(settings.get(), memory_check_seconds);
    return settings;
}

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context() {
    webkit_network_session_set_memory_pressure_settings(memory_settings(network_memory_limit_mb).get());
    auto context = GObjectPtr<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(g_object_new(
        WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory_settings(page_memory_limit_mb).get(), nullptr)));
    return context;
}

void turn_spelling_on(WebKitWebContext* context) {
    const char* languages[] = {"pt_BR", nullptr};
    webkit_web_context_set_spell_checking_languages(context, languages);
    // The engine keeps only the languages it found a dictionary for.
    const char* const* available = webkit_web_context_get_spell_checking_languages(context);
    webkit_web_context_set_spell_checking_enabled(context, available && available[0]);
}

}  // namespace qv::shell
