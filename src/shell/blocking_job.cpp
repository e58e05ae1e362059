/*
 * Passes a Job through a GTask: the worker thread runs its work and notes any failure, then
 * finished() reads that on the caller's context and calls done. The two steps follow one another,
 * so the job needs no lock.
 */
#include "shell/blocking_job.hpp"

#include <gio/gio.h>

#include <exception>

#include "shell/gobject_ptr.hpp"

namespace qv::shell::detail {
namespace {

struct Job {
    std::function<void()> work;
    std::function<void(const std::string*)> done;
    std::string failure;
    bool failed = false;
};

void run_in_thread(GTask* task, gpointer, gpointer task_data, GCancellable*) {
    auto* job = static_cast<Job*>(task_data);
    try {
        job->work();
    } catch (const std::exception& e) {
        job->failed = true;
        job->failure = e.what();
    } catch (...) {
        job->failed = true;
        job->failure = "falha desconhecida na tarefa";
    }
    // The task succeeds even when the work threw: the failure travels in the job, and finished()
    // reads it there.
    g_task_return_boolean(task, TRUE);
}

void finished(GObject*, GAsyncResult* result, gpointer) {
    auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
    job->done(job->failed ? &job->failure : nullptr);
}

}  // namespace

void run_blocking_erased(std::function<void()> work, std::function<void(const std::string*)> done) {
    // The callback is delivered on the thread-default main context of the caller,
    // which for page calls is the user-interface thread.
    auto task = GObjectPtr<GTask>::adopt(g_task_new(nullptr, nullptr, finished, nullptr));
    g_task_set_task_data(task.get(), new Job{std::move(work), std::move(done), {}, false},
                         [](gpointer p) { delete static_cast<Job*>(p); });
    // The running task keeps a reference of its own, so the job outlives this function's pointer.
    g_task_run_in_thread(task.get(), run_in_thread);
}

}  // namespace qv::shell::detail
