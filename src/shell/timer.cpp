// run_after: a task for the user-interface thread, later.
#include <glib.h>

#include "shell/shell.hpp"

namespace qv::shell {

// Moves the task to the heap and gives it to a one-shot timeout on GLib's default main context,
// whose destroy callback frees it.
void run_after(std::chrono::milliseconds delay, std::function<void()> task) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer p) -> gboolean {
            auto* run = static_cast<std::function<void()>*>(p);
            // An empty task is skipped, as calling it would throw std::bad_function_call into
            // GLib's C code.
            if (*run) (*run)();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace qv::shell
