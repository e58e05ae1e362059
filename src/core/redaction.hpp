#pragma once
// What the diagnostic and the log may say: the user's home folder, the app token,
// addresses' queries, logins and cookies are hidden before any text is shown, saved
// or copied, and every field is kept to one line so that none can forge another.

#include <string>
#include <string_view>
#include <vector>

namespace qv::diagnostics {

struct Secrets {
    // The user's home folder ("/home/ana"); it reads as "~". Empty: nothing to hide.
    std::string home;
    // The program's app token; it reads as its first 5 characters and "…".
    std::string app_token;
    // Values seen at run time (cookie values, a proxy's password) that read as
    // "[oculto]". Values shorter than min_hidden_length are passed over: hiding every
    // "pt" or "1" in a report would leave it unreadable and hide nothing secret.
    std::vector<std::string> hidden;
};

inline constexpr std::size_t min_hidden_length = 4;
inline constexpr std::string_view hidden_mark = "[oculto]";

// The text (any bytes; it comes back valid UTF-8) with, in this order:
// - every value of `hidden` and the app token replaced (overlapping values are hidden
//   as one, so that nothing of either shows);
// - the home folder as a path prefix, also in the percent-encoded form a file: address
//   gives it, replaced by "~" ("/home/ana/x" → "~/x"; "/home/ana2" stays);
// - in every "scheme://" address, the user and password dropped and a query or fragment
//   replaced by "?…" or "#…" (scheme, host, port and path stay);
// - after the word "cookie" (as in "Cookie:", "Set-Cookie:"), to the end of its line,
//   the value of every name=value, and a header value without "=", as "[oculto]".
std::string redact(std::string_view text, const Secrets& secrets);

// How the app token is shown: its first 5 characters and "…" ("QVADM…"); "…" alone
// for a token of 5 characters or fewer; "" for none.
std::string shown_token(std::string_view token);

// A field for a one-line record: control characters (line breaks and tabs among them),
// the Unicode line and paragraph separators and the invisible marks that turn text
// around each become one space; invalid UTF-8 becomes U+FFFD.
std::string one_line(std::string_view field);

}  // namespace qv::diagnostics
