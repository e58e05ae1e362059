#include "core/print_notices.hpp"

#include <algorithm>

namespace qv::print_watch {

bool NoticeBoard::held(const Key& key) const {
    return std::any_of(receipts_.begin(), receipts_.end(), [&](const auto& entry) {
        return entry.second.printer == key.first && entry.second.cause == key.second;
    });
}

bool NoticeBoard::printer_in_trouble(const std::string& printer) const {
    return std::any_of(receipts_.begin(), receipts_.end(), [&](const auto& entry) {
        return entry.second.printer == printer && entry.second.cause.has_value();
    });
}

NoticeStep NoticeBoard::update(std::uint64_t id, const std::string& printer, const Verdict& verdict) {
    Receipt& receipt = receipts_[id];
    receipt.printer = printer;
    const std::optional<Cause> before = receipt.cause;
    receipt.cause = verdict.cause;

    NoticeStep step;
    if (verdict.cause) {
        receipt.noticed = true;
        // Said once for every receipt it holds for; said again only after it stopped being true.
        if (announced_.insert({printer, *verdict.cause}).second) step = {NoticeStep::Kind::show, printer, *verdict.cause};
    }
    if (before && before != verdict.cause && !held({printer, *before})) {
        announced_.erase({printer, *before});
        if (step.kind == NoticeStep::Kind::none) step = {NoticeStep::Kind::hide, printer, *before};
    }
    const bool noticed = receipt.noticed;
    if (verdict.settled) {
        receipts_.erase(id);
        // A notice of how it ended stays for the user to read; the cause may be said
        // again for a later receipt.
        if (verdict.cause && !held({printer, *verdict.cause})) announced_.erase({printer, *verdict.cause});
    }
    if (verdict.fate == Fate::impresso && noticed) {
        // Another receipt of the same printer still in trouble keeps its notice up.
        step = printer_in_trouble(printer) ? NoticeStep{} : NoticeStep{NoticeStep::Kind::printed, printer, {}};
    }
    return step;
}

}  // namespace qv::print_watch
