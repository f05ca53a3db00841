#include "web/regex_object.h"

#include <boost/regex.hpp>
#include <climits>
#include <utility>
#include <vector>

#include "base/gbk_codec.h"
#include "base/text.h"
#include "web/gbk_repertoire.h"
#include "web/regex_lazy_groups.h"
#include "web/regex_translate.h"

namespace vb {
namespace {

// The engine's character traits with script-engine case folding; every
// other trait is Boost's own (the translated patterns use no named classes).
class ScriptRegexTraits : public boost::cpp_regex_traits<wchar_t> {
 public:
  wchar_t translate(wchar_t c) const { return c; }
  wchar_t translate_nocase(wchar_t c) const { return fold_[static_cast<unsigned short>(c)]; }
  wchar_t translate(wchar_t c, bool icase) const { return icase ? translate_nocase(c) : c; }

 private:
  const wchar_t* fold_ = ScriptCaseFold();  // not owned
};

using Regex = boost::basic_regex<wchar_t, ScriptRegexTraits>;

// The subject as the engine sees it: in the GBK repertoire, as a GBK page
// holds it, with carriage returns and form feeds stood in for.
std::wstring EngineSubject(std::string_view utf8) {
  std::wstring wide = Utf8ToGbkRepertoireWide(utf8);
  for (wchar_t& c : wide) c = ToEngineChar(c);
  return wide;
}

// GBK bytes read straight into the engine's form: the platform's reading of
// each character, brought into the repertoire and stood in for. Made once.
const GbkDecodeTable& EngineGbkTable() {
  static const GbkDecodeTable* const table = new GbkDecodeTable(MapGbkDecodeTable(
      PlatformGbkDecodeTable(), [](wchar_t c) { return ToEngineChar(GbkRepertoireChar(c)); }));
  return *table;
}

// The engine subject of GBK bytes, in `out`'s buffer.
void EngineSubjectOfGbk(std::string_view gbk, std::wstring& out) {
  out.resize(gbk.size());  // never more characters than bytes
  out.resize(DecodeGbk(EngineGbkTable(), gbk, out.data()));
}

// A piece of the engine's subject as UTF-8 text.
std::string TextOf(std::wstring_view engineText) {
  std::wstring wide(engineText);
  for (wchar_t& c : wide) c = FromEngineChar(c);
  return ToAnsi(wide);
}

}  // namespace

struct RegexObject::Engine {
  std::string pattern;                  // as given, quote markers replaced (UTF-8)
  std::optional<LazyGroupPattern> lazy;  // set for plain text with lazy groups, matched directly
  std::optional<Regex> regex;           // set for every other valid pattern
  bool global = true;
  bool ignoreCase = true;
  bool multiline = true;
};

// Spans are UTF-16 offsets into the subject; a group that took part in no
// match has start -1.
struct RegexObject::Matches {
  struct Span {
    int start = -1;
    int length = 0;
  };
  int groups = 0;           // capture groups per match
  std::vector<Span> spans;  // (1 + groups) per match: the match, then its groups

