#include "web/regex_lazy_groups.h"

#include "web/regex_translate.h"

namespace vb {
namespace {

constexpr std::wstring_view kLazyGroup = L"(.*?)";

bool IsWordChar(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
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
    folded_.push_back(std::move(f));
  }
  dead_.assign(pattern.pieces.size(), {1, 0});  // empty stretches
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
    if (!piece.empty()) {
      // On to the next place where the piece can start, or the line's end.
      while (q < n && subject_[q] != L'\n' && At(q) != piece[0]) ++q;
    }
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
      if (!fold_) {
        s = subject_.find(lead[0], s);
        if (s == std::wstring_view::npos) return false;
      } else {
        while (s < subject_.size() && At(s) != lead[0]) ++s;
        if (s >= subject_.size()) return false;
      }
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
