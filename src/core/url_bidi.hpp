#pragma once
// The Bidi rule of IDNA (RFC 5893, section 2), as UTS #46 applies it with CheckBidi:
// once any label of a name holds right-to-left text, every label must satisfy it.

#include <string>
#include <vector>

namespace qv::url_detail {

// The labels of one name as code points, after mapping (A-labels decoded). True when
// the name holds no right-to-left text (no character of Bidi class R, AL or AN), or
// when each of its non-empty labels satisfies the six conditions.
bool satisfies_bidi_rule(const std::vector<std::u32string>& labels);

}  // namespace qv::url_detail
