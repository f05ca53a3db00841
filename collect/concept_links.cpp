#include "collect/concept_links.h"


namespace vb {
namespace {

constexpr size_t kNone = std::string_view::npos;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` (lower-case ASCII) at `at`, letter case aside.
bool WordAt(std::string_view text, size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// The length of the white-space character at `at` (UTF-8), 0 when there is
// none: the ECMAScript set of \s (tab to carriage return, space, no-break
// space, the Unicode space separators, the line and paragraph separators,
// the byte order mark).
size_t SpaceAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
  const unsigned b0 = byte(0);
  if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
  if (b0 == 0xC2 && byte(1) == 0xA0) return 2;
  if (b0 < 0xE1 || b0 > 0xEF) return 0;
  const unsigned c = ((b0 & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  if ((byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80) return 0;
  const bool space = c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
                     c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
  return space ? 3 : 0;
}

// The end of the </li> that white space alone separates from the </a>
// ending at `at`; kNone when something else comes first.
size_t ListItemEnd(std::string_view text, size_t at) {
  while (const size_t space = SpaceAt(text, at)) at += space;
  return WordAt(text, at, "</li>") ? at + 5 : kNone;
}

// The first place at or after a position where something is found, asked
// for positions that never go back: the answer of the last question holds
// until the position passes it, so the text is scanned once in all.
template <typename Find>
class ForwardCursor {
 public:
  explicit ForwardCursor(Find find) : find_(find) {}
  size_t From(size_t at) {
    if (!known_ || (found_ != kNone && found_ < at)) {
      found_ = find_(at);
      known_ = true;
    }
    return found_;
  }

 private:
  Find find_;
  bool known_ = false;
  size_t found_ = kNone;
};

}  // namespace

std::string ConceptLinkNames(std::string_view page) {
  if (const size_t nul = page.find('\0'); nul != kNone) page = page.substr(0, nul);  // the text ends there
  std::string names;
  ForwardCursor lineEnd([&](size_t at) { return page.find('\n', at); });
  ForwardCursor linkEnd([&](size_t at) { return page.find("\">", at); });
  // An </a> that closes a list item; `itemEnd` is the end of that </li>
  // (the cursor's answer and it are made together).
  size_t itemEnd = kNone;
  ForwardCursor entryEnd([&](size_t at) {
    for (;; ++at) {
      at = page.find("</", at);
      if (at == kNone) return kNone;
      if (!WordAt(page, at, "</a>")) continue;
      if ((itemEnd = ListItemEnd(page, at + 4)) != kNone) return at;
    }
  });
  for (size_t from = 0; from < page.size();) {
    // The next tag=" (letter case aside): its "=\"" found first, the letters checked.
    size_t start = page.find("=\"", from);
    while (start != kNone && !(start >= from + 3 && WordAt(page, start - 3, "tag"))) start = page.find("=\"", start + 1);
    if (start == kNone) break;
    start -= 3;
    const size_t name = start + 5;
    const size_t line = lineEnd.From(name);
    const size_t link = linkEnd.From(name);
    const size_t close = link == kNone || link > line ? kNone : entryEnd.From(link + 2);
    if (close == kNone || close > line) {
      from = start + 1;
      continue;
    }
    names.append(page.substr(name, link - name));
    names += ',';
    from = itemEnd;
  }
  return names;
}

}  // namespace vb
