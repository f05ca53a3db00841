#include "collect/concept_links.h"

#include <emmintrin.h>

#include "base/text.h"


namespace vb {
namespace {

constexpr size_t kNone = std::wstring_view::npos;

// The first index from `at` on that holds `unit`; kNone when there is none.
// Eight units at a time.
size_t FindUnit(std::wstring_view text, size_t at, wchar_t unit) {
  const wchar_t* s = text.data();
  const size_t n = text.size();
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
  for (; at + 8 <= n; at += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
    if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)); mask != 0) {
      return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
  }
  for (; at < n; ++at) {
    if (s[at] == unit) return at;
  }
  return kNone;
}

// The first index from `at` on where `first` and then `second` stand.
size_t FindPair(std::wstring_view text, size_t at, wchar_t first, wchar_t second) {
  for (at = FindUnit(text, at, first); at != kNone; at = FindUnit(text, at + 1, first)) {
    if (at + 1 < text.size() && text[at + 1] == second) return at;
  }
  return kNone;
}

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// `word` (lower-case ASCII) at `at`, letter case aside.
bool WordAt(std::wstring_view text, size_t at, std::wstring_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// Whether the unit is white space: the ECMAScript set of \s (tab to
// carriage return, space, no-break space, the Unicode space separators,
// the line and paragraph separators, the byte order mark).
bool IsSpace(wchar_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         c == 0xFEFF;
}

// The end of the </li> that white space alone separates from the </a>
// ending at `at`; kNone when something else comes first.
size_t ListItemEnd(std::wstring_view text, size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return WordAt(text, at, L"</li>") ? at + 5 : kNone;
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

std::vector<std::string> ConceptCellTexts(std::wstring_view page) {
  if (const size_t nul = FindUnit(page, 0, L'\0'); nul != kNone) page = page.substr(0, nul);
  std::vector<std::string> texts;
  ForwardCursor tagEnd([&](size_t at) { return FindUnit(page, at, L'>'); });
  ForwardCursor textEnd([&](size_t at) { return FindUnit(page, at, L'<'); });
  // White space followed by class="gnName", letter case aside.
  ForwardCursor marked([&](size_t at) {
    // Its "=\"" stands six units in: the mark found starts at `at` or later.
    for (at = FindPair(page, at + 6, L'=', L'"'); at != kNone; at = FindPair(page, at + 1, L'=', L'"')) {
      if (at >= 6 && WordAt(page, at - 5, L"class=\"gnname\"") && IsSpace(page[at - 6])) return at - 6;
    }
    return kNone;
  });
  for (size_t from = 0; from < page.size();) {
    size_t start = FindUnit(page, from, L'<');
    while (start != kNone && !WordAt(page, start, L"<td")) start = FindUnit(page, start + 1, L'<');
    if (start == kNone) break;
    const size_t tag = tagEnd.From(start + 3);
    const size_t mark = tag == kNone ? kNone : marked.From(start + 3);
    const size_t text = tag + 1;
    const size_t end = mark != kNone && mark + 15 <= tag ? textEnd.From(text) : kNone;
    if (end == kNone || !WordAt(page, end, L"</td>")) {
      from = start + 1;
      continue;
    }
    texts.push_back(ToAnsi(page.substr(text, end - text)));
    from = end + 5;
  }
  return texts;
}

std::string ConceptLinkNames(std::wstring_view page) {
  if (const size_t nul = FindUnit(page, 0, L'\0'); nul != kNone) page = page.substr(0, nul);  // the text ends there
  std::string names;
  ForwardCursor lineEnd([&](size_t at) { return FindUnit(page, at, L'\n'); });
  ForwardCursor linkEnd([&](size_t at) { return FindPair(page, at, L'"', L'>'); });
  // An </a> that closes a list item; `itemEnd` is the end of that </li>
  // (the cursor's answer and it are made together).
  size_t itemEnd = kNone;
  ForwardCursor entryEnd([&](size_t at) {
    for (;; ++at) {
      at = FindPair(page, at, L'<', L'/');
      if (at == kNone) return kNone;
      if (!WordAt(page, at, L"</a>")) continue;
      if ((itemEnd = ListItemEnd(page, at + 4)) != kNone) return at;
    }
  });
  for (size_t from = 0; from < page.size();) {
    // The next tag=" (letter case aside): its "=\"" found first, the letters checked.
    size_t start = FindPair(page, from, L'=', L'"');
    while (start != kNone && !(start >= from + 3 && WordAt(page, start - 3, L"tag"))) {
      start = FindPair(page, start + 1, L'=', L'"');
    }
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
    names += ToAnsi(page.substr(name, link - name));
    names += ',';
    from = itemEnd;
  }
  return names;
}

}  // namespace vb
