#pragma once
// Domain names to ASCII: UTS #46 processing with the options the URL Standard uses,
// and the Punycode transform it relies on.

#include <optional>
#include <string>
#include <string_view>

namespace qv::url_detail {

// The URL Standard's domain parser with beStrict false. A name of ASCII alone is
// lower-cased and never fails UTS #46 processing, A-labels included; any other name
// goes through UTS #46 ToASCII with CheckHyphens off, CheckBidi and CheckJoiners on,
// STD3 rules off, non-transitional processing and no DNS length checks. Either way the
// empty result and forbidden domain code points fail. The input is valid UTF-8; the
// result is appended to out, and false means failure.
bool domain_to_ascii(std::string_view domain, std::string& out);

// RFC 3492 on UTF-8 text (no "xn--" prefix on either side).
std::optional<std::string> punycode_encode(std::string_view utf8);
std::optional<std::string> punycode_decode(std::string_view ascii);

}  // namespace qv::url_detail
