/*
 * Checks RegexObject against exact matches, groups, positions and replacements: first with
 * job-like patterns over page text, then with tables of single rules, and last with comparisons
 * between two routes to the same result. The object is stateful: Search or SearchGbk takes a
 * pattern and a subject, SearchAgain puts a new pattern to the kept subject, and the getters and
 * Replace read the latest search. A search that ran returns true even when it found nothing; false
 * means that the pattern was rejected or the engine gave up, so tests check the return value and
 * the count separately. Matches and groups count from 1, and positions are byte offsets in the GBK
 * form of the subject, with -1 for no text.
 */
#include "web/regex_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "tests/web/fixtures_pages.h"
#include "web/gbk_repertoire.h"

namespace vb {
namespace {

// The patterns the collection jobs search with.
constexpr std::string_view kTotalPattern = "total:(.*?)}";
// Twenty-five groups each followed by a comma, then one more before the closing quote: 26 groups
// for the 26 fields that QuoteRow writes.
const std::string kRowsPattern = [] {
  std::string p = "\"";
  for (int i = 0; i < 25; ++i) p += "(.*?),";
  return p + "(.*?)\"";
}();
// The backslash before an angle bracket adds nothing here: it stands for the bracket itself, not
// for a word edge as in some other regex dialects.
constexpr std::string_view kSpanPattern = "\\<span>(.*?)\\</span>";
constexpr std::string_view kConceptPattern = "tag=\"(.*?)\">(.*?)</a></li>";
// Equals kConceptPattern once the quoteMarker option has turned each #引号 into a double quote;
// without the option it looks for the marker text itself.
constexpr std::string_view kConceptMarkerPattern = "tag=#引号(.*?)#引号>(.*?)</a></li>";

// One quote-list row text: market, code, name and 23 further fields.
std::string QuoteRow(std::string_view market, std::string_view code, std::string_view name) {
  // The three given fields are fields 1 to 3, so the loop starts at 4 and the row ends with 26
  // fields and 25 commas. The computed values differ between neighbours, which shows up a group
  // that is off by one: field 25 is 25 * 7 % 13 = 6, hence "6.5".
  std::string row = std::string(market) + "," + std::string(code) + "," + std::string(name);
  for (int i = 4; i <= 26; ++i) row.append(",").append(std::to_string(i * 7 % 13)).append(".5");
  return row;
}

// Collects one column of the result, in match order. Group 0 has to go through GetMatch, because
// GetSubMatch gives empty text for group 0.
std::vector<std::string> AllMatches(const RegexObject& regex, int group = 0) {
  std::vector<std::string> out;
  for (int i = 1; i <= regex.MatchCount(); ++i) {
    out.push_back(group == 0 ? regex.GetMatch(i) : regex.GetSubMatch(i, group));
  }
  return out;
}

TEST(RegexObjectJobs, QuoteListTotal) {
  RegexObject regex;
  // The separator before "total" is a full-width comma. The pattern starts at the word itself, so
  // the separator does not matter, and the lazy group ends at the first closing brace.
  const std::string first = "var FypozwIg={rank:[\"" + QuoteRow("1", "600000", "浦发银行") + "\"]，total:3702}";
  ASSERT_TRUE(regex.Search(kTotalPattern, first));
  EXPECT_EQ(regex.MatchCount(), 1);
  EXPECT_EQ(regex.GetSubMatch(1, 1), "3702");
}

TEST(RegexObjectJobs, QuoteListRows) {
  const std::string list = "([\"" + QuoteRow("1", "600000", "浦发银行") + "\",\"" + QuoteRow("2", "000001", "平安银行") +
                           "\",\"" + QuoteRow("1", "601766", "中国中车") + "\"])";
  RegexObject regex;
  // A row has exactly the 25 commas the pattern asks for, so the last lazy group ends at the row's
  // own closing quote. That quote is consumed with the match, and the next match starts at the
  // opening quote of the following row.
  ASSERT_TRUE(regex.Search(kRowsPattern, list));
  ASSERT_EQ(regex.MatchCount(), 3);
  EXPECT_EQ(regex.SubMatchCount(), 26);
  EXPECT_EQ(AllMatches(regex, 1), (std::vector<std::string>{"1", "2", "1"}));
  EXPECT_EQ(AllMatches(regex, 2), (std::vector<std::string>{"600000", "000001", "601766"}));
  EXPECT_EQ(AllMatches(regex, 3), (std::vector<std::string>{"浦发银行", "平安银行", "中国中车"}));
  EXPECT_EQ(regex.GetSubMatch(3, 25), "6.5");
}

TEST(RegexObjectJobs, SpansOfACompanyPage) {
  // The fixture holds GBK bytes while Search takes UTF-8 text, so the page is decoded first.
  const std::string page = FromGbk(fixtures::kCompanyPageGbk);
  RegexObject regex;
  ASSERT_TRUE(regex.Search(kSpanPattern, page));
  // Spans with attributes and the span broken over two lines do not count;
  // the upper-case one does.
  EXPECT_EQ(AllMatches(regex, 1), (std::vector<std::string>{"公司名称：", "中国中车股份有限公司", "所属地域：", "北京",
                                                             "所属行业：", "交运设备 — 铁路设备",
                                                             "主营业务：铁路机车车辆、城市轨道车辆的研发、制造"}));
  EXPECT_EQ(regex.GetSubMatch(6, 1), "交运设备 — 铁路设备");
}

TEST(RegexObjectJobs, ConceptLinksWithAndWithoutQuoteMarker) {
  const std::string page = FromGbk(fixtures::kConceptPageGbk);
  const std::vector<std::string> tags = {"高铁", "一带一路", "央企国资改革"};
  RegexObject plain, marked;
  ASSERT_TRUE(plain.Search(kConceptPattern, page));
  ASSERT_TRUE(marked.Search(kConceptMarkerPattern, page, {.quoteMarker = true}));
  EXPECT_EQ(AllMatches(plain, 1), tags);
  EXPECT_EQ(AllMatches(marked, 1), tags);
  EXPECT_EQ(marked.GetSubMatch(3, 2), "央企改革");
  // GetPattern returns the pattern after the markers were replaced, not the text passed in.
  EXPECT_EQ(marked.GetPattern(), kConceptPattern);
  // Without the option the marker is plain text.
  EXPECT_TRUE(plain.Search(kConceptMarkerPattern, page));
  // The search above returned true although nothing matched: the pattern is valid, it just does
  // not occur in the page.
  EXPECT_EQ(plain.MatchCount(), 0);
}

struct SearchCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  std::string pattern;
  std::string subject;
  SearchOptions options;
  std::vector<std::string> matches;  // whole matches, in order
};

class RegexSearchTable : public testing::TestWithParam<SearchCase> {};

// The search must succeed for rows with an empty match list too, which keeps "found nothing" apart
// from "pattern rejected".
TEST_P(RegexSearchTable, FindsTheMatches) {
  const SearchCase& c = GetParam();
  RegexObject regex;
  ASSERT_TRUE(regex.Search(c.pattern, c.subject, c.options)) << c.pattern;
  EXPECT_EQ(AllMatches(regex), c.matches) << c.pattern;
}

// Each row pins one rule of the dialect. "a*" over "baaa" gives an empty match before the b, then
// "aaa", then an empty one at the end, so an empty match must move the search forward.
// "[[:alpha:]]+" is the set of [ : a l p h followed by one or more closing brackets, hence ":]]".
// In "a\r\na\na" the first a fails "a$", since a carriage return is no line end. The NUL row
// passes its length of 4, or the string would end before the second b.
INSTANTIATE_TEST_SUITE_P(
    Semantics, RegexSearchTable,
    testing::Values(
        SearchCase{"IgnoresCaseByDefault", "ABC", "xabcx", {}, {"abc"}},
        SearchCase{"CaseSensitiveOnRequest", "ABC", "xabcx", {.caseSensitive = true}, {}},
        SearchCase{"FoldsFullWidthAndCyrillic", "Ａж", "ａЖ", {}, {"ａЖ"}},
        SearchCase{"IgnoreCaseRangeAcrossTheLetters", "[0-z]+|[Z-a]", "_^`aZ[ b", {}, {"_^`aZ[", "b"}},
        SearchCase{"IgnoreCaseNegatedSet", "[^a-z]+", "AbC12dЖ", {}, {"12", "Ж"}},
        SearchCase{"ChineseUnderIgnoreCase", "中(.)车", "中中国车中国车", {}, {"中国车", "中国车"}},
        SearchCase{"LazyGroupStopsAtLineFeed", "<b>(.*?)</b>", "<b>one\ntwo</b><b>x</b>", {}, {"<b>x</b>"}},
        SearchCase{"DotTakesCarriageReturn", "a.b", "a\rb a\nb", {}, {"a\rb"}},
        SearchCase{"CarriageReturnAndFormFeed", "a\\r\\n[\\s][^\\r]\\f", "a\r\n\rb\f", {}, {"a\r\n\rb\f"}},
        SearchCase{"NotSpaceStopsAtCarriageReturn", "\\S+", "ab\rc\fd", {}, {"ab", "c", "d"}},
        SearchCase{"DotTakesOneWholeCharacter", "^.$", "中", {}, {"中"}},
        SearchCase{"NoMatch", "xyz", "abc", {}, {}},
        SearchCase{"SubjectEndsAtNul", "b", std::string("ab\0b", 4), {}, {"b"}},
        SearchCase{"GlobalFalseGivesOne", "a", "aaa", {.global = false}, {"a"}},
        SearchCase{"EmptyMatchesStepOn", "a*", "baaa", {}, {"", "aaa", ""}},
        SearchCase{"CaretMultiline", "^a", "a\na\ra", {}, {"a", "a"}},
        SearchCase{"CaretSingleLine", "^a", "a\na", {.multiline = false}, {"a"}},
        SearchCase{"DollarOnlyBeforeLineFeed", "a$", "a\r\na\na", {}, {"a", "a"}},
        SearchCase{"DollarSingleLine", "a$", "a\na", {.multiline = false}, {"a"}},
        SearchCase{"EscapedAngleIsLiteral", "\\<b\\>", "<b>", {}, {"<b>"}},
        SearchCase{"UnknownLetterEscapeIsTheLetter", "\\A\\Q\\z", "AQz", {.caseSensitive = true}, {"AQz"}},
        SearchCase{"DigitsAreAscii", "\\d+", "１２3", {}, {"3"}},
        SearchCase{"WordCharsAreAscii", "\\w+", "中ab_1中", {}, {"ab_1"}},
        SearchCase{"WordBoundaryNextToChinese", "\\bab\\b", "中ab中", {}, {"ab"}},
        SearchCase{"SpacesIncludeFullWidth", "a\\sb\\sc", "a\u3000b\tc", {}, {"a\u3000b\tc"}},
        SearchCase{"PosixClassIsPlainChars", "[[:alpha:]]+", "x:]]", {}, {":]]"}},
        SearchCase{"BackReference", "(a)\\1", "aa", {}, {"aa"}},
        SearchCase{"BackReferenceToIdleGroup", "(a)|b\\1", "b", {}, {"b"}},
        SearchCase{"BraceWithoutBounds", "a{,2}", "a{,2}", {}, {"a{,2}"}},
        SearchCase{"BoundedRepeat", "a{2,3}", "aaaa", {}, {"aaa"}},
        SearchCase{"LookAhead", "a(?=b)", "acab", {}, {"a"}},
        SearchCase{"NonCapturingGroup", "(?:ab)+", "ababx", {}, {"abab"}},
        SearchCase{"CharacterCodes", "\\x41\\u4e2d\\t", "A中\t", {}, {"A中\t"}}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(RegexObject, InvalidPatternsFail) {
  RegexObject regex;
  for (const char* pattern : {"(ab", "ab)", "[ab", "*a", "a**", "a*+", "a{3,2}", "(?<name>a)", "(?i)a", "a\\"}) {
    // A valid search first leaves one match behind, so the empty results below show that a
    // rejected pattern clears the earlier matches.
    ASSERT_TRUE(regex.Search("a", "a"));
    EXPECT_FALSE(regex.Search(pattern, "aaa ab")) << pattern;
    EXPECT_EQ(regex.MatchCount(), 0) << pattern;
    EXPECT_EQ(regex.GetMatch(1), "") << pattern;
    EXPECT_EQ(regex.Replace("x"), "") << pattern;
  }
  // The rejected pattern is still the current one.
  EXPECT_EQ(regex.GetPattern(), "a\\");
}

TEST(RegexObject, IndexesOutsideGiveEmptyText) {
  RegexObject regex;
  // Before any search the getters and Replace already answer with zero or empty text.
  EXPECT_EQ(regex.MatchCount(), 0);
  EXPECT_EQ(regex.SubMatchCount(), 0);
  EXPECT_EQ(regex.GetMatch(1), "");
  EXPECT_EQ(regex.GetPattern(), "");
  EXPECT_EQ(regex.Replace("x"), "");

  ASSERT_TRUE(regex.Search("(\\d)(x)?", "1 2"));
  ASSERT_EQ(regex.MatchCount(), 2);
  EXPECT_EQ(regex.SubMatchCount(), 2);
  // Starts at a value no lookup here yields, so the -1 after the first lookup must have been
  // written by it.
  int position = 7;
  // Match numbers below 1 and above the 2 found, then group numbers 0, 3 and -1 for a pattern with
  // two groups. Group 0 counts as outside here; the whole match comes from GetMatch.
  for (auto [match, group] : std::vector<std::pair<int, int>>{{0, 1}, {3, 1}, {-1, 1}, {1, 0}, {1, 3}, {1, -1}}) {
    EXPECT_EQ(regex.GetSubMatch(match, group, &position), "") << match << "," << group;
    EXPECT_EQ(position, -1);
  }
  EXPECT_EQ(regex.GetMatch(0), "");
  EXPECT_EQ(regex.GetMatch(3), "");
  EXPECT_EQ(regex.GetSubMatch(2, 2, &position), "");  // took part in no match
  EXPECT_EQ(position, -1);

  ASSERT_TRUE(regex.Search("(\\d)", "none"));
  // The pattern has a group, but with no match the group count is 0 as well.
  EXPECT_EQ(regex.SubMatchCount(), 0);
}

TEST(RegexObject, PositionsAreGbkByteOffsets) {
  // In GBK the two Chinese characters take two bytes each and the euro sign one, so "ab" starts at
  // 2 + 2 + 1 = 5. The c is at 7, the next Chinese character at 8 and 9, and the second match at
  // 10. Offsets in the UTF-8 text would be larger.
  const std::string subject = "中文€abc中a😀a";
  const std::string gbk = ToGbk(subject);
  RegexObject regex;
  ASSERT_TRUE(regex.Search("(a)(b)?", subject));
  ASSERT_EQ(regex.MatchCount(), 3);
  int position = -1;
  EXPECT_EQ(regex.GetMatch(1, &position), "ab");
  EXPECT_EQ(position, static_cast<int>(gbk.find("ab")));
  EXPECT_EQ(position, 5);
  EXPECT_EQ(regex.GetSubMatch(1, 2, &position), "b");
  EXPECT_EQ(position, 6);
  EXPECT_EQ(regex.GetMatch(3, &position), "a");
  EXPECT_EQ(position, static_cast<int>(gbk.size()) - 1);
  // Read out of order, the positions stay right.
  EXPECT_EQ(regex.GetMatch(2, &position), "a");
  EXPECT_EQ(position, 10);
  EXPECT_EQ(regex.GetMatch(1, &position), "ab");
  EXPECT_EQ(position, 5);

  // Each match and group at its own place, also where its text occurs before.
  ASSERT_TRUE(regex.Search("(a)(a)", "aaaa"));
  // The matches lie at 0 and 2. Looking up the text "aa" in the subject would give 0 for both, so
  // the position has to come from the match itself.
  EXPECT_EQ(regex.GetMatch(2, &position), "aa");
  EXPECT_EQ(position, 2);
  EXPECT_EQ(regex.GetSubMatch(1, 2, &position), "a");
  EXPECT_EQ(position, 1);
}

TEST(RegexObject, CharactersGbkLacksBecomeQuestionMarks) {
  RegexObject regex;
  // The replacement happens before matching: the dot sees one question mark in place of the emoji,
  // and below the pattern "\?" finds exactly one, not one for each of its bytes.
  ASSERT_TRUE(regex.Search("b(.)c", "ab😀cd"));
  EXPECT_EQ(regex.GetSubMatch(1, 1), "?");
  ASSERT_TRUE(regex.Search("\\?", "ab😀c"));
  EXPECT_EQ(regex.MatchCount(), 1);
}

TEST(GbkRepertoire, AgreesWithTheFullConversions) {
  std::wstring sample;
  for (wchar_t c = 0x80; c < 0xFFFF; c += 7) {
    // Surrogate halves are no characters by themselves and have no valid UTF-8 form, so they stay
    // out of the sample.
    if (c < 0xD800 || c > 0xDFFF) sample += c;
  }
  const std::string utf8 = ToAnsi(sample);
  EXPECT_EQ(ToGbkRepertoire(utf8), FromGbk(ToGbk(utf8)));
  EXPECT_EQ(ToGbkRepertoire("ab\0cd"), "ab");
  // The bytes E4 B8 begin a three-byte UTF-8 character that the x cuts short. Malformed input must
  // come out just as it does from the round trip through GBK.
  EXPECT_EQ(ToGbkRepertoire("中\xE4\xB8x😀é€"), FromGbk(ToGbk("中\xE4\xB8x😀é€")));
}

struct ReplaceCase {
  std::string pattern;
  std::string subject;
  std::string replacement;
  std::string expected;
  // Last and with a default, so that a row can leave it out.
  SearchOptions options = {};
};

TEST(RegexObject, ReplaceUsesScriptReplacementSyntax) {
  // A reference to a group the pattern lacks stays as written, while a group that took no part
  // gives empty text. With a single group, "$0$2$10$" keeps "$0" and "$2", reads "$10" as group 1
  // followed by a 0, and keeps the lone dollar at the end: "$0$2b0$".
  const std::vector<ReplaceCase> cases = {
      {"(\\d+)-(\\d+)", "1-2 33-44", "$2-$1", "2-1 44-33"},
      {"b", "abc", "[$&]", "a[b]c"},
      {"b", "abc", "$$", "a$c"},
      {"b", "abc", "<$`|$'>", "a<a|c>c"},
      {"(b)", "abc", "$0$2$10$", "a$0$2b0$c"},
      {"(b)|(x)", "abc", "[$2]", "a[]c"},
      {"a", "aXa", "-", "-Xa", {.global = false}},
      {"中", "中国中车", "华", "华国华车"},
      {"q", "abc", "x", "abc"},
  };
  for (const ReplaceCase& c : cases) {
    RegexObject regex;
    ASSERT_TRUE(regex.Search(c.pattern, c.subject, c.options)) << c.pattern;
    EXPECT_EQ(regex.Replace(c.replacement), c.expected) << c.pattern << " / " << c.replacement;
    // The same call again: Replace returns a new text and must not alter the stored subject or
    // matches.
    EXPECT_EQ(regex.Replace(c.replacement), c.expected) << "the subject is kept";
  }
  RegexObject regex;
  // With eleven groups "$11" and "$10" are read as two-digit references, giving k and j; read as
  // "$1" plus a digit they would give "a1" and "a0".
  ASSERT_TRUE(regex.Search("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk"));
  EXPECT_EQ(regex.Replace("$11$10$1"), "kja");
}

TEST(RegexObject, CopiesShareMatchesAndKeepTheirOwnSearch) {
  RegexObject original;
  ASSERT_TRUE(original.Search("(\\d)", "1 2 3"));
  RegexObject copy = original;
  EXPECT_EQ(copy.MatchCount(), 3);
  EXPECT_EQ(copy.GetSubMatch(2, 1), "2");
  EXPECT_EQ(copy.Replace("x"), "x x x");
  // A new search on the copy must replace the copy's results without touching those the original
  // still reads.
  ASSERT_TRUE(copy.Search("[a-z]", "ab"));
  EXPECT_EQ(copy.MatchCount(), 2);
  EXPECT_EQ(original.MatchCount(), 3);
  EXPECT_EQ(original.GetMatch(3), "3");
  EXPECT_EQ(original.GetPattern(), "(\\d)");
}

TEST(RegexObject, LongSubjectWithUnclosedSpanReturnsQuickly) {
  std::string subject = "<p><span>";
  subject.append(10 * 1024 * 1024, 'x');
  RegexObject regex;
  // Matching that grew with the square of the subject would run for hours
  // (and time the test out); recursion would overflow the stack.
  EXPECT_TRUE(regex.Search(kSpanPattern, subject));
  EXPECT_EQ(regex.MatchCount(), 0);
  // The same through the engine (a pattern of another shape): it may give
  // up, but it returns.
  regex.Search("<span\\b[^>]*>(.*?)</span>", subject);
  EXPECT_EQ(regex.MatchCount(), 0);

  // Closing the span turns the same subject into one match whose group is the whole 10 MiB run, so
  // a long lazy group must not be cut off or given up on.
  subject += "</span>";
  ASSERT_TRUE(regex.Search(kSpanPattern, subject));
  EXPECT_EQ(regex.MatchCount(), 1);
  EXPECT_EQ(regex.GetSubMatch(1, 1).size(), 10u * 1024 * 1024);
}

// Patterns of plain characters and lazy groups are matched without the
// engine; the same pattern with each character in brackets goes through the
// engine. Both must find the same matches.
TEST(RegexObject, LazyGroupPatternsMatchAsTheEngineDoes) {
  // "B" here against "b" in the patterns makes the case option matter. The line feed stops a lazy
  // group, while the carriage return does not.
  const std::vector<std::string> chars = {"a", "B", ",", "\"", "中", "\n", "\r", "<"};
  const std::vector<std::string> literals = {"a", "b", ",", "\"", "中", "\\<"};
  // Runs parallel to `literals`: the same index must mean the same character in both, or the two
  // patterns would differ in meaning.
  const std::vector<std::string> bracketed = {"[a]", "[b]", "[,]", "[\"]", "[中]", "[<]"};
  // A fixed seed makes each run draw the same patterns and subjects, so a failure can be repeated.
  unsigned seed = 12345;
  int groupsSeen = 0;  // matched groups compared, so the comparison is not empty
  // A linear congruential generator that relies on unsigned wrap-around. The result comes from the
  // upper bits, as the lowest ones repeat after very few steps; it lies in 0 to n - 1, and n must
  // not be 0.
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 400; ++round) {
    std::string subject;
    for (unsigned n = next(60); n > 0; --n) subject += chars[next(static_cast<unsigned>(chars.size()))];
    std::string direct, viaEngine;
    // One to five pieces, about a third of them groups. Both patterns grow in step, so group
    // numbers agree between them.
    for (unsigned n = 1 + next(5); n > 0; --n) {
      if (next(3) == 0) {
        direct += "(.*?)";
        viaEngine += "(.*?)";
      } else {
        const unsigned k = next(static_cast<unsigned>(literals.size()));
        direct += literals[k];
        viaEngine += bracketed[k];
      }
    }
    // Case matters in about half of the rounds, and about a quarter stop at the first match.
    const SearchOptions options = {.caseSensitive = next(2) == 0, .global = next(4) != 0};
    RegexObject a, b;
    ASSERT_TRUE(a.Search(direct, subject, options));
    // The engine's half reads the subject as the GBK bytes a page brings.
    ASSERT_TRUE(b.SearchGbk(viaEngine, ToGbk(subject), options));
    ASSERT_EQ(a.MatchCount(), b.MatchCount()) << direct << " over " << testing::PrintToString(subject);
    ASSERT_EQ(a.SubMatchCount(), b.SubMatchCount());
    for (int i = 1; i <= a.MatchCount(); ++i) {
      int pa = 0, pb = 0;
      ASSERT_EQ(a.GetMatch(i, &pa), b.GetMatch(i, &pb)) << direct << " over " << testing::PrintToString(subject);
      // The positions can be compared although one side read UTF-8 and the other GBK, because both
      // report GBK byte offsets.
      ASSERT_EQ(pa, pb);
      for (int g = 1; g <= a.SubMatchCount(); ++g) {
        ++groupsSeen;
        ASSERT_EQ(a.GetSubMatch(i, g, &pa), b.GetSubMatch(i, g, &pb)) << direct << " group " << g;
        ASSERT_EQ(pa, pb);
      }
    }
    ASSERT_EQ(a.Replace("[$1]"), b.Replace("[$1]"));
  }
  EXPECT_GT(groupsSeen, 200);
}

// A page searched as the GBK bytes it arrived in reads exactly as the same
// bytes decoded first: broken sequences, lone lead bytes, carriage returns,
// form feeds and the NUL that ends the text included.
TEST(RegexObject, SearchGbkReadsAsTheDecodedText) {
  // Unsigned, so that values from 0x80 up fit without narrowing. The array contains a 0, so its
  // length must come from std::size and not from a search for a terminator.
  const unsigned char alphabet[] = {'a', 'S', '<', '>', '\r', '\n', '\f', 0, 0x40, 0x80, 0x81, 0xA1, 0xB0,
                                    0xBF, 0xCA, 0xD6, 0xF7, 0xFE, 0xFF};
  unsigned seed = 99;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  RegexObject direct, decoded, viaEngine;  // kept from page to page, as a job keeps its object
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (unsigned n = next(50); n > 0; --n) bytes += static_cast<char>(alphabet[next(std::size(alphabet))]);
    const std::string text = FromGbk(bytes);
    ASSERT_TRUE(direct.SearchGbk("(.)", bytes));
    ASSERT_TRUE(decoded.Search("(.)", text));
    // The set accepts the same characters as the dot, everything but a line feed, yet its brackets
    // send the pattern to the engine. The three objects thus cover raw bytes without the engine,
    // decoded text, and raw bytes with it.
    ASSERT_TRUE(viaEngine.SearchGbk("([^\\n])", bytes));  // through the engine
    ASSERT_EQ(direct.MatchCount(), decoded.MatchCount()) << testing::PrintToString(bytes);
    ASSERT_EQ(viaEngine.MatchCount(), decoded.MatchCount()) << testing::PrintToString(bytes);
    for (int i = 1; i <= direct.MatchCount(); ++i) {
      int pa = 0, pb = 0, pc = 0;
      // Read first, because this call also fills in `pb`, which the position checks below need.
      const std::string expected = decoded.GetSubMatch(i, 1, &pb);
      ASSERT_EQ(direct.GetSubMatch(i, 1, &pa), expected) << testing::PrintToString(bytes);
      ASSERT_EQ(viaEngine.GetSubMatch(i, 1, &pc), expected) << testing::PrintToString(bytes);
      ASSERT_EQ(pa, pb);
      ASSERT_EQ(pc, pb);
    }
    ASSERT_EQ(direct.Replace("<$1>"), decoded.Replace("<$1>"));
  }
  RegexObject page;
  ASSERT_TRUE(page.SearchGbk(kSpanPattern, fixtures::kCompanyPageGbk));
  RegexObject reference;
  ASSERT_TRUE(reference.Search(kSpanPattern, FromGbk(fixtures::kCompanyPageGbk)));
  EXPECT_EQ(AllMatches(page, 1), AllMatches(reference, 1));
}

// A second search over the kept subject finds what a search of that
// subject anew finds: matches, groups, positions, replacements; also
// after a pattern the engine rejected, and with other options.
TEST(RegexObject, SearchAgainReadsTheKeptSubject) {
  // A mix of plain and lazy-group patterns with patterns that need sets or anchors, under changing
  // options, so the kept subject must serve both ways of matching.
  const struct {
    const char* pattern;
    SearchOptions options;
  } cases[] = {
      {"\\<span>(.*?)\\</span>", {}},
      {"主营业务：</(.*?)>(.*?)<span>(.*?)</span>", {}},
      {"<(SPAN)>([^<]*)", {.caseSensitive = true}},
      {"^(.)", {.multiline = true}},
      {"(.)$", {.multiline = false, .global = false}},
  };
  const std::string page = ToGbk("<b>主营业务：</b> <span>铁路机车</span>\r\n<SPAN>城市轨道</SPAN>\n<span>第三</span>");
  RegexObject again;
  ASSERT_TRUE(again.SearchGbk("(.)", page));
  // The failure comes before the loop on purpose: a rejected pattern must drop the matches but not
  // the subject that the later calls search.
  EXPECT_FALSE(again.SearchAgain("(unbalanced"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    RegexObject fresh;
    ASSERT_TRUE(fresh.SearchGbk(c.pattern, page, c.options));
    ASSERT_TRUE(again.SearchAgain(c.pattern, c.options));
    ASSERT_EQ(again.MatchCount(), fresh.MatchCount());
    for (int m = 1; m <= fresh.MatchCount(); ++m) {
      // Group 0 stands for the whole match and is routed to GetMatch below, so one loop covers
      // match and groups.
      for (int g = 0; g <= fresh.SubMatchCount(); ++g) {
        int a = 0, b = 0;
        const std::string expected = g == 0 ? fresh.GetMatch(m, &b) : fresh.GetSubMatch(m, g, &b);
        EXPECT_EQ(g == 0 ? again.GetMatch(m, &a) : again.GetSubMatch(m, g, &a), expected) << m << " " << g;
        EXPECT_EQ(a, b) << m << " " << g;
      }
    }
    EXPECT_EQ(again.Replace("[$1]"), fresh.Replace("[$1]"));
  }
  // Holds for the last case, a single match at the end of the page, so the comparison did not just
  // pass on two empty results.
  EXPECT_GT(again.MatchCount(), 0);
  RegexObject unused;
  EXPECT_TRUE(unused.SearchAgain("(.)"));  // no subject yet: nothing to find
  EXPECT_EQ(unused.MatchCount(), 0);
}

TEST(RegexObject, NearMatchesCostNoBacktrackingExplosion) {
  // Twenty-six groups over a long line of commas that never closes: every
  // way of placing the groups fails. Trying them all would never end, even
  // trying each (group, position) once would take minutes.
  std::string rows = "\"";
  for (int i = 0; i < 25; ++i) rows += "(.*?),";
  rows += "(.*?)\"";
  RegexObject regex;
  // On the first line no quote follows the commas before the line feed, which a lazy group cannot
  // cross. The second line has its quotes but one comma instead of 25. The search must still
  // return true, meaning it ran to the end and did not give up.
  EXPECT_TRUE(regex.Search(rows, "\"" + std::string(100000, ',') + "\n\"1,2\""));
  EXPECT_EQ(regex.MatchCount(), 0);
}

TEST(RegexObject, EngineLimitMakesSearchFail) {
  // Exponential backtracking: the engine gives up, the object stays sound.
  RegexObject regex;
  // The nested repeats can split forty x characters in exponentially many ways, and without a y
  // all of them fail. Giving up is reported as false, unlike a finished search without matches.
  EXPECT_FALSE(regex.Search("(x+x+)+y", std::string(40, 'x')));
  EXPECT_EQ(regex.MatchCount(), 0);
  EXPECT_EQ(regex.GetMatch(1), "");
  // The failed search leaves nothing behind that disturbs the next one on the same object.
  ASSERT_TRUE(regex.Search("x", "xx"));
  EXPECT_EQ(regex.MatchCount(), 2);
}

}  // namespace
}  // namespace vb
