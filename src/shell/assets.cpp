// The shell's own origin: every request on it is answered from the embedded assets.
#include "shell/assets.hpp"

#include <brotli/decode.h>
#include <webkit/webkit.h>

#include <memory>

#include "core/shell_origins.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {

Result<std::string> expand_asset(const config::Asset& asset) {
    std::string out;
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return Error{"sem memória para descompactar"};
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> guard(state,
                                                                                       BrotliDecoderDestroyInstance);
    size_t available_in = asset.brotli.size();
    const uint8_t* next_in = asset.brotli.data();
    char buffer[65536];
    for (;;) {
        size_t available_out = sizeof buffer;
        auto* next_out = reinterpret_cast<uint8_t*>(buffer);
        const BrotliDecoderResult r =
            BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(buffer, sizeof buffer - available_out);
        if (r == BROTLI_DECODER_RESULT_SUCCESS) return out;
        if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return Error{"recurso embutido corrompido"};
    }
}

namespace {

// The asset for a request path: the path itself, else "/index.html" (the table's one
// page serves every path).
const config::Asset* find_asset(const config::BuildConfig& config, std::string_view path) {
    const config::Asset* fallback = nullptr;
    for (const auto& a : config.assets) {
        if (a.path == path) return &a;
        if (a.path == "/index.html") fallback = &a;
    }
    return fallback;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& config = *static_cast<const config::BuildConfig*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const config::Asset* asset = find_asset(config, path ? path : "/");
    auto fail = [&](const std::string& why) {
        const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
    };
    if (!asset) return fail("recurso inexistente");
    auto body = expand_asset(*asset);
    if (!body) return fail(body.error());
    auto* text = new std::string(std::move(body).value());
    const GBytesPtr bytes(g_bytes_new_with_free_func(
        text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text));
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    std::string mime(asset->mime_type);
    if (mime.rfind("text/", 0) == 0) mime += "; charset=utf-8";
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const config::BuildConfig& config) {
    webkit_web_context_register_uri_scheme(context, asset_scheme, serve, const_cast<config::BuildConfig*>(&config),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, asset_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, asset_scheme);
}

}  // namespace qv::shell