  int Count() const { return static_cast<int>(spans.size() / (static_cast<size_t>(groups) + 1)); }
  const Span* At(int match, int group) const {
    if (match < 1 || match > Count() || group < 0 || group > groups) return nullptr;
    return &spans[static_cast<size_t>(match - 1) * (groups + 1) + group];
  }
};

namespace {

using Extent = std::pair<size_t, size_t>;  // [start, end) of a match in the subject

// Both matchers walk the subject alike: matches left to right without
// overlapping; after an empty match the next search starts one character
// further on. `find(start)` records the first match from `start` on and
// gives its extent, or nothing.
template <typename Find>
void CollectMatches(size_t size, bool global, Find&& find) {
  for (size_t start = 0; start <= size;) {
    const std::optional<Extent> match = find(start);
    if (!match) return;
    start = match->first == match->second ? match->second + 1 : match->second;
    if (!global) return;
  }
}

// The pattern with every "#引号" marker replaced by a double quote.
std::string WithQuotes(std::string_view pattern) {
  static constexpr std::string_view kMarker = "#引号";
  std::string quoted;
  size_t from = 0;
  for (size_t at = pattern.find(kMarker); at != std::string_view::npos; at = pattern.find(kMarker, from)) {
    quoted.append(pattern.substr(from, at - from)).push_back('"');
    from = at + kMarker.size();
  }
  quoted.append(pattern.substr(from));
  return quoted;
}

// The engine for `pattern` and the options: `previous` when it was made for
// the same (an engine never changes once made, also when copies share it),
// else a new one. A pattern that neither matcher takes gets an engine with
// neither, so that it stays the current pattern.
std::shared_ptr<const RegexObject::Engine> EngineFor(std::shared_ptr<const RegexObject::Engine> previous,
                                                     std::string_view pattern, const SearchOptions& options) {
  const bool global = options.global.value_or(true);
  const bool ignoreCase = !options.caseSensitive.value_or(false);
  const bool multiline = options.multiline.value_or(true);
  if (previous && previous->pattern == pattern && previous->global == global && previous->ignoreCase == ignoreCase &&
      previous->multiline == multiline) {
    return previous;
  }
  previous.reset();
  auto made = std::make_shared<RegexObject::Engine>();
  made->pattern = pattern;
  made->global = global;
  made->ignoreCase = ignoreCase;
  made->multiline = multiline;
  const std::wstring widePattern = ToWide(made->pattern);
  made->lazy = ParseLazyGroupPattern(widePattern);
  if (made->lazy) return made;
  const std::optional<std::wstring> translated = TranslatePattern(widePattern, multiline, ignoreCase);
  if (!translated) return made;
  boost::regex_constants::syntax_option_type flags = boost::regex_constants::perl | boost::regex_constants::no_mod_s;
  if (ignoreCase) flags |= boost::regex_constants::icase;
  try {
    made->regex.emplace(*translated, flags);
  } catch (...) {
    // A pattern the engine rejects, or no memory: no regex.
  }
  return made;
}

// Every match of `engine` in `subject` (the engine's form of it).
std::shared_ptr<RegexObject::Matches> MatchAll(const RegexObject::Engine& engine, const std::wstring& subject) {
  auto matches = std::make_shared<RegexObject::Matches>();
  if (engine.lazy) {
    matches->groups = engine.lazy->Groups();
    LazyGroupMatcher matcher(*engine.lazy, subject, engine.ignoreCase ? ScriptCaseFold() : nullptr);
    std::vector<LazyGroupSpan> spans;
    CollectMatches(subject.size(), engine.global, [&](size_t start) -> std::optional<Extent> {
      if (!matcher.Find(start, spans)) return std::nullopt;
      for (const LazyGroupSpan& span : spans) matches->spans.push_back({span.start, span.length});
      return Extent{static_cast<size_t>(spans[0].start), static_cast<size_t>(spans[0].start + spans[0].length)};
    });
    return matches;
  }
  matches->groups = static_cast<int>(engine.regex->mark_count());
  const wchar_t* begin = subject.data();
  const wchar_t* end = begin + subject.size();
  boost::match_results<const wchar_t*> m;
  CollectMatches(subject.size(), engine.global, [&](size_t start) -> std::optional<Extent> {
    // Searching on from `start`, the engine still sees the text before it
    // (for look-behind) and knows it is not the subject's start.
    auto flags = boost::regex_constants::match_default;
    if (start > 0) flags |= boost::regex_constants::match_prev_avail;
    if (!boost::regex_search(begin + start, end, m, *engine.regex, flags, begin)) return std::nullopt;
    for (int g = 0; g <= matches->groups; ++g) {
      const auto& sub = m[g];
      if (sub.matched) {
        matches->spans.push_back({static_cast<int>(sub.first - begin), static_cast<int>(sub.second - sub.first)});
      } else {
        matches->spans.push_back({});
      }
    }
    return Extent{static_cast<size_t>(m[0].first - begin), static_cast<size_t>(m[0].second - begin)};
  });
  return matches;
}

}  // namespace

RegexObject::RegexObject() = default;
RegexObject::~RegexObject() = default;
RegexObject::RegexObject(const RegexObject& other) = default;
RegexObject& RegexObject::operator=(const RegexObject& other) = default;
RegexObject::RegexObject(RegexObject&& other) noexcept = default;
RegexObject& RegexObject::operator=(RegexObject&& other) noexcept = default;

bool RegexObject::Search(std::string_view pattern, std::string_view subject, const SearchOptions& options) {
  return Run(pattern, subject, SubjectFrom::Utf8, options);
}

bool RegexObject::SearchGbk(std::string_view pattern, std::string_view gbkSubject, const SearchOptions& options) {
  return Run(pattern, gbkSubject, SubjectFrom::Gbk, options);
}

bool RegexObject::SearchAgain(std::string_view pattern, const SearchOptions& options) {
  return Run(pattern, {}, SubjectFrom::Kept, options);
}

bool RegexObject::Run(std::string_view pattern, std::string_view subject, SubjectFrom from,
                      const SearchOptions& options) {
  // A job searches page after page with one pattern: the engine made for
  // the last search serves again when pattern and options are the same.
  std::shared_ptr<const Engine> previous = std::move(engine_);
  engine_.reset();
  matches_.reset();
  if (from != SubjectFrom::Kept) subject_.clear();
  cursorChar_ = cursorByte_ = 0;
  try {
    std::string quoted;
    if (options.quoteMarker) {
      quoted = WithQuotes(pattern);
      pattern = quoted;
    }
    engine_ = EngineFor(std::move(previous), pattern, options);
    if (!engine_->lazy && !engine_->regex) return false;  // a rejected pattern stays the current one

    if (from == SubjectFrom::Gbk) {
      EngineSubjectOfGbk(subject, subject_);
    } else if (from == SubjectFrom::Utf8) {
      subject_ = EngineSubject(subject);
    }
    if (subject_.size() >= static_cast<size_t>(INT_MAX)) return false;
    matches_ = MatchAll(*engine_, subject_);
    return true;
  } catch (...) {
    // An engine limit (Boost throws when a match grows too complex or its
    // backtracking memory runs out), or no memory.
    matches_.reset();
    return false;
  }
}

std::string RegexObject::GetPattern() const {
  if (!engine_) return {};
  try {
    return ToGbkRepertoire(engine_->pattern);
  } catch (...) {
    return {};
  }
}

std::string RegexObject::Replace(std::string_view replacement) const {
  if (!engine_ || !matches_) return {};
  try {
    const std::wstring with = EngineSubject(replacement);
    const std::wstring_view subject = subject_;
    const Matches& ms = *matches_;
    std::wstring out;
    out.reserve(subject.size());
    size_t done = 0;  // subject characters written so far
    for (int i = 1; i <= ms.Count(); ++i) {
      const Matches::Span& whole = *ms.At(i, 0);
      out.append(subject, done, static_cast<size_t>(whole.start) - done);
      auto group = [&](int g) {
        const Matches::Span& span = *ms.At(i, g);
        if (span.start >= 0) out.append(subject, static_cast<size_t>(span.start), static_cast<size_t>(span.length));
      };
      for (size_t k = 0; k < with.size(); ++k) {
        const wchar_t c = with[k];
        const wchar_t next = k + 1 < with.size() ? with[k + 1] : 0;
        if (c != L'$' || next == 0) {
          out += c;
        } else if (next == L'$') {
          out += L'$';
          ++k;
        } else if (next == L'&') {
          group(0);
          ++k;
        } else if (next == L'`') {
          out.append(subject, 0, static_cast<size_t>(whole.start));
          ++k;
        } else if (next == L'\'') {
          out.append(subject.substr(static_cast<size_t>(whole.start) + whole.length));
          ++k;
        } else if (next >= L'0' && next <= L'9') {
          // $n or $nn: the longest number that names a group; $0 and
          // numbers past the groups stay as they are.
          int number = next - L'0';
          size_t length = 1;
          const wchar_t second = k + 2 < with.size() ? with[k + 2] : 0;
          if (second >= L'0' && second <= L'9' && number * 10 + (second - L'0') >= 1 &&
              number * 10 + (second - L'0') <= ms.groups) {
            number = number * 10 + (second - L'0');
            length = 2;
          }
          if (number >= 1 && number <= ms.groups) {
            group(number);
            k += length;
          } else {
            out += c;
          }
        } else {
          out += c;
        }
      }
      done = static_cast<size_t>(whole.start) + whole.length;
    }
    out.append(subject.substr(done));
    return TextOf(out);
  } catch (...) {
    return {};
  }
}

int RegexObject::MatchCount() const { return matches_ ? matches_->Count() : 0; }

std::string RegexObject::GetMatch(int matchIndex, int* position) const { return ReadSpan(matchIndex, 0, position); }

std::string RegexObject::GetSubMatch(int matchIndex, int groupIndex, int* position) const {
  if (groupIndex < 1) {
    if (position) *position = -1;
    return {};
  }
  return ReadSpan(matchIndex, groupIndex, position);
}

std::string RegexObject::ReadSpan(int matchIndex, int group, int* position) const {
  if (position) *position = -1;
  const Matches::Span* span = matches_ ? matches_->At(matchIndex, group) : nullptr;
  if (!span || span->start < 0) return {};
  if (position) *position = GbkOffset(static_cast<size_t>(span->start));
  try {
    return TextOf(std::wstring_view(subject_).substr(static_cast<size_t>(span->start), static_cast<size_t>(span->length)));
  } catch (...) {
    return {};
  }
}

int RegexObject::SubMatchCount() const { return MatchCount() > 0 ? matches_->groups : 0; }

int RegexObject::GbkOffset(size_t charIndex) const {
  if (charIndex > subject_.size()) return -1;
  if (charIndex < cursorChar_) cursorChar_ = cursorByte_ = 0;
  for (; cursorChar_ < charIndex; ++cursorChar_) cursorByte_ += GbkByteWidth(FromEngineChar(subject_[cursorChar_]));
  return static_cast<int>(cursorByte_);
}

}  // namespace vb
