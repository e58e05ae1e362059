#pragma once
// Where the keyboard focus goes next in a window: the page, then the window's own parts
// that are showing (its notices' buttons, the find bar), then the page again. Tab moves
// one control at a time, from the page's last control to the first native one and
// from the last native one back to the page's first; F6 moves a region at a time and
// comes back to the page where its focus was.

#include <cstddef>
#include <optional>
#include <vector>

namespace qv::focus {

enum class Move { tab_forward, tab_backward, region_forward, region_backward };

struct Stop {
    enum class Kind {
        page_first,  // the page's first control
        page_last,   // the page's last control
        page,        // the page, where its focus was
        control,     // the native control `index` (counted over every region)
    };
    Kind kind = Kind::page;
    std::size_t index = 0;
    bool operator==(const Stop&) const = default;
};

// `regions`: how many focusable controls each native region shows, in order (0 for a
// region that is not showing). `at`: the native control that has the focus (counted
// over every region), or nothing when the page has it (or nothing has, after the
// page gave it up).
Stop next(const std::vector<std::size_t>& regions, std::optional<std::size_t> at, Move move);

}  // namespace qv::focus
