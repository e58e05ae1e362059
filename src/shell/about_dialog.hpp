#pragma once
// The About dialog: the program's name, version, description and icon.

#include <gtk/gtk.h>

#include "config/build_config.hpp"

namespace qv::shell {

void show_about(GtkWindow* parent, const config::BuildConfig& config);

}  // namespace qv::shell
