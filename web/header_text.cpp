/*
 * Completes request headers, and carries cookies from response headers into the caller's cookie
 * text. On the response side the order matters: NormaliseSetCookie comes first, because
 * ExtractResponseCookies finds its lines by exact case, and MergeCookies then takes the extracted
 * pairs. The splitting helpers return views, so the text they were given must outlive the pieces.
 */
#include "web/header_text.h"

#include <utility>
#include <vector>

#include "base/text.h"

namespace vb {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kSetCookie = "Set-Cookie";
constexpr std::string_view kSetCookieColon = "Set-Cookie:";

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Splits at every `separator`; a trailing empty piece is dropped, inner empty
// pieces stay.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  // "a;;b;" gives "a", "" and "b"; an empty text gives no pieces.
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

// Replaces every occurrence of `from` (ASCII case ignored) by `to`.
std::string ReplaceIgnoringCase(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (i + from.size() <= text.size() && EqualsIgnoringCase(text.substr(i, from.size()), from)) {
      out += to;
      i += from.size();
    } else {
      // Only the input is scanned, so replacement text is never matched again, even when it equals
      // the text sought.
      out += text[i++];
    }
  }
  return out;
}

struct CookiePair {
  std::string_view name;
  std::string_view value;
};

std::vector<CookiePair> SplitCookies(std::string_view cookies) {
  std::vector<CookiePair> pairs;
  for (std::string_view piece : Split(cookies, ";")) {
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.push_back({TrimSpaces(piece), {}});
    } else {
      // Only the first "=" cuts, so "a=b=c" has the name "a" and the value "b=c".
      pairs.push_back({TrimSpaces(piece.substr(0, eq)), piece.substr(eq + 1)});
    }
  }
  return pairs;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

HeaderField SplitHeaderLine(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  return {TrimSpaces(line.substr(0, colon)), TrimSpaces(line.substr(colon + 1))};
}

std::string CompleteHeaders(std::string_view headers, std::string_view url) {
  std::string out(headers);
  auto append = [&out](std::string_view marker, std::string_view line, std::string_view tail = {}) {
    // The colon belongs to the marker: without it, "Accept-Language:" would count as "Accept:".
    if (Contains(out, marker)) return;
    if (!out.empty()) out += kCrLf;
    out += line;
    out += tail;
  };
  append("Accept:", "Accept: */*");
  append("Referer:", "Referer: ", url);
  append("Accept-Language:", "Accept-Language: zh-cn");
  append("User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  append("Content-Type:", "Content-Type: application/x-www-form-urlencoded");
  return out;
}

std::string NormaliseSetCookie(std::string_view headerText) {
  return ReplaceIgnoringCase(headerText, kSetCookie, kSetCookie);
}

std::string TextBetween(std::string_view text, std::string_view begin, std::string_view end) {
  const size_t from = text.find(begin);
  if (from == std::string_view::npos) return {};
  const size_t start = from + begin.size();
  const size_t to = text.find(end, start);
  if (to == std::string_view::npos) return {};
  return std::string(TrimSpaces(text.substr(start, to - start)));
}

std::string ExtractResponseCookies(std::string_view normalisedHeaders) {
  std::string cookies;
  for (std::string_view line : Split(normalisedHeaders, kCrLf)) {
    if (!Contains(line, kSetCookie)) continue;
    if (!Contains(line, ";")) {
      // TextBetween needs a closing ";" and would return nothing for a line without attributes, so
      // here the header name is cut out instead.
      cookies += TrimSpaces(ReplaceIgnoringCase(line, kSetCookieColon, {}));
    } else {
      cookies += TextBetween(line, kSetCookieColon, ";");
    }
    cookies += "; ";
  }
  // Drops the separator left after the last cookie: "a=1; b=2; " becomes "a=1; b=2".
  if (cookies.size() >= 2) cookies.resize(cookies.size() - 2);
  return cookies;
}

std::string MergeCookies(std::string_view oldCookies, std::string_view newCookies) {
  const std::string oldText = RemoveSpaces(oldCookies);
  const std::string newText = RemoveSpaces(newCookies);
  // This way out skips the filter below: an old "a=1;b=" comes back as it is, with its empty pair
  // and no added ";".
  if (newText.empty()) return oldText;

  // The pairs are views into oldText and newText, which therefore stay as named locals until the
  // result is built.
  std::vector<CookiePair> merged = SplitCookies(oldText);
  // Appended pairs are searched too, so when a new name occurs twice its last value wins. Among
  // old pairs of one name, only the first is updated.
  for (const CookiePair& fresh : SplitCookies(newText)) {
    bool replaced = false;
    for (CookiePair& kept : merged) {
      if (kept.name == fresh.name) {
        kept.value = fresh.value;
        replaced = true;
        break;
      }
    }
    if (!replaced) merged.push_back(fresh);
  }

  std::string out;
  for (const CookiePair& pair : merged) {
    // Filtering after the merge lets a new value remove an old cookie: old "a=1;b=2" with new
    // "a=deleted;c=3" gives "b=2;c=3;".
    if (pair.name.empty() || pair.value.empty() || pair.value == "deleted") continue;
    out += pair.name;
    out += '=';
    out += pair.value;
    out += ';';
  }
  // No piece holds ";" after the split, so no ";;" can arise here.
  return out;
}

}  // namespace vb
