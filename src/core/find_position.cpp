/*
 * Keeps a match number counted from 1 and the total, wrapping at both ends.
 */
#include "core/find_position.hpp"

namespace qv::find {

void Position::found(unsigned total) {
    searched_ = true;
    total_ = total;
    current_ = total == 0 ? 0 : 1;
}

void Position::next() {
    // With 5 matches, 2 gives 3, and 5 gives 5 % 5 + 1 = 1.
    if (total_ > 0) current_ = current_ % total_ + 1;
}

void Position::previous() {
    if (total_ > 0) current_ = current_ <= 1 ? total_ : current_ - 1;
}

void Position::clear() { *this = Position{}; }

std::string Position::text() const {
    if (!searched_) return {};
    if (total_ == 0) return "Nenhum resultado";
    return std::to_string(current_) + " de " + std::to_string(total_);
}

}  // namespace qv::find
