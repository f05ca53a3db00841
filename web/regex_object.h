// Regex object: one regular expression run over one subject text, with the
// matches kept for later reading.
//
// The collection jobs scrape with it: a job calls `Search` with a pattern and
// a page text, reads `MatchCount`, and reads captured groups with
// `GetSubMatch`. Patterns are written in ECMAScript syntax; the Boost.Regex
// engine runs them after regex_translate.h has turned them into its own
// syntax, except that patterns of plain text and lazy groups "(.*?)" (the
// scraping patterns) are matched directly (regex_lazy_groups.h), with the
// same results. Matching works on whole characters, so "." takes one whole
// Chinese character. Matches and groups are counted from 1; any index
// outside gives the empty text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vb {

// Options of `RegexObject::Search`; a field left empty takes its default.
//   regex.Search(pattern, page);
//   regex.Search(pattern, page, {.caseSensitive = true, .global = false});
//   regex.Search("tag=#引号(.*?)#引号", page, {.quoteMarker = true});
struct SearchOptions {
  std::optional<bool> caseSensitive;  // default false: letter case is ignored
  std::optional<bool> multiline;      // default true: "^" and "$" also match next to every line feed
  std::optional<bool> global;         // default true: all matches, else the first only
  bool quoteMarker = false;           // true: every "#引号" in the pattern becomes a double quote
};

// Nothing is reported: an invalid pattern, or a match that hits an engine
// limit, makes `Search` return false, after which `MatchCount` is 0 and every
// text is empty. No exception leaves the object.
//
// Copying gives a second object that shares the compiled engine and the
// matches of the last `Search` and has its own copy of the subject; a later
// `Search` on either object replaces only that object's engine and matches.
//
// Texts in and out are UTF-8 (a page may also be searched as the GBK bytes
// it arrived in, `SearchGbk`). The subject ends at its first NUL and is
// brought into the GBK repertoire (characters GBK lacks become "?"), as a
// GBK page would hold it; positions are the exact 0-based byte offsets of
// matches and groups in the GBK form of the subject.
class RegexObject {
 public:
  RegexObject();
  ~RegexObject();
  RegexObject(const RegexObject& other);  // shares engine and matches, copies the subject
  RegexObject& operator=(const RegexObject& other);
  RegexObject(RegexObject&& other) noexcept;
  RegexObject& operator=(RegexObject&& other) noexcept;

  // Compiles the pattern and runs it over the subject, keeping the subject
  // and the matches. True when the pattern compiled and the run finished,
  // also with no match at all.
  bool Search(std::string_view pattern, std::string_view subject, const SearchOptions& options = {});

  // The same search over a subject of GBK bytes, as a page arrives: the same
  // result as Search(pattern, FromGbk(gbkSubject), options), with the bytes
  // decoded in one pass straight into the form the matcher works on.
  bool SearchGbk(std::string_view pattern, std::string_view gbkSubject, const SearchOptions& options = {});

  // Another search over the subject of the last Search or SearchGbk, as it
  // was kept (not decoded again): a page read with two patterns costs one
  // decoding. The same result as searching that subject anew.
  bool SearchAgain(std::string_view pattern, const SearchOptions& options = {});

  // The pattern of the last `Search` as the caller gave it (quote markers
  // replaced), also when the engine rejected it; empty before the first.
  std::string GetPattern() const;

  // The subject with the matches of the current pattern replaced (all of
  // them after a global search, else the first). The replacement text
  // understands $1 to $99, $& (the match), $` and $' (the text before and
  // after it) and $$ (a dollar sign). The stored subject is not changed.
  // The subject itself when there is no engine.
  std::string Replace(std::string_view replacement) const;

  // Number of matches of the last `Search`; 0 when there are none.
  int MatchCount() const;

  // The text of match `matchIndex` (from 1). `position`, when given,
  // receives its 0-based byte offset in the GBK subject, or -1 when there
  // is no such match.
  std::string GetMatch(int matchIndex, int* position = nullptr) const;

  // The text that group `groupIndex` (from 1) captured in match `matchIndex`
  // (from 1); empty for a group that took part in no match. `position`, when
  // given, receives its 0-based byte offset in the GBK subject, or -1 when
  // the group captured nothing.
  std::string GetSubMatch(int matchIndex, int groupIndex, int* position = nullptr) const;

  // Number of capture groups in the first match; 0 when there are no matches.
  int SubMatchCount() const;

  struct Engine;   // compiled pattern and options
  struct Matches;  // the match list of one run

 private:
  std::shared_ptr<const Engine> engine_;    // shared with copies; null before the first Search
  std::shared_ptr<const Matches> matches_;  // shared with copies; null when there are none
  std::wstring subject_;                    // owned: the subject of the last Search, GBK repertoire, UTF-16;
                                            // its buffer is kept from one Search to the next

  // Search with the subject as UTF-8 text, as GBK bytes, or the one kept.
  enum class SubjectFrom { Utf8, Gbk, Kept };
  bool Run(std::string_view pattern, std::string_view subject, SubjectFrom from, const SearchOptions& options);

  // Text and position of group `group` (0: the whole match) of a match.
  std::string ReadSpan(int matchIndex, int group, int* position) const;

  // GBK byte offset of a character index of subject_. Reading positions in
  // ascending order walks the subject once: the cursor remembers where the
  // last reading ended.
  int GbkOffset(size_t charIndex) const;
  mutable size_t cursorChar_ = 0;  // character index of subject_ ...
  mutable size_t cursorByte_ = 0;  // ... and its GBK byte offset
};

}  // namespace vb
