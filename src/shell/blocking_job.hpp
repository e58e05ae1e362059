#pragma once
// Blocking work off the user-interface thread: the job runs on a worker thread, its
// outcome comes back on the main context.

#include <functional>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace qv::shell {

namespace detail {
// Runs `job` on a worker thread and then `done` on the main context. A job that ends
// abnormally (throws) gives done() an "erro interno: ..." error.
void run_blocking_erased(std::function<void()> job, std::function<void(const std::string* failure)> done);
}  // namespace detail

template <class T>
void run_blocking(std::function<Result<T>()> job, std::function<void(Result<T>)> done) {
    auto slot = std::make_shared<std::unique_ptr<Result<T>>>();
    detail::run_blocking_erased(
        [job = std::move(job), slot] { *slot = std::make_unique<Result<T>>(job()); },
        [done = std::move(done), slot](const std::string* failure) {
            if (failure || !*slot) {
                done(Error{"erro interno: " + (failure ? *failure : std::string("a tarefa nao terminou"))});
            } else {
                done(std::move(**slot));
            }
        });
}

}  // namespace qv::shell
