// Lazy-group patterns: the shape of the scraping patterns, matched directly.
//
// The collection jobs' patterns are plain characters with lazy groups
// between them: "total:(.*?)}", "\<span>(.*?)\</span>", a quote followed by
// 26 groups "(.*?)" split by commas. `RegexObject` hands patterns of exactly
// that shape to `LazyGroupMatcher` instead of the Boost engine: it finds the
// same matches (leftmost start; each group as short as the rest of the
// pattern allows; "." any character but a line feed) by scanning for the
// plain text after each group, which is several times faster on a quote list
// of thousands of rows.
//
// Texts are the engine's UTF-16 form (regex_translate.h: carriage returns
// and form feeds by their stand-ins).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vb {

struct LazyGroupPattern {
  // Plain text before group 1, then after each group: groups + 1 pieces.
  std::vector<std::wstring> pieces;
  int Groups() const { return static_cast<int>(pieces.size()) - 1; }
};

// The pieces of an ECMAScript pattern made only of plain characters
// (escaped or not) and groups "(.*?)"; nothing for any other pattern.
std::optional<LazyGroupPattern> ParseLazyGroupPattern(std::wstring_view pattern);

// One match: start and length of the whole match, then of each group, in
// UTF-16 units.
struct LazyGroupSpan {
  int start = 0;
  int length = 0;
};

// The matcher remembers, per group, a stretch of a line from which the rest
// of the pattern cannot match (a group that fails from some position fails
// from every later one on that line, having fewer ends to choose from), so
// a line that almost matches costs time in proportion to its length times
// the groups, never exponential backtracking.
class LazyGroupMatcher {
 public:
  // `fold` is a table of 65536 case-folded forms, one per UTF-16 unit
  // (null: exact case).
  LazyGroupMatcher(const LazyGroupPattern& pattern, std::wstring_view subject, const wchar_t* fold);

  // The first match starting at or after `from`; `spans` receives 1 +
  // groups entries.
  bool Find(size_t from, std::vector<LazyGroupSpan>& spans);

 private:
  wchar_t At(size_t at) const { return fold_ ? fold_[static_cast<unsigned short>(subject_[at])] : subject_[at]; }
  bool PieceAt(const std::wstring& piece, size_t at) const;
  // The first place from `at` on where piece `k` can start, or, with
  // `stopAtLineFeed`, a line feed, whichever comes first; the subject's
  // size when there is none.
  size_t NextCandidate(size_t k, size_t at, bool stopAtLineFeed) const;

  // The subject units whose folded form is the first unit of a piece, when
  // there are at most two (always so for ASCII, which only ASCII folds
  // onto): those are then found by comparing units alone, several at once.
  struct FirstUnits {
    bool direct = false;  // false: compare folded forms one by one
    wchar_t a = 0;
    wchar_t b = 0;
  };
  bool Rest(int group, size_t at, std::vector<LazyGroupSpan>& spans);

  const LazyGroupPattern& pattern_;    // not owned
  std::wstring_view subject_;          // not owned
  const wchar_t* fold_;                // not owned; may be null
  std::vector<std::wstring> folded_;   // pattern pieces, case-folded
  std::vector<FirstUnits> first_;      // per piece
  std::vector<std::pair<size_t, size_t>> dead_;  // per group: first and last start that cannot match
  size_t end_ = 0;                     // end of the match being built
};

}  // namespace vb
