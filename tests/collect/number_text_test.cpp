// Number texts of the cells, the cost text and the progress display.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "collect/cost_job.h"
#include "collect/number_text.h"
#include "collect/progress.h"
#include "recording_display.h"

namespace vb {
namespace {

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
  for (const auto& c : cases) EXPECT_EQ(FixedText(c.value, c.decimals), c.fixed) << c.value;
  // 0.12345 x 100 is 12.344999... in binary: the nudge makes it 12.35.
  EXPECT_EQ(NumberText(RoundHalfAway(0.12345 * 100, 2)), "12.35");
}

TEST(NumberText, ShortestTextOfThirteenDigits) {
  EXPECT_EQ(NumberText(45.38), "45.38");
  EXPECT_EQ(NumberText(45), "45");
  EXPECT_EQ(NumberText(7400), "7400");
  EXPECT_EQ(NumberText(0.1 + 0.2), "0.3");
  EXPECT_EQ(NumberText(-0.0), "0");
  EXPECT_EQ(NumberText(1234567.8901234567), "1234567.890123");
}

// Short decimals take a quicker way to their text than the general
// conversion; both must write the same.
TEST(NumberText, ShortDecimalsAsTheGeneralConversionWritesThem) {
  auto general = [](double v) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 13).ptr);
  };
  std::vector<double> values = {1e-4, 0.00015, 9.9999e-5, 0.3, 0.1 + 0.2, 45.38, 100, 1e12, 9999999999999.0,
                                1e13, 123456789.0123, 0.45 * 100, 2.675, -7.13, -0.0001, 4.35e-3};
  unsigned seed = 5;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double units = static_cast<double>(seed % 100000000) * (i % 3 == 0 ? 100000 : 1);
    values.push_back(units / std::pow(10.0, i % 8) * (i % 5 == 0 ? -1 : 1));
    values.push_back(RoundHalfAway(units / 1e8 * 100, 2));
  }
  std::string appended = "x";
  for (const double v : values) {
    if (v == 0) continue;
    ASSERT_EQ(NumberText(v), general(v)) << v;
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
  EXPECT_EQ(CostText({.jgcyd = "0.45"}),
            "行业内:分, 机构参与度为:45%, 属于[], 最近1日主力成本:0.00元, 最近20日成本0.00元, 最近60日成本0.00元");
  EXPECT_NE(CostText({.jgcyd = ""}).find("机构参与度为:0%, "), std::string::npos);
}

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

TEST(Progress, MarketFlagsAndDataNumberCell) {
  EXPECT_EQ(QuoteMarketFlag("2"), "0");
  EXPECT_EQ(QuoteMarketFlag("1"), "1");
  EXPECT_EQ(QuoteMarketFlag("x"), "x");
  const struct {
    const char* code;
    const char* flag;
  } codes[] = {{"600000", "1"}, {"900901", "1"}, {"000001", "0"}, {"200002", "0"}, {"300750", "0"},
               {"830799", ""},  {"430047", ""},  {"100001", ""},  {"", "0"},       {"x1", "0"}};
  for (const auto& c : codes) EXPECT_EQ(CodeMarketFlag(c.code), c.flag) << c.code;
  EXPECT_EQ(DataNumberCell(1), "空值");
  EXPECT_EQ(DataNumberCell(7), "7");
  EXPECT_EQ(DataNumberCell(20), "20");
}

}  // namespace
}  // namespace vb
