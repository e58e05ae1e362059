#pragma once
// What differs between desktop systems. Each system gets one source file with these
// functions; this build carries the Linux one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/rendering_rule.hpp"
#include "core/result.hpp"

namespace qv::platform {

// Asks the system to open a URL with the user's default application and returns at
// once: an opener may wait for the browser it starts, and the window must not wait
// with it. Whatever the opener reports is ignored; it is reaped when it ends.
void open_url(std::string_view url);

// Starts the system opener on a file path or URL and returns once it has started;
// the opener keeps the program's standard streams. The error is the system's text.
Status start_opener(std::string_view target);

// The per-user data directory of the program with this identifier.
Result<std::filesystem::path> user_data_dir(std::string_view identifier);

// The per-user folder where the program keeps the state of its windows.
Result<std::filesystem::path> user_state_dir(std::string_view identifier);

// The user's folder for files that pages hand over (not created here).
std::filesystem::path downloads_folder();

// Shows a saved file to the user in the system's file manager (selected where the file
// manager can do that, otherwise by opening its folder). Returns at once.
void reveal_file(const std::filesystem::path& file);

// The desktop's proxy answers for an address, in its order ("direct://" for none),
// as the web view takes them: the same settings, the same resolver. Blocking (a PAC
// script may run): call it off the window's thread. The error is the system's text.
Result<std::vector<std::string>> proxies_for(const std::string& url);

// Whether the system says there is a network to reach the service through.
bool network_available();

// The folder where a user's printer queue applications live, under the home folder.
std::filesystem::path printer_queue_folder(const std::filesystem::path& home);

// What the display the toolkit has opened offers for GL: whether a context can be made
// there, and its renderer and vendor strings. Cheap enough for every start; no GL at
// all comes back as a report without GL.
rendering::GraphicsReport probe_graphics();

// The graphics devices EGL knows, each as the list of its extensions, asked before the
// toolkit opens its display and without loading any driver. nullopt where EGL cannot
// list its devices.
std::optional<std::vector<std::string>> graphics_devices();

// Gives back to the system the memory that the process's allocator holds free (what a
// page load's passing work left behind). Takes a few milliseconds at most.
void release_free_memory();

}  // namespace qv::platform
