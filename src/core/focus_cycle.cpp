/*
 * Works out the next keyboard stop from the region sizes, the focused control and the move, with
 * no state kept between calls. The regions are laid end to end in one numbering; Tab then steps by
 * one in it, while F6 finds the control's region and scans for a neighbour that has controls.
 * Running off either end gives a stop in the page.
 */
#include "core/focus_cycle.hpp"

namespace qv::focus {
namespace {

// The region a control is in, and where each region starts.
struct Layout {
    std::vector<std::size_t> starts;  // of every region, showing or not
    std::size_t total = 0;
};

Layout layout(const std::vector<std::size_t>& regions) {
    Layout l;
    for (std::size_t count : regions) {
        l.starts.push_back(l.total);
        l.total += count;
    }
    return l;
}

std::size_t region_of(const Layout& l, const std::vector<std::size_t>& regions, std::size_t control) {
    for (std::size_t r = 0; r < regions.size(); ++r) {
        // An empty region spans no numbers and never matches: sizes {2, 0, 3} start at 0, 2 and 2,
        // and control 2 belongs to region 2.
        if (control >= l.starts[r] && control < l.starts[r] + regions[r]) return r;
    }
    return regions.size();
}

Stop control(std::size_t index) { return {Stop::Kind::control, index}; }

}  // namespace

Stop next(const std::vector<std::size_t>& regions, std::optional<std::size_t> at, Move move) {
    const Layout l = layout(regions);
    // A control that is gone (its notice went meanwhile) counts as the page.
    if (at && *at >= l.total) at.reset();
    switch (move) {
        case Move::tab_forward:
            if (!at) return l.total ? control(0) : Stop{Stop::Kind::page_first};
            return *at + 1 < l.total ? control(*at + 1) : Stop{Stop::Kind::page_first};
        case Move::tab_backward:
            if (!at) return l.total ? control(l.total - 1) : Stop{Stop::Kind::page_last};
            return *at > 0 ? control(*at - 1) : Stop{Stop::Kind::page_last};
        case Move::region_forward: {
            const std::size_t from = at ? region_of(l, regions, *at) + 1 : 0;
            for (std::size_t r = from; r < regions.size(); ++r) {
                if (regions[r]) return control(l.starts[r]);
            }
            return {Stop::Kind::page};
        }
        case Move::region_backward: {
            // Starts one past the first candidate, since the loop decrements before it looks; the
            // unsigned index never goes below 0.
            std::size_t r = at ? region_of(l, regions, *at) : regions.size();
            while (r > 0) {
                --r;
                if (regions[r]) return control(l.starts[r]);
            }
            return {Stop::Kind::page};
        }
    }
    return {Stop::Kind::page};
}

}  // namespace qv::focus
