/*
 * Keeps each window's size, maximized state and zoom in a key file with one group per window
 * label. Reading turns each key into an optional value by itself, so one bad entry does not cost
 * the others. Writing loads the file first, changes the label's four keys in memory, then replaces
 * the file in one go.
 */
#include "shell/window_state_file.hpp"

#include <glib/gstdio.h>

#include <cerrno>

#include "shell/file_descriptor.hpp"
#include "shell/gobject_ptr.hpp"

namespace qv::shell {
namespace {

using KeyFilePtr = UnrefPtr<GKeyFile, g_key_file_unref>;

constexpr const char* width_key = "largura";
constexpr const char* height_key = "altura";
constexpr const char* maximized_key = "maximizada";
constexpr const char* zoom_key = "zoom";

template <class T, class Get>
std::optional<T> value(GKeyFile* file, const std::string& group, const char* key, Get get) {
    GError* raw = nullptr;
    const T v = get(file, group.c_str(), key, &raw);
    // The getters return 0 or FALSE on failure, which a stored value can equal too, so only the
    // error tells them apart: "largura=0" gives 0, "largura=abc" gives nothing.
    if (raw) {
        g_error_free(raw);
        return std::nullopt;
    }
    return v;
}

}  // namespace

window_state::Saved read_window_state(const std::filesystem::path& file, const std::string& label) {
    window_state::Saved saved;
    const KeyFilePtr keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, nullptr)) return saved;
    saved.width = value<int>(keys.get(), label, width_key, g_key_file_get_integer);
    saved.height = value<int>(keys.get(), label, height_key, g_key_file_get_integer);
    if (auto maximized = value<gboolean>(keys.get(), label, maximized_key, g_key_file_get_boolean))
        saved.maximized = *maximized != FALSE;
    saved.zoom = value<double>(keys.get(), label, zoom_key, g_key_file_get_double);
    return saved;
}

Status write_window_state(const std::filesystem::path& file, const std::string& label, const window_state::State& state) {
    const KeyFilePtr keys(g_key_file_new());
    // Other windows' values stay; a file that cannot be read is started afresh.
    (void)g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, nullptr);
    g_key_file_set_integer(keys.get(), label.c_str(), width_key, state.size.width);
    g_key_file_set_integer(keys.get(), label.c_str(), height_key, state.size.height);
    g_key_file_set_boolean(keys.get(), label.c_str(), maximized_key, state.maximized);
    g_key_file_set_double(keys.get(), label.c_str(), zoom_key, state.zoom);
    gsize length = 0;
    const GCharPtr text(g_key_file_to_data(keys.get(), &length, nullptr));

    const std::string folder = file.parent_path().string();
    // Succeeds when the folder already exists; 0700 applies only to folders made here. It must
    // come before the write, whose temporary file is created in that folder and then renamed over
    // the old one.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return Error{os_error_text(errno)};
    GError* raw = nullptr;
    if (!g_file_set_contents_full(file.c_str(), text.get(), static_cast<gssize>(length),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &raw)) {
        // Takes ownership, so the error is freed on return.
        const GErrorPtr error(raw);
        return Error{error ? error->message : "falha desconhecida"};
    }
    return ok_status();
}

}  // namespace qv::shell
