// Quorvane Administrador: the administrator's panel of the web service in a window of
// its own, with receipt printing, self-update, one instance and deep links.
#include <csignal>
#include <cstdio>
#include <string>

#include "commands/dispatch.hpp"
#include "config/build_config.hpp"
#include "instance/instance.hpp"
#include "shell/components.hpp"
#include "shell/shell.hpp"
#include "window/window_setup.hpp"

int main(int argc, char** argv) {
    // A write to a pipe whose reader has gone must come back as an error, not end the
    // program; child processes get the default back.
    std::signal(SIGPIPE, SIG_IGN);

    const qv::commands::Commands commands;
    qv::shell::Builder builder;
    builder.component(qv::shell::single_instance(qv::instance::on_second_start))
        .component(qv::shell::deep_link())
        .component(qv::shell::link_opener())
        .commands(commands.dispatcher())
        .setup([commands](qv::shell::App& app) {
            commands.offer_diagnosis(app);
            return qv::window::setup_main_window(app);
        });

    const qv::config::BuildConfig& config = qv::config::build_config();
    const qv::Result<int> status = builder.run(config, argc, argv);
    if (status) return status.value();
    const std::string product(config.product_name);
    std::fprintf(stderr, "erro ao iniciar o %s: %s\n", product.c_str(), status.error().c_str());
    return 101;
}
