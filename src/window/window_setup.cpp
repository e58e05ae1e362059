#include "window/window_setup.hpp"

#include "config/build_config.hpp"
#include "instance/instance.hpp"
#include "window/navigation.hpp"

namespace qv::window {

std::string window_title() {
    return std::string(config::build_config().product_name) + " " + std::string(config::version());
}

std::string user_agent() {
    constexpr std::string_view browser =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";
    const std::string program = "QuorvaneSistemas/2 " + std::string(config::app_token());
    return std::string(browser) + " " + program + " v" + std::string(config::version());
}

Status setup_main_window(shell::App& app) {
    shell::WindowOptions options;
    options.label = config::main_window_label;
    // A panel address that does not parse leaves the window on the embedded splash page.
    options.start_url = Url::parse(config::service_settings().panel_url());
    options.start_embedded_path = "index.html";
    options.title = window_title();
    options.width = 1280;
    options.height = 800;
    options.min_width = 960;
    options.min_height = 640;
    // The user's own size, maximized state and zoom of the last run, where there are any.
    options.keeps_state = true;
    options.decide = decide;
    options.page_source = page_source;
    options.top_level_block_rules = top_level_block_rules();
    options.user_agent = user_agent();
    options.init_scripts = {std::string(config::script_back_button()), std::string(config::script_update_watcher())};

    auto window = app.create_window(std::move(options));
    if (!window) return Error{window.error()};
    instance::serve_start_up_link(app);
    return ok_status();
}

}  // namespace qv::window
