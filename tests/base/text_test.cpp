#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vb {
namespace {

using namespace std::string_literals;

struct GbkCase {
  std::string utf8;
  std::string gbk;  // expected bytes of ToGbk(utf8)
};

// Captions and messages of the program, with their GBK bytes where they are
// short enough to write down.
TEST(TextGbk, CaptionsEncodeAndRoundTrip) {
  const GbkCase cases[] = {
      {"开 始", "\xBF\xAA \xCA\xBC"},
      {"东  财 - 主控成本", "\xB6\xAB  \xB2\xC6 - \xD6\xF7\xBF\xD8\xB3\xC9\xB1\xBE"},
      {"ASCII|text 123\r\n", "ASCII|text 123\r\n"},
      {"\xE3\x80\x80", "\xA1\xA1"},  // full-width space
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToGbk(c.utf8), c.gbk) << c.utf8;
    EXPECT_EQ(FromGbk(c.gbk), c.utf8) << c.utf8;
  }
  for (const char* text : {"同花顺 - 主营概念", "同花顺 - 主营业务", "同花顺 - 概念题材", "导 出",
                           "已完成：", "数据导出完成！", "获取股票列表失败，请检查网络后重试！",
                           "\\主营业务＋概念题材.txt"}) {
    EXPECT_EQ(FromGbk(ToGbk(text)), text);
  }
}

TEST(TextGbk, UnrepresentableAndInvalidBecomeQuestionMarks) {
  const GbkCase cases[] = {
      {"a한b", "a?b"},                  // Hangul: not in GBK
      {"x\xF0\x9F\x98\x80y", "x?y"},    // outside the BMP: one "?" per character
      {"a\xFF" "b", "a?b"},             // invalid UTF-8 -> U+FFFD -> "?"
      {"\xE4\xB8", "?"},                // truncated sequence
  };
  for (const auto& c : cases) EXPECT_EQ(ToGbk(c.utf8), c.gbk) << c.utf8;
  EXPECT_EQ(ToAnsi(ToWide("a\xFF" "b")), "a\xEF\xBF\xBD" "b");
}

TEST(TextGbk, BrokenGbkKeepsTheGoodPart) {
  // A lead byte with nothing after it is no GBK character; what stood before
  // it survives whatever the platform makes of it.
  EXPECT_EQ(FromGbk("ab\x81").substr(0, 2), "ab");
}

TEST(TextNul, EveryConversionEndsAtFirstNul) {
  EXPECT_EQ(ToGbk("ab\0cd"s), "ab");
  EXPECT_EQ(FromGbk("\xBF\xAA\0\xCA\xBC"s), "开");
  EXPECT_EQ(ToWide("ab\0cd"s), L"ab");
  EXPECT_EQ(ToAnsi(L"ab\0cd"s), "ab");
  EXPECT_EQ(ToGbk("\0abc"s), "");
}

TEST(TextUtf16, RoundTrip) {
  for (const char* text : {"", "abc", "主控成本", "\xF0\x9F\x98\x80"}) {
    EXPECT_EQ(ToAnsi(ToWide(text)), text);
  }
  EXPECT_EQ(ToWide("主").size(), 1u);
  EXPECT_EQ(ToWide("\xF0\x9F\x98\x80").size(), 2u);
}

TEST(TextSpaces, TrimAndRemoveKnowBothSpaces) {
  struct Case {
    std::string in, trimmed, removed;
  };
  const Case cases[] = {
      {"  a b  ", "a b", "ab"},
      {"\xE3\x80\x80主营 业务\xE3\x80\x80 ", "主营 业务", "主营业务"},
      {"\xE3\x80\x80\xE3\x80\x80", "", ""},
      {"\ta\r\n", "\ta\r\n", "\ta\r\n"},  // tabs, CR and LF are not spaces
      {"", "", ""},
      {"a\xE3\x80", "a\xE3\x80", "a\xE3\x80"},  // a cut-off sequence is no space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimSpaces(c.in), c.trimmed) << c.in;
    EXPECT_EQ(RemoveSpaces(c.in), c.removed) << c.in;
  }
}

}  // namespace
}  // namespace vb
