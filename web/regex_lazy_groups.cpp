#include "web/regex_lazy_groups.h"

#include <emmintrin.h>

#include "web/regex_translate.h"

namespace vb {
namespace {

constexpr std::wstring_view kLazyGroup = L"(.*?)";

bool IsWordChar(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
}

// The first index from `from` on below `n` whose unit is a, b or c; `n`
// when there is none. Eight units at a time.
size_t FindUnit(const wchar_t* s, size_t from, size_t n, wchar_t a, wchar_t b, wchar_t c) {
  size_t i = from;
  if (n >= 8) {
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    for (; i <= n - 8; i += 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, va), _mm_cmpeq_epi16(units, vb)),
                                       _mm_cmpeq_epi16(units, vc));
      if (const int mask = _mm_movemask_epi8(hit); mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask)) / 2;
    }
  }
  for (; i < n; ++i) {
    if (s[i] == a || s[i] == b || s[i] == c) return i;
  }
  return n;
}

}  // namespace

std::optional<LazyGroupPattern> ParseLazyGroupPattern(std::wstring_view pattern) {
  LazyGroupPattern out;
  out.pieces.emplace_back();
  for (size_t i = 0; i < pattern.size();) {
    if (pattern.substr(i, kLazyGroup.size()) == kLazyGroup) {
      out.pieces.emplace_back();
      i += kLazyGroup.size();
      continue;
    }
    wchar_t c = pattern[i++];
    if (c == L'\\') {
      // Only the escapes that stand for their character.
      if (i >= pattern.size() || IsWordChar(pattern[i])) return std::nullopt;
      c = pattern[i++];
    } else {
      switch (c) {
        case L'.': case L'[': case L'{': case L'(': case L')': case L'*': case L'+': case L'?':
        case L'|': case L'^': case L'$':
          return std::nullopt;
        default:
          break;
      }
    }
    if (c == kEngineCarriageReturn || c == kEngineFormFeed) return std::nullopt;  // matches nothing
    out.pieces.back() += ToEngineChar(c);
  }
  return out;
}

LazyGroupMatcher::LazyGroupMatcher(const LazyGroupPattern& pattern, std::wstring_view subject,
                                   const wchar_t* fold)
    : pattern_(pattern), subject_(subject), fold_(fold) {
  for (const std::wstring& piece : pattern.pieces) {
    std::wstring f = piece;
    if (fold_) {
      for (wchar_t& c : f) c = fold_[static_cast<unsigned short>(c)];
    }
    FirstUnits first;
    if (!f.empty() && !fold_) {
      first = {.direct = true, .a = f[0], .b = f[0]};
    } else if (!f.empty() && f[0] < 0x80) {
      // Only ASCII folds onto ASCII.
      int found = 0;
      for (wchar_t u = 0; u < 0x80 && found <= 2; ++u) {
        if (fold_[u] != f[0]) continue;
        (found == 0 ? first.a : first.b) = u;
        ++found;
      }
      if (found == 1) first.b = first.a;
      first.direct = found == 1 || found == 2;
    }
    first_.push_back(first);
    folded_.push_back(std::move(f));
  }
  dead_.assign(pattern.pieces.size(), {1, 0});  // empty stretches
}

size_t LazyGroupMatcher::NextCandidate(size_t k, size_t at, bool stopAtLineFeed) const {
  const size_t n = subject_.size();
  const FirstUnits& first = first_[k];
  if (first.direct) {
    const wchar_t stop = stopAtLineFeed ? L'\n' : first.a;
    return FindUnit(subject_.data(), at, n, first.a, first.b, stop);
  }
  const wchar_t lead = folded_[k][0];
  while (at < n && !(stopAtLineFeed && subject_[at] == L'\n') && At(at) != lead) ++at;
  return at;
}

bool LazyGroupMatcher::PieceAt(const std::wstring& piece, size_t at) const {
  if (piece.size() > subject_.size() - at) return false;
  for (size_t k = 0; k < piece.size(); ++k) {
    if (At(at + k) != piece[k]) return false;
  }
  return true;
}

// Groups `group` onwards, the group starting at `at`: each possible end of
// the group, shortest first, up to the line's end.
bool LazyGroupMatcher::Rest(int group, size_t at, std::vector<LazyGroupSpan>& spans) {
  if (group > pattern_.Groups()) {
    end_ = at;
    return true;
  }
  auto& [deadFrom, deadTo] = dead_[static_cast<size_t>(group)];
  if (at >= deadFrom && at <= deadTo) return false;
  const std::wstring& piece = folded_[static_cast<size_t>(group)];
  const size_t n = subject_.size();
  size_t q = at;
  for (;; ++q) {
    // On to the next place where the piece can start, or the line's end.
    if (!piece.empty()) q = NextCandidate(static_cast<size_t>(group), q, true);
    if (PieceAt(piece, q)) {
      spans[static_cast<size_t>(group)] = {static_cast<int>(at), static_cast<int>(q - at)};
      if (Rest(group + 1, q + piece.size(), spans)) return true;
    }
    if (q >= n || subject_[q] == L'\n') break;
  }
  // Every start from here to the line's end has only ends tried already.
  deadFrom = at;
  deadTo = q;
  return false;
}

bool LazyGroupMatcher::Find(size_t from, std::vector<LazyGroupSpan>& spans) {
  spans.assign(static_cast<size_t>(pattern_.Groups()) + 1, {});
  const std::wstring& lead = folded_[0];
  for (size_t s = from; s <= subject_.size(); ++s) {
    if (!lead.empty()) {
      // Skip to the next place where the leading text can start.
      s = NextCandidate(0, s, false);
      if (s >= subject_.size()) return false;
      if (!PieceAt(lead, s)) continue;
    }
    if (Rest(1, s + lead.size(), spans)) {
      spans[0] = {static_cast<int>(s), static_cast<int>(end_ - s)};
      return true;
    }
  }
  return false;
}

}  // namespace vb
