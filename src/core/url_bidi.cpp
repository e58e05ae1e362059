/*
 * Decides whether the labels of one name may stand together, taking the Bidi class of each code
 * point from ICU. A first pass over all labels looks for right-to-left characters; without one the
 * name passes at once, otherwise each non-empty label is judged on its own. A label's first
 * character fixes its direction, which then selects the classes allowed inside it and at its end.
 */
#include "core/url_bidi.hpp"

#include <unicode/uchar.h>

namespace qv::url_detail {
namespace {

UCharDirection bidi_class(char32_t c) { return u_charDirection(static_cast<UChar32>(c)); }

bool is_rtl(UCharDirection d) { return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER; }

// Classes a label may hold besides its own direction's letters (conditions 2 and 5).
bool is_common(UCharDirection d) {
    switch (d) {
        case U_EUROPEAN_NUMBER:
        case U_EUROPEAN_NUMBER_SEPARATOR:
        case U_COMMON_NUMBER_SEPARATOR:
        case U_EUROPEAN_NUMBER_TERMINATOR:
        case U_OTHER_NEUTRAL:
        case U_BOUNDARY_NEUTRAL:
        case U_DIR_NON_SPACING_MARK:
            return true;
        default:
            return false;
    }
}

// The label must not be empty, since front() is read unconditionally; satisfies_bidi_rule skips
// empty ones.
bool satisfies_conditions(const std::u32string& label) {
    // 1: a letter of either direction first; it decides the label's direction.
    const UCharDirection first = bidi_class(label.front());
    // A leading digit fails here, so "1a" is refused once another label is right-to-left, yet
    // passes in a purely left-to-right name.
    if (first != U_LEFT_TO_RIGHT && first != U_RIGHT_TO_LEFT && first != U_RIGHT_TO_LEFT_ARABIC) return false;
    const bool rtl = first != U_LEFT_TO_RIGHT;

    // 3 and 6 look at the last character that is not a non-spacing mark.
    std::size_t end = label.size();
    while (end > 1 && bidi_class(label[end - 1]) == U_DIR_NON_SPACING_MARK) --end;
    // The loop stops at end == 1, so this index stays valid even for a label made of marks.
    const UCharDirection last = bidi_class(label[end - 1]);

    bool european = false, arabic = false;
    for (char32_t c : label) {
        const UCharDirection d = bidi_class(c);
        european = european || d == U_EUROPEAN_NUMBER;
        arabic = arabic || d == U_ARABIC_NUMBER;
        const bool own =
            rtl ? (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER) : d == U_LEFT_TO_RIGHT;
        if (!own && !is_common(d)) return false;  // 2 and 5
    }
    if (!rtl) return last == U_LEFT_TO_RIGHT || last == U_EUROPEAN_NUMBER;  // 6
    if (last != U_RIGHT_TO_LEFT && last != U_RIGHT_TO_LEFT_ARABIC && last != U_EUROPEAN_NUMBER &&
        last != U_ARABIC_NUMBER)
        return false;              // 3
    // European and Arabic digits may each appear in a right-to-left label, but not together.
    return !(european && arabic);  // 4
}

}  // namespace

bool satisfies_bidi_rule(const std::vector<std::u32string>& labels) {
    bool bidi_name = false;
    for (const auto& label : labels)
        for (char32_t c : label) bidi_name = bidi_name || is_rtl(bidi_class(c));
    if (!bidi_name) return true;
    for (const auto& label : labels)
        if (!label.empty() && !satisfies_conditions(label)) return false;
    return true;
}

}  // namespace qv::url_detail
