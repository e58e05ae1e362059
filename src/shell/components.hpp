#pragma once
// The shell's components that the program can switch on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace qv::shell {

using DeepLinkHandler = std::function<void(App&, const std::vector<Url>& links)>;

// One instance per user session: a second start hands its arguments over and ends.
// Links of the deep-link schemes among them go on to the deep-link handler.
std::unique_ptr<Component> single_instance(SecondStartHandler handler);

// Links of the program's own URL schemes, from the start and from later starts.
std::unique_ptr<Component> deep_link();

// Opening links outside the window, for the shell's own embedded pages.
std::unique_ptr<Component> link_opener();

// The deep-link facility, once the component is registered and started.
class DeepLinks {
public:
    virtual ~DeepLinks() = default;
    virtual void on_open(DeepLinkHandler handler) = 0;
    // The links the program was started with.
    [[nodiscard]] virtual Result<std::vector<Url>> current() const = 0;
};
DeepLinks* deep_links(App& app);

inline constexpr char deep_link_component_name[] = "deep-link";
inline constexpr char single_instance_component_name[] = "single-instance";
inline constexpr char link_opener_component_name[] = "abridor";

}  // namespace qv::shell
