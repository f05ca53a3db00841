#include "web/regex_translate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "web/regex_object.h"

namespace vb {
namespace {

// A pattern with texts it must match whole (its first match is the whole
// text) and texts it must find nothing in.
struct MeaningCase {
  std::string pattern;
  std::vector<std::string> whole;
  std::vector<std::string> nothing;
  SearchOptions options{.caseSensitive = true};
};

// The first match of `pattern` in `text`, searched the way the jobs search.
std::optional<std::string> FirstMatch(const MeaningCase& c, const std::string& text) {
  RegexObject regex;
  if (!regex.Search(c.pattern, text, c.options)) {
    ADD_FAILURE() << "not compiled: " << c.pattern;
    return std::nullopt;
  }
  if (regex.MatchCount() == 0) return std::nullopt;
  return regex.GetMatch(1);
}

// Each element of the script syntax, translated, matches what it means
// there: the texts are chosen so that Boost's own reading of the element
// would match differently.
TEST(TranslatePattern, EveryElementMatchesAsInECMAScript) {
  const SearchOptions ignoringCase{.caseSensitive = false};
  const SearchOptions singleLine{.caseSensitive = true, .multiline = false};
  const std::vector<MeaningCase> cases = {
      // The job patterns.
      {"\\<span>(.*?)\\</span>", {"<span>公司名称：</span>"}, {"span>x</span>", "<span>x\n</span>"}},
      {"total:(.*?)}", {"total:3702}"}, {"total:3702"}},
      {"tag=\"(.*?)\">(.*?)</a></li>", {"tag=\"高铁\">高铁</a></li>"}, {"tag=高铁>高铁</a></li>"}},
      // Escapes of non-word characters stand for the character.
      {"\\<\\>\\`\\'\\-\\/\\.\\$", {"<>`'-/.$"}, {"<>`'-/x$"}},
      // Letters that are no script escape stand for themselves.
      {"\\A\\z\\Z\\Q\\E\\G\\K\\h\\e", {"AzZQEGKhe"}, {"azzqegkhe", "Az"}},
      // Class escapes take ASCII digits and word characters only; spaces
      // include the full-width one, the carriage return and the form feed.
      {"\\d\\D", {"5x", "5中"}, {"５x", "55", "x5"}},
      {"\\w\\W", {"a中", "_-", "9 "}, {"中a", "ａ中"}},
      {"[\\s]\\S", {" x", "\tx", "　x", "\rx", "\fx"}, {"xx", "中中"}},
      {"中\\bab\\b中", {"中ab中"}, {"中abc中", "中 ab中"}},
      // Anchors: next to a line feed when multiline, else only at the ends.
      {"^a$", {"a"}, {"ab", "a\rb", "ba"}},
      {"b\\n^a$", {"b\na"}, {"b\nab"}},
      {"a$\\n", {"a\n"}, {}},
      {"b\\n^a", {}, {"b\na"}, singleLine},
      {"a$\\n", {}, {"a\n", "a\na"}, singleLine},
      // Character escapes.
      {"\\t\\n\\v\\f\\r\\cJ\\x41\\u4E2D", {"\t\n\v\f\r\nA中"}, {"\t\n\v\f\r\rA中"}},
      {"\\x4G\\u12", {"x4Gu12"}, {}},
      // Brackets: POSIX-looking text, the "-" rules, [\b], empty classes.
      {"[[:alpha:]]", {"[]", "a]", ":]"}, {"b]", "a"}},
      {"[a-z-][\\d-x][^\\]]", {"q5!", "--x"}, {"A5!", "q5]", "qy!"}},
      {"[\\b]", {"\b"}, {"b"}},
      {"[]a", {}, {"a", "[]a"}},
      {"a[^]", {"ab", "a\n"}, {"a"}},
      // Carriage return and form feed go by their stand-ins, which
      // themselves match nothing.
      {"[^\\r]", {"x", "\n"}, {"\r"}},
      {"\\uFDD0|\\uFDD1", {}, {"\r", "\f"}},
      // Quantifiers; a "{" that starts none is a plain character.
      {"a{2}b{2,}c{2,5}?d??", {"aabbbcc"}, {"abbcc", "aabcc"}},
      {"a{x}{,1}{", {"a{x}{,1}{"}, {"ax"}},
      // Back-references, forward references, octal escapes, plain digits.
      {"(a)\\1", {"aa"}, {"ab"}},
      {"\\1(a)", {"a"}, {"b"}},
      {"(a)|b\\1", {"b"}, {}},
      {"(a)\\10", {"aa0"}, {"a\b"}},
      {"\\101\\8", {"A8"}, {"\\101"}},
      {"(?:a)(?=b)(?!c)b", {"ab"}, {"ac", "a"}},
      // Ignoring case, a set holds the folded forms of all it spans.
      {"[Z-a]", {"z", "Z", "_", "`", "a", "A"}, {"b", "B"}, ignoringCase},
      {"[a-z\\d]", {"Q", "q", "5"}, {"_", "中"}, ignoringCase},
      {"\\w", {"k", "K", "_"}, {"中", "-"}, ignoringCase},
  };
  for (const MeaningCase& c : cases) {
    for (const std::string& text : c.whole) {
      EXPECT_EQ(FirstMatch(c, text), text) << c.pattern << " in " << testing::PrintToString(text);
    }
    for (const std::string& text : c.nothing) {
      EXPECT_EQ(FirstMatch(c, text), std::nullopt) << c.pattern << " in " << testing::PrintToString(text);
    }
  }
}

TEST(TranslatePattern, RejectsWhatIsNotECMAScript) {
  for (const wchar_t* pattern : {L"(a", L"a)", L"[a", L"[b-a]", L"*", L"a|*", L"(*ACCEPT)", L"a**", L"a*+", L"a+*",
                                 L"a{2}{3}", L"a{3,2}", L"(?i)a", L"(?<n>a)", L"(?<=a)", L"(?#c)", L"a\\", L"^*"}) {
    EXPECT_FALSE(TranslatePattern(pattern, true, true).has_value()) << testing::PrintToString(std::wstring(pattern));
  }
}

}  // namespace
}  // namespace vb
