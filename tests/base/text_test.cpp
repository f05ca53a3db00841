#include "base/text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/gbk_codec.h"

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

// The conversions as the platform makes them, one call per text: what the
// table-driven ToGbk and FromGbk must give byte for byte.
std::string PlatformFromGbk(std::string_view gbk) {
  gbk = UpToNul(gbk);
  std::wstring wide(gbk.size() + 1, L'\0');
  const int n = MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return ToAnsi(wide);
}

std::string PlatformToGbk(std::string_view utf8) {
  std::wstring wide = ToWide(utf8);
  std::wstring oneUnitEach;  // a character outside the BMP is one "?"
  for (size_t i = 0; i < wide.size(); ++i) {
    const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                      wide[i + 1] <= 0xDFFF;
    oneUnitEach += pair ? L'?' : wide[i];
    if (pair) ++i;
  }
  if (oneUnitEach.empty()) return {};
  std::string out(oneUnitEach.size() * 2 + 1, '\0');
  const int n = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, oneUnitEach.data(),
                                    static_cast<int>(oneUnitEach.size()), out.data(), static_cast<int>(out.size()),
                                    nullptr, nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// Random byte texts from an alphabet that provokes every path: ASCII, lead
// and trail bytes, bytes no GBK character starts with, NUL, and (for UTF-8)
// the starts and continuations of sequences, valid or not.
std::vector<std::string> RandomTexts(const std::vector<unsigned char>& alphabet, int count, unsigned seed) {
  std::vector<std::string> texts;
  for (int t = 0; t < count; ++t) {
    std::string text;
    seed = seed * 1103515245u + 12345u;
    for (unsigned n = (seed >> 16) % 40; n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      text += static_cast<char>(alphabet[(seed >> 16) % alphabet.size()]);
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(GbkCodec, DecodesAsThePlatformDoes) {
  // Every byte pair on its own and between other bytes.
  for (unsigned first = 0x80; first < 0x100; ++first) {
    std::string pairs;
    for (unsigned next = 1; next < 0x100; ++next) {
      const std::string two = {static_cast<char>(first), static_cast<char>(next)};
      ASSERT_EQ(FromGbk(two), PlatformFromGbk(two)) << first << " " << next;
      pairs += two;
    }
    ASSERT_EQ(FromGbk(pairs), PlatformFromGbk(pairs)) << first;
    ASSERT_EQ(FromGbk(std::string(1, static_cast<char>(first))), PlatformFromGbk(std::string(1, static_cast<char>(first))));
  }
  const std::vector<unsigned char> alphabet = {'a', '<', '\r', '\n', 0, 0x40, 0x7F, 0x80, 0x81, 0xA1, 0xB0,
                                               0xBF, 0xCA, 0xD6, 0xF7, 0xFE, 0xFF};
  for (const std::string& text : RandomTexts(alphabet, 20000, 7)) {
    ASSERT_EQ(FromGbk(text), PlatformFromGbk(text)) << testing::PrintToString(text);
  }
}

TEST(GbkCodec, EncodesAsThePlatformDoes) {
  // Every unit of the BMP in one text, and then each one alone.
  std::wstring all;
  for (unsigned c = 1; c < 0x10000; ++c) {
    if (c < 0xD800 || c > 0xDFFF) all += static_cast<wchar_t>(c);
  }
  const std::string utf8 = ToAnsi(all);
  EXPECT_EQ(ToGbk(utf8), PlatformToGbk(utf8));
  for (unsigned c = 0x80; c < 0x10000; c += 3) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string one = ToAnsi(std::wstring(1, static_cast<wchar_t>(c)));
    ASSERT_EQ(ToGbk(one), PlatformToGbk(one)) << c;
  }
  // Valid UTF-8 of every length, also characters GBK lacks and outside the BMP.
  const char* const pieces[] = {"a", "|", "\r\n", "é", "€", "中", "　", "한", "\xEF\xBF\xBD", "😀", "\xEE\x80\x80"};
  unsigned seed = 11;
  for (int t = 0; t < 5000; ++t) {
    std::string text;
    for (int n = 0; n < 30; ++n) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    ASSERT_EQ(ToGbk(text), PlatformToGbk(text)) << text;
  }
  // Invalid UTF-8: each longest valid beginning of a sequence is one "?",
  // and the byte after it is read afresh (the platform under Wine would
  // swallow the "A" after a cut-off four-byte sequence).
  const GbkCase invalid[] = {
      {"\xE4\xB8" "A", "?A"},
      {"\xF0\x90" "A", "?A"},
      {"\xF0\x90\x80" "A\xE4", "?A?"},
      {"\xED\xA0\x80", "???"},  // an encoded surrogate
      {"\xC0\x80|\xF5\x80", "??|??"},  // overlong, beyond U+10FFFF
  };
  for (const auto& c : invalid) EXPECT_EQ(ToGbk(c.utf8), c.gbk) << testing::PrintToString(c.utf8);
  // Appending keeps what the buffer held.
  std::string buffer = "x|";
  AppendGbk(buffer, "主控\0成本");
  EXPECT_EQ(buffer, "x|\xD6\xF7\xBF\xD8");
}

}  // namespace
}  // namespace vb
