// Number texts of the cells, the cost text and the progress display.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "collect/cost_job.h"
#include "collect/number_text.h"
#include "collect/job_context.h"
#include "collect/progress.h"
#include "recording_display.h"

namespace vb {
namespace {

// The number may follow blanks and one sign and ends at the first character that can't continue
// it, so " 12.5abc" gives 12.5. Text with no number at its start gives 0 rather than an error, and
// so does a second sign, as in "++1".
TEST(NumberText, LeadingNumberReadsLikeAtof) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"3702", 3702}, {" 12.5abc", 12.5}, {"+7", 7}, {"-0.35", -0.35}, {"", 0},
               {"abc", 0},     {".5", 0.5},        {"1e3", 1000}, {"++1", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
}

TEST(NumberText, RoundsHalvesAwayFromZeroAfterNudge) {
  const struct {
    double value;
    int decimals;
    const char* fixed;
  } cases[] = {
      {7.125, 2, "7.13"},  {12.3, 2, "12.30"},  {8, 2, "8.00"},     {10, 2, "10.00"},
      {-7.125, 2, "-7.13"}, {0.004, 2, "0.00"}, {-0.004, 2, "0.00"}, {2.675, 2, "2.68"},
      {1234567.891, 2, "1234567.89"}, {0.5, 0, "1"}, {1.005, 2, "1.01"},
  };
  // 1.005 is stored slightly below its decimal value, so plain rounding to two places would give
  // 1.00; the nudge lifts it to 1.01. A negative value that rounds to nothing loses its sign:
  // -0.004 becomes "0.00".
  for (const auto& c : cases) EXPECT_EQ(FixedText(c.value, c.decimals), c.fixed) << c.value;
  // 0.12345 x 100 is 12.344999... in binary: the nudge makes it 12.35.
  EXPECT_EQ(NumberText(RoundHalfAway(0.12345 * 100, 2)), "12.35");
}

TEST(NumberText, ShortestTextOfThirteenDigits) {
  EXPECT_EQ(NumberText(45.38), "45.38");
  EXPECT_EQ(NumberText(45), "45");
  EXPECT_EQ(NumberText(7400), "7400");
  // The sum is stored as 0.30000000000000004; thirteen significant digits cut off that tail. They
  // count the digits before the point too, which leaves 1234567.8901234567 six decimals.
  EXPECT_EQ(NumberText(0.1 + 0.2), "0.3");
  EXPECT_EQ(NumberText(-0.0), "0");
  EXPECT_EQ(NumberText(1234567.8901234567), "1234567.890123");
}

// Short decimals take a quicker way to their text than the general
// conversion; both must write the same.
TEST(NumberText, ShortDecimalsAsTheGeneralConversionWritesThem) {
  // With precision 13 this writes as printf's %.13g does: no trailing zeros, and an exponent for
  // values below 1e-4 or from 1e13 up. to_chars adds no terminator, so the returned end pointer
  // bounds the string.
  auto general = [](double v) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 13).ptr);
  };
  // The fixed values sit on both sides of the switches to exponent form: 1e-4 and 9.9999e-5 at the
  // small end, 9999999999999 and 1e13 at the large end.
  std::vector<double> values = {1e-4, 0.00015, 9.9999e-5, 0.3, 0.1 + 0.2, 45.38, 100, 1e12, 9999999999999.0,
                                1e13, 123456789.0123, 0.45 * 100, 2.675, -7.13, -0.0001, 4.35e-3};
  // The fixed seed and wrapping unsigned arithmetic give the same values on every run, so a
  // failure can be repeated.
  unsigned seed = 5;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The cycles of 3, 8 and 5 share no factor, so each scale meets each power of ten and each
    // sign. The scaled values reach 13 digits before the point.
    const double units = static_cast<double>(seed % 100000000) * (i % 3 == 0 ? 100000 : 1);
    values.push_back(units / std::pow(10.0, i % 8) * (i % 5 == 0 ? -1 : 1));
    values.push_back(RoundHalfAway(units / 1e8 * 100, 2));
  }
  std::string appended = "x";
  for (const double v : values) {
    // Zero is left out because the general conversion writes negative zero as "-0", while
    // NumberText writes "0".
    if (v == 0) continue;
    ASSERT_EQ(NumberText(v), general(v)) << v;
    // Cutting back to the "x" checks that the append keeps the text already in the string.
    appended.resize(1);
    AppendNumberText(appended, v);
    ASSERT_EQ(appended, "x" + general(v));
  }
  appended.clear();
  AppendFixedText(appended, 7.125, 2);
  AppendFixedText(appended, -0.05, 2);
  EXPECT_EQ(appended, "7.13-0.05");
}

