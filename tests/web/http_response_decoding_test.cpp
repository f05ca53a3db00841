// Utf8ToGbk: a UTF-8 body becomes program text with GBK's repertoire.
#include <gtest/gtest.h>

#include "base/text.h"
#include "web/response_decoding.h"

namespace vb {
namespace {

TEST(Utf8ToGbk, KeepsWhatGbkHoldsAndMarksTheRest) {
  struct Case {
    std::string_view body, text;
  };
  const Case cases[] = {
      {"", ""},
      {"\xE4\xB8\x9C\x20\x20\xE8\xB4\xA2\x20\x2D\x20\xE4\xB8\xBB\xE6\x8E\xA7\xE6\x88\x90\xE6\x9C\xAC",
       "东  财 - 主控成本"},
      {"rank:[1]\uFF0Ctotal:3702}", "rank:[1]\uFF0Ctotal:3702}"},  // full-width comma is in GBK
      {"a\xF0\x9F\x98\x80" "b", "a?b"},                             // outside the BMP: one "?"
      {"\u00E9\uD55C", "\u00E9?"},  // GBK has the pinyin é, not Hangul
      {"x\xFFy", "x?y"},                                            // invalid UTF-8 -> U+FFFD -> "?"
      {std::string_view("before\0after", 12), "before"},            // a NUL ends the text
      {std::string_view("\0x", 2), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToGbk(c.body), c.text) << c.body;
  }
}

TEST(Utf8ToGbk, AGbkBodyIsNotRecognisedAndComesOutMostlyAsQuestionMarks) {
  const std::string gbk = ToGbk("主营业务：软件开发与信息技术服务");
  ASSERT_NE(gbk, "主营业务：软件开发与信息技术服务");
  const std::string text = Utf8ToGbk(gbk);
  size_t marks = 0;
  for (char c : text) marks += c == '?';
  EXPECT_GE(marks * 2, gbk.size() / 2) << text;  // most of the 2-byte characters became "?"
  EXPECT_EQ(text.find("主营"), std::string::npos);
}

}  // namespace
}  // namespace vb
