// Tasks for later on the user-interface thread.
#include "shell/callbacks.hpp"

#include "shell/shell.hpp"

namespace qv::shell {
namespace {

using Task = std::function<void()>;

void delete_task(gpointer task) { delete static_cast<Task*>(task); }

gboolean run_once(gpointer task) {
    // An empty function is skipped, since calling it would throw into GLib's C code.
    if (const auto& run = *static_cast<Task*>(task)) run();
    // Removing the source makes the task run once; GLib then calls delete_task, as it also does
    // for a source removed before its turn.
    return G_SOURCE_REMOVE;
}

}  // namespace

void run_when_idle(std::function<void()> task, int priority) {
    g_idle_add_full(priority, run_once, new Task(std::move(task)), delete_task);
}

// The delay must fit a guint: no negative values.
guint start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
    return g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_once,
                              new Task(std::move(task)), delete_task);
}

void run_after(std::chrono::milliseconds delay, std::function<void()> task) { start_timer(delay, std::move(task)); }

}  // namespace qv::shell
