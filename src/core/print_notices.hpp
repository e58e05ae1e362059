#pragma once
// The window's word on every receipt being followed: one notice per printer and cause,
// however many receipts share it; taken away when no receipt has that cause any more;
// and a brief "Cupom impresso" when a receipt that was under a notice prints after all.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/print_watch.hpp"

namespace qv::print_watch {

struct NoticeStep {
    enum class Kind {
        none,
        show,     // the notice for `printer` and `cause`
        hide,     // the notice for `printer` and `cause`, if it is still the one shown
        printed,  // printed_after_all, in place of the printer's notice
    };
    Kind kind = Kind::none;
    std::string printer;
    Cause cause = Cause::still_waiting;
};

class NoticeBoard {
public:
    // `receipt` names one followed receipt (unique while it is followed); `verdict` is
    // what it was last judged. A settled receipt is forgotten.
    NoticeStep update(std::uint64_t receipt, const std::string& printer, const Verdict& verdict);

private:
    struct Receipt {
        std::string printer;
        std::optional<Cause> cause;
        bool noticed = false;  // a notice was shown for it, or one it shared
    };
    using Key = std::pair<std::string, Cause>;
    [[nodiscard]] bool held(const Key& key) const;
    [[nodiscard]] bool printer_in_trouble(const std::string& printer) const;

    std::map<std::uint64_t, Receipt> receipts_;
    std::set<Key> announced_;  // shown, and still true of some receipt
};

}  // namespace qv::print_watch
