#pragma once
// The program's embedded pages and scripts, served on the shell's own scheme.

#include <webkit/webkit.h>

#include <string>

#include "config/build_config.hpp"
#include "core/result.hpp"

namespace qv::shell {

// Serves the embedded assets on the shell's own scheme.
void register_asset_scheme(WebKitWebContext* context, const config::BuildConfig& config);

// Decompresses one stored Brotli asset.
Result<std::string> expand_asset(const config::Asset& asset);

}  // namespace qv::shell
