#pragma once

#include "core/url.hpp"

namespace qv::window {

// Lets the window go to internal and service addresses; anything else, and service
// links marked abrir_fora=1, goes to the system's browser and is cancelled here.
bool navigation_decision(const Url& url);

}  // namespace qv::window
