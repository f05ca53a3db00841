// Header and cookie text: the pure text work around one HTTP exchange.
//
// `Fetch` (http_client.h) completes the caller's request header text with the
// five default headers, turns it into name/value pairs, and after the
// exchange normalises the response header text, picks the cookies the server
// set out of it and merges them into the caller's cookie text. None of that
// needs a network, so it lives here as free functions that tests drive
// directly.
//
// Texts are UTF-8. Wherever these functions trim or remove spaces, a space is
// the ASCII space or the full-width space U+3000; tabs, CR and LF are not.
//
//  - Header text: lines "name: value" separated by CR LF.
//  - Cookie text: pairs "name=value" separated by ";".
#pragma once

#include <string>
#include <string_view>

namespace vb {

// One header line cut at its first ":"; both halves trimmed of spaces.
// A line without ":" has an empty name (and sets no header). The views point
// into the line that was split.
struct HeaderField {
  std::string_view name;
  std::string_view value;
};
HeaderField SplitHeaderLine(std::string_view line);

// True when both texts are equal with ASCII letter case ignored (header
// names and tokens).
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Appends the default headers the marker of which (an exact, case-sensitive
// substring) is missing from `headers`, in this order:
//   "Accept: */*", "Referer: " + url, "Accept-Language: zh-cn",
//   "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)",
//   "Content-Type: application/x-www-form-urlencoded".
// Each is appended after a CR LF, except that empty headers become exactly
// the Accept line.
std::string CompleteHeaders(std::string_view headers, std::string_view url);

// Replaces every "Set-Cookie", in any mix of case, by exactly "Set-Cookie".
std::string NormaliseSetCookie(std::string_view headerText);

// The text after the first `begin` up to the next `end` after it, trimmed of
// spaces; empty when either marker is missing.
std::string TextBetween(std::string_view text, std::string_view begin, std::string_view end);

// The cookies ("name=value" pairs joined by "; ") that the Set-Cookie lines
// of a normalised response header text set; attributes after a cookie's
// first ";" are dropped. Empty when there are none.
std::string ExtractResponseCookies(std::string_view normalisedHeaders);

// Merges `newCookies` into `oldCookies` and returns the caller's new cookie
// text. Both are taken without spaces. An empty new text gives the old text
// without spaces. Otherwise a new pair replaces the value of the old pair of
// exactly the same name or is appended; the result lists every pair with a
// non-empty name and a value that is neither empty nor "deleted", each
// followed by ";".
std::string MergeCookies(std::string_view oldCookies, std::string_view newCookies);

}  // namespace vb
