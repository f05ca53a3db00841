#include "web/regex_translate.h"

#include <gtest/gtest.h>

#include <vector>

namespace vb {
namespace {

struct TranslateCase {
  std::wstring pattern;
  std::wstring expected;
  bool multiline = true;
  bool ignoreCase = false;
};

TEST(TranslatePattern, WritesEveryElementInBoostSyntax) {
  const std::wstring word = L"[0-9A-Z\\x{5F}a-z]";
  const std::vector<TranslateCase> cases = {
      // The job patterns.
      {L"\\<span>(.*?)\\</span>", L"<span>(.*?)</span>"},
      {L"total:(.*?)}", L"total:(.*?)\\}"},
      {L"tag=\"(.*?)\">(.*?)</a></li>", L"tag=\"(.*?)\">(.*?)</a></li>"},
      // Escapes of non-word characters stand for the character.
      {L"\\<\\>\\`\\'\\-\\/\\.\\$", L"<>`'-/\\.\\$"},
      // Letters that are no ECMAScript escape stand for themselves.
      {L"\\A\\z\\Z\\Q\\E\\G\\K\\h\\e", L"AzZQEGKhe"},
      // Class escapes become their ECMAScript sets.
      {L"\\d\\D", L"[0-9][\\x{0}-\\x{2F}\\x{3A}-\\x{FDCF}\\x{FDD2}-\\x{FFFF}\\x{FDD0}\\x{FDD1}]"},
      {L"\\w", word},
      {L"[\\s]", L"[\\x{9}-\\x{D}\\x{20}\\x{A0}\x1680\x180E\x2000-\x200A\x2028-\x2029\x202F\x205F\x3000\\x{FEFF}\\x{FDD0}\\x{FDD1}]"},
      {L"\\b", L"(?:(?<=" + word + L")(?!" + word + L")|(?<!" + word + L")(?=" + word + L"))"},
      // Anchors.
      {L"^a$", L"(?<![^\\x{A}])a(?![^\\x{A}])"},
      {L"^a$", L"\\Aa\\z", false},
      // Character escapes.
      {L"\\t\\n\\v\\f\\r\\cJ\\x41\\u4E2D\\0", L"\\x{9}\\x{A}\\x{B}\\x{FDD1}\\x{FDD0}\\x{A}A中\\x{0}"},
      {L"\\x4G\\u12", L"x4Gu12"},
      // Brackets: POSIX-looking text, the "-" rules, [\b], empty classes.
      {L"[[:alpha:]]", L"[\\x{5B}\\x{3A}alpha\\x{3A}]\\]"},
      {L"[a-z-][\\d-x][^\\]]", L"[a-z\\x{2D}][0-9\\x{2D}x][^\\x{5D}]"},
      {L"[\\b]", L"[\\x{8}]"},
      // Carriage return and form feed go by their stand-ins; the stand-ins
      // themselves match nothing.
      {L"[^\\r]\\uFDD0", L"[^\\x{D}\\x{FDD0}][^\\x{0}-\\x{FFFF}]"},
      {L"[]a[^]", L"[^\\x{0}-\\x{FFFF}]a[\\x{0}-\\x{FFFF}]"},
      // Quantifiers; a "{" that starts none is a plain character.
      {L"a{2}b{2,}c{2,5}?d??", L"a{2}b{2,}c{2,5}?d??"},
      {L"a{x}{,1}{", L"a\\{x\\}\\{,1\\}\\{"},
      // Back-references, forward references, octal escapes, plain digits.
      {L"(a)\\1", L"(a)(?(1)\\g{1})"},
      {L"\\1(a)", L"(?:)(a)"},
      {L"(a)\\10", L"(a)(?(1)\\g{1})0"},
      {L"\\101\\8", L"A8"},
      {L"(?:a)(?=b)(?!c)", L"(?:a)(?=b)(?!c)"},
      // Ignoring case, sets hold the folded forms, in ranges the engine's
      // folding of the ends keeps.
      {L"[Z-a]", L"[AZ-\\x{60}]", true, true},
      {L"[a-z\\d]", L"[0-9A-Z]", true, true},
      {L"\\w", L"[0-9A-Z\\x{5F}]", true, true},
  };
  for (const TranslateCase& c : cases) {
    const std::optional<std::wstring> out = TranslatePattern(c.pattern, c.multiline, c.ignoreCase);
    ASSERT_TRUE(out.has_value()) << testing::PrintToString(c.pattern);
    EXPECT_EQ(*out, c.expected) << testing::PrintToString(c.pattern);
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