TEST(CostText, ExactPiecesAndRounding) {
  EXPECT_EQ(CostText({.totalScore = "72", .jgcyd = "0.12345", .jgcydType = "中度控盘", .zlcb = "7.125",
                      .zlcb20r = "10", .zlcb60r = "12.3"}),
            "行业内:72分, 机构参与度为:12.35%, 属于[中度控盘], 最近1日主力成本:7.13元, "
            "最近20日成本10.00元, 最近60日成本12.30元");
  // The score and type are copied as text, so unset ones leave gaps, while unset costs read as 0
  // and show 0.00. The percentage takes the shortest text, 45 and not 45.00.
  EXPECT_EQ(CostText({.jgcyd = "0.45"}),
            "行业内:分, 机构参与度为:45%, 属于[], 最近1日主力成本:0.00元, 最近20日成本0.00元, 最近60日成本0.00元");
  EXPECT_NE(CostText({.jgcyd = ""}).find("机构参与度为:0%, "), std::string::npos);
}

// Unlike LeadingNumber, the entire text must be digits: signs, blanks and decimals give no value.
// Leading zeros are accepted, both limits are included, and a number too large for int gives none.
TEST(NumberText, WholeNumbersAreReadStrictly) {
  const struct {
    const char* text;
    std::optional<int> value;  // within 1 to 5000
  } cases[] = {{"3702", 3702},         {"1", 1},       {"5000", 5000},     {"0037", 37},      {"0", std::nullopt},
               {"-5", std::nullopt},   {"+5", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
               {" 12", std::nullopt},  {"12 ", std::nullopt}, {"3.5", std::nullopt}, {"99999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(WholeNumber(c.text, 1, 5000), c.value) << "\"" << c.text << "\"";
}

TEST(Progress, PercentRaisedBelowTen) {
  // With a total of 3700: 0 is raised to 1, 315 to 351 give 9 raised to 10,
  // 352 to 388 give 10 unchanged.
  const struct {
    int processed;
    int value;
  } cases[] = {{1, 1}, {37, 2}, {314, 9}, {315, 10}, {351, 10}, {352, 10}, {388, 10}, {389, 11},
               {1850, 50}, {3700, 100}, {3737, 101}};
  // The percentage is rounded to the nearest whole number, then raised by one if below ten: 314 of
  // 3700 is 8.49%, so 8 shows as 9. Nothing caps it at 100.
  for (const auto& c : cases) EXPECT_EQ(ProgressValue(c.processed, 3700), c.value) << c.processed;
  EXPECT_EQ(ProgressValue(5, 0), 1);  // no total: 0%
  EXPECT_EQ(ProgressValue(5, -3), 1);
}

TEST(Progress, LabelsCarryTheTotalText) {
  test::RecordingDisplay display;
  UpdateProgress(display, 1, 3700, "3700");
  EXPECT_EQ(display.countText, "[1/3700]");
  EXPECT_EQ(display.percentText, "已完成：1%");
  EXPECT_EQ(display.progressValue, 1);
  UpdateProgress(display, 3700, 7400, "7400");  // kind 1 after its first pass
  EXPECT_EQ(display.countText, "[3700/7400]");
  EXPECT_EQ(display.percentText, "已完成：50%");
  UpdateProgress(display, 12, 10, "10");  // more rows than announced
  EXPECT_EQ(display.percentText, "已完成：120%");
  EXPECT_EQ(display.progressValue, 120);
}

// The time left from the recent rate: (remaining, processed, elapsed s,
// records and seconds of the recent window) -> seconds, or none.
TEST(Progress, TimeLeftFromTheRecentRateWithRests) {
  const struct {
    const char* what;
    double remaining;
    int processed;
    double elapsed, recentRecords, recentSeconds;
    std::optional<int64_t> seconds;
    const char* text;  // the percentage label at 40%
  } cases[] = {
      {"too early: 19 records in 4 s", 981, 19, 4, 19, 4, std::nullopt, "已完成：40%"},
      {"20 records", 980, 20, 4, 20, 4, 196, "已完成：40% 剩余约3分20秒"},
      {"5 s with few records", 3000, 3, 5, 3, 5, 5000, "已完成：40% 剩余约1小时24分"},
      {"a 5 s rest in the window slows the rate", 1000, 4000, 300, 1000, 25, 25, "已完成：40% 剩余约25秒"},
      {"the same rate without the rest", 1000, 4000, 300, 1000, 20, 20, "已完成：40% 剩余约20秒"},
      {"round up to the second", 1, 100, 60, 3, 1, 1, "已完成：40% 剩余约1秒"},
      {"rounded up to ten seconds past a minute", 181, 200, 60, 60, 60, 181, "已完成：40% 剩余约3分10秒"},
      {"59 minutes and a bit is an hour", 3595, 500, 60, 60, 60, 3595, "已完成：40% 剩余约1小时0分"},
      {"no progress lately", 500, 500, 120, 0, 60, std::nullopt, "已完成：40%"},
      {"nothing left", 0, 500, 120, 50, 60, std::nullopt, "已完成：40%"},
      {"more done than announced", -2, 12, 30, 12, 30, std::nullopt, "已完成：40%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The estimate is the remaining records divided by the recent rate, rounded up: 980 at 20 in 4
    // s is 196 s. It needs 20 records or 5 s of running first.
    const std::optional<int64_t> seconds =
        SecondsLeft(c.remaining, c.processed, c.elapsed, c.recentRecords, c.recentSeconds);
    EXPECT_EQ(seconds, c.seconds);
    // The label rounds up more coarsely than the value: 196 s shows as 3 min 20 s, and 5000 s as 1
    // h 24 min.
    EXPECT_EQ(PercentText(40, seconds), c.text);
  }
  EXPECT_EQ(TimeLeftText(40), "剩余约40秒");
  EXPECT_EQ(TimeLeftText(59), "剩余约59秒");
  EXPECT_EQ(TimeLeftText(60), "剩余约1分0秒");
  EXPECT_EQ(TimeLeftText(3 * 60 + 10), "剩余约3分10秒");
  EXPECT_EQ(TimeLeftText(2 * 3600 + 61), "剩余约2小时2分");
}

// The rests at every thousand records still to come: from the count done
// (its own rest not taken yet) to the total and the last count that rests.
TEST(Progress, RestsAheadAndRetryText) {
  const struct {
    int processed;
    double total;
    int lastRest, rests;
  } cases[] = {
      {0, 5000, 5000, 5}, {999, 5000, 5000, 5}, {1000, 5000, 5000, 5}, {1001, 5000, 5000, 4},
      {4999, 5000, 5000, 1}, {5000, 5000, 5000, 1}, {5001, 5000, 5000, 0}, {0, 999, 5000, 0},
      {0, 20000, 8000, 8}, {7999, 20000, 8000, 1}, {8001, 20000, 8000, 0}, {10, 0, 5000, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RestsAhead(c.processed, c.total, c.lastRest), c.rests) << c.processed << " of " << c.total;
  }
  EXPECT_EQ(RetryText(12), "重试失败的页面：12只");
}

// The time left does not rise after a rest: the rate leaves the rest out,
// and the estimate counted it in while it was still to come.
TEST(Progress, TheTimeLeftDoesNotRiseAfterARest) {
  // 100 records a second, a 5 s rest after the 1000th, 2000th and 3000th
  // of 4000 (the last count that rests is 3000).
  RunClock clock;
  clock.Start(0);
  uint64_t now = 0;
  std::optional<int64_t> last;
  for (int i = 1; i <= 4000; ++i) {
    now += 10;
    clock.Record(i, now);
    clock.SetRestsAhead(RestsAhead(i, 4000, 3000), 5000);
    const std::optional<int64_t> left = clock.SecondsLeft(4000, now);
    if (left && last) {
      ASSERT_LE(*left, *last) << "after record " << i;
    }
    if (left) last = left;
    if (i % 1000 == 0 && i <= 3000) {
      clock.Rested(now, now + 5000);
      now += 5000;
    }
  }
  // Right after the second rest: 2000 records to go at 100 a second, and
  // one rest of 5 s.
  RunClock half;
  half.Start(0);
  now = 0;
  for (int i = 1; i <= 2000; ++i) {
    now += 10;
    half.Record(i, now);
    if (i % 1000 == 0) {
      half.Rested(now, now + 5000);
      now += 5000;
    }
  }
  half.SetRestsAhead(RestsAhead(2001, 4000, 3000), 5000);
  EXPECT_EQ(half.SecondsLeft(4000, now), 20 + 5);
}

// The clock keeps the last minute: a burst long ago no longer counts.
TEST(Progress, RunClockRatesTheLastMinute) {
  RunClock clock;
  clock.Start(1000);
  EXPECT_EQ(clock.SecondsLeft(100, 1000), std::nullopt);
  for (int i = 1; i <= 50; ++i) clock.Record(i, 1000 + uint64_t(i) * 100);  // 10 a second
  EXPECT_EQ(clock.SecondsLeft(100, 6000), 5);                                // 50 more at 10/s
  // A minute and more at 1 a second follows.
  for (int i = 51; i <= 130; ++i) clock.Record(i, 6000 + uint64_t(i - 50) * 1000);
  // The average of the whole run, 130 records in 85 s, would give 46 s; the last minute's 60
  // records in 60 s give 70.
  EXPECT_EQ(clock.SecondsLeft(200, 86000), 70);  // 70 more at 1/s
  // A new run forgets the old one.
  clock.Start(90000);
  EXPECT_EQ(clock.SecondsLeft(200, 90000), std::nullopt);
}

TEST(Progress, RestCountsDownOnThePercentLabel) {
  test::RecordingDisplay display;
  JobContext context;
  context.display = &display;
  context.clock.lastPercentText = "已完成：20% 剩余约40秒";
  RestWithCountdown(context, 2500);
  // The odd half second is paused first, so the later pauses are whole seconds. The label shows
  // the time left rounded up, hence 3 for 2500 ms, and the saved percentage text returns at the
  // end.
  EXPECT_EQ(display.pauses, (std::vector<int>{500, 1000, 1000}));
  EXPECT_EQ(display.percents,
            (std::vector<std::string>{"休息3秒…", "休息2秒…", "休息1秒…", "已完成：20% 剩余约40秒"}));
  // A cancelled run stops resting.
  display.pauses.clear();
  context.cancelled = true;
  RestWithCountdown(context, 5000);
  EXPECT_TRUE(display.pauses.empty());
}

TEST(Progress, MarketFlagsAndDataNumberCell) {
  EXPECT_EQ(QuoteMarketFlag("2"), "0");
  EXPECT_EQ(QuoteMarketFlag("1"), "1");
  EXPECT_EQ(QuoteMarketFlag("x"), "x");
  const struct {
    const char* code;
    const char* flag;
  } codes[] = {{"600000", "1"}, {"900901", "1"}, {"000001", "0"}, {"200002", "0"}, {"300750", "0"},
               {"830799", ""},  {"430047", ""},  {"100001", ""},  {"", "0"},       {"x1", "0"}};
  // The first digit decides: 6 and 9 give "1", 0, 2 and 3 give "0", and 1, 4 and 8 give an empty
  // flag. A code without a leading digit is treated like one starting with 0.
  for (const auto& c : codes) EXPECT_EQ(CodeMarketFlag(c.code), c.flag) << c.code;
  EXPECT_EQ(DataNumberCell(1), "空值");
  EXPECT_EQ(DataNumberCell(7), "7");
  EXPECT_EQ(DataNumberCell(20), "20");
}

}  // namespace
}  // namespace vb
