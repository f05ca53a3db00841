// Export: line formats, the file chosen at export time, GBK bytes with CR
// LF, replacement of the old file, and the cancelled and failed cases, as a
// typed test suite over a table holder (a type with `ResultTable& Table()`),
// run on the result table both programs share (table_cases_test.cpp).
#pragma once

#include "collect/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/text.h"
#include "collect/result_table.h"
#include "recording_display.h"
#include "test_folder.h"

namespace vb::test {

inline void AddRow(ResultTable& table, const char* market, const char* code, const char* number, const char* text) {
  table.AppendRow(MakeResultRow(market, code, number, text));
}

template <class Holder>
class ExportCases : public ::testing::Test {};
TYPED_TEST_SUITE_P(ExportCases);

TYPED_TEST_P(ExportCases, LineFormats) {
  TypeParam holder;
  ResultTable& table = holder.Table();
  AddRow(table, "0", "000001", "空值", "MSCI概念");
  const struct {
    int kind;
    int dataNumber;
    const char* line;
  } cases[] = {
      {2, 1, "0|000001|MSCI概念|0.000"},      {3, 1, "0|000001|MSCI概念|0.000"},
      {4, 1, "0|000001|MSCI概念|0.000"},
      // "空值" is no data number: a line that carries one takes the selected number.
      {2, 3, "0|000001|3|MSCI概念|0.000"}, {3, 12, "0|000001|12|MSCI概念|0.000"}, {1, 1, "0|000001|1|MSCI概念|0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExportLine(table.Rows()[0], c.kind, c.dataNumber), c.line) << c.kind;
  // Kinds 2 to 4 write the number selected now over the one collected;
  // kind 1 keeps the 2 and 3 of its rows.
  const struct {
    const char* cell;
    int kind, dataNumber;
    const char* line;
  } collected[] = {
      {"5", 3, 7, "0|000001|7|MSCI概念|0.000"}, {"7", 2, 12, "0|000001|12|MSCI概念|0.000"},
      {"3", 4, 1, "0|000001|MSCI概念|0.000"},   {"2", 2, 9, "0|000001|9|MSCI概念|0.000"},
      {"3", 1, 7, "0|000001|3|MSCI概念|0.000"}, {"2", 1, 1, "0|000001|2|MSCI概念|0.000"},
  };
  for (const auto& c : collected) {
    EXPECT_EQ(ExportLine(MakeResultRow("0", "000001", c.cell, "MSCI概念"), c.kind, c.dataNumber), c.line)
        << c.cell << " under kind " << c.kind << ", data number " << c.dataNumber;
  }
  EXPECT_EQ(ExportLine(MakeResultRow("0", "000001", "空值", "a|b"), 2, 1), "0|000001|a|b|0.000");
  EXPECT_EQ(ExportFileName(1), "主营业务＋概念题材.txt");
  EXPECT_EQ(ExportFileName(2), "主营业务.txt");
  EXPECT_EQ(ExportFileName(3), "概念题材.txt");
  EXPECT_EQ(ExportFileName(4), "主控成本.txt");
}

TYPED_TEST_P(ExportCases, WritesTheFileOfTheKindSelectedNow) {
  test::TestFolder folder;
  TypeParam holder;  // rows of kind 2, data number 3
  ResultTable& table = holder.Table();
  AddRow(table, "1", "600000", "3", "银行业务；证券ก投资");
  AddRow(table, "0", "000001", "3", "");
  test::RecordingDisplay display;
  display.folder = folder.path();
  display.kind = 4;
  display.dataNumber = 1;
  const std::string path = folder.File("主控成本.txt");
  bool completeWhenShown = false;
  display.onInfo = [&](const std::string&) {
    completeWhenShown = test::ReadFileBytes(path).ends_with("\r\n") && test::PartialFiles(folder.path()).empty();
  };

  ExportOutcome outcome = ExportResults(table, display);
  EXPECT_EQ(outcome.result, ExportResult::Written);
  EXPECT_EQ(outcome.path, path);
  EXPECT_EQ(display.exportPath, path);
  EXPECT_EQ(display.infos, std::vector<std::string>{"数据导出完成！共2行，已保存到：" + path});
  EXPECT_EQ(outcome.lines, 2);
  EXPECT_TRUE(completeWhenShown);
  // GBK, CR LF after every line, no byte-order mark; Thai is not in GBK.
  EXPECT_EQ(test::ReadFileBytes(path), ToGbk("1|600000|银行业务；证券?投资|0.000\r\n0|000001||0.000\r\n"));
  EXPECT_EQ(test::ReadFileBytes(path).substr(0, 2), "1|");

  // Exporting again replaces the file; with data number 12 the lines get five fields.
  table.Clear();
  AddRow(table, "0", "000002", "12", "x");
  display.dataNumber = 12;
  display.kind = 3;
  EXPECT_EQ(ExportResults(table, display).result, ExportResult::Written);
  EXPECT_EQ(test::ReadFileBytes(folder.File("概念题材.txt")), "0|000002|12|x|0.000\r\n");
  display.kind = 4;
  EXPECT_EQ(ExportResults(table, display).result, ExportResult::Written);
  EXPECT_EQ(test::ReadFileBytes(path), "0|000002|12|x|0.000\r\n");
}

TYPED_TEST_P(ExportCases, EmptyTableAndCancelledChoiceWriteNothing) {
  test::TestFolder folder;
  TypeParam holder;
  ResultTable& table = holder.Table();
  test::RecordingDisplay display;
  display.folder = folder.path();
  display.kind = 2;
  ExportOutcome outcome = ExportResults(table, display);
  EXPECT_EQ(outcome.result, ExportResult::NoRows);
  EXPECT_EQ(display.infos, std::vector<std::string>{"请先采集数据,再导出数据！"});
  EXPECT_EQ(std::count(display.log.begin(), display.log.end(), "choose folder"), 0);

  AddRow(table, "1", "600000", "空值", "x");
  display.infos.clear();
  display.folder.clear();  // the user cancels
  outcome = ExportResults(table, display);
  EXPECT_EQ(outcome.result, ExportResult::Cancelled);
  EXPECT_TRUE(display.infos.empty());
  EXPECT_FALSE(test::FileExists(folder.File("主营业务.txt")));
  EXPECT_TRUE(display.exportPath.empty());
}

TYPED_TEST_P(ExportCases, FailureSaysSoAndKeepsTheOldFile) {
  test::TestFolder folder;
  TypeParam holder;
  ResultTable& table = holder.Table();
  AddRow(table, "1", "600000", "空值", "new");
  test::RecordingDisplay display;
  display.kind = 2;

  // A folder that does not exist.
  display.folder = folder.File("missing");
  ExportOutcome outcome = ExportResults(table, display);
  EXPECT_EQ(outcome.result, ExportResult::Failed);
  EXPECT_EQ(display.infos.back(), "数据导出失败：无法写入" + folder.File("missing") + "\\主营业务.txt");

  // The old file is held open by another program: it stays as it was, and
  // no partial file is left behind.
  display.folder = folder.path();
  const std::string path = folder.File("主营业务.txt");
  test::WriteFileBytes(path, "old\r\n");
  HANDLE held = CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  outcome = ExportResults(table, display);
  CloseHandle(held);
  EXPECT_EQ(outcome.result, ExportResult::Failed);
  EXPECT_EQ(display.infos.back(), "数据导出失败：无法写入" + path);
  EXPECT_EQ(test::ReadFileBytes(path), "old\r\n");
  EXPECT_EQ(test::PartialFiles(folder.path()), std::vector<std::string>{});
}

// The kind, data number and row count are read once, when the folder is
// chosen: selectors changed while the lines are written (the window takes
// input between lines) change nothing in the file, and rows added
// meanwhile wait for the next export.
TYPED_TEST_P(ExportCases, SelectorsChangedMidExportChangeNothing) {
  test::TestFolder folder;
  TypeParam holder;
  ResultTable& table = holder.Table();
  constexpr int kRows = 3000;  // more than one batch of rows
  std::string expected;
  for (int i = 1; i <= kRows; ++i) {
    const std::string code = std::to_string(100000 + i);
    AddRow(table, "0", code.c_str(), "空值", "t");
    expected += "0|" + code + "|7|t|0.000\r\n";
  }
  test::RecordingDisplay display;
  display.folder = folder.path();
  display.kind = 3;
  display.dataNumber = 7;
  int lines = 0;
  display.onPendingMessages = [&] {
    ++lines;
    display.dataNumber = lines % 2 ? 1 : 12;  // flips under every line
    display.kind = lines % 3 + 1;
    if (lines == 10) AddRow(table, "1", "600000", "空值", "late");
  };
  const ExportOutcome outcome = ExportResults(table, display);
  EXPECT_EQ(outcome.result, ExportResult::Written);
  EXPECT_EQ(outcome.lines, kRows);
  EXPECT_EQ(outcome.path, folder.File("概念题材.txt"));
  EXPECT_TRUE(test::ReadFileBytes(outcome.path) == expected) << "the lines follow the selectors of the moment";
}

// Two exports into one folder at once (the window and a scheduled console
// run): each writes a temporary file of its own, so the file that stays is
// one of the two whole, and each message names the count it wrote.
TYPED_TEST_P(ExportCases, TwoExportsIntoOneFolderAtOnceEachWriteAWholeFile) {
  test::TestFolder folder;
  const std::string path = folder.File("主营业务.txt");
  constexpr int kRows[] = {20000, 900};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TypeParam holders[2];
    std::string contents[2];
    for (int side = 0; side < 2; ++side) {
      for (int i = 1; i <= kRows[side]; ++i) {
        const std::string code = std::to_string(300000 + i);
        const std::string text = side ? "second" : "first";
        AddRow(holders[side].Table(), "0", code.c_str(), "空值", text.c_str());
        contents[side] += "0|" + code + "|" + text + "|0.000\r\n";
      }
    }
    std::atomic<int> ready{0};
    ExportOutcome outcomes[2];
    auto exportSide = [&](int side) {
      test::RecordingDisplay display;
      display.folder = folder.path();
      display.kind = 2;
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();  // both start together
      outcomes[side] = ExportResults(holders[side].Table(), display);
    };
    std::jthread other(exportSide, 1);
    exportSide(0);
    other.join();
    for (int side = 0; side < 2; ++side) {
      EXPECT_EQ(outcomes[side].result, ExportResult::Written) << side;
      EXPECT_EQ(outcomes[side].message, "数据导出完成！共" + std::to_string(kRows[side]) + "行，已保存到：" + path);
    }
    const std::string file = test::ReadFileBytes(path);
    EXPECT_TRUE(file == contents[0] || file == contents[1])
        << "a file of " << std::count(file.begin(), file.end(), '\n') << " lines mixes both exports";
    EXPECT_EQ(test::PartialFiles(folder.path()), std::vector<std::string>{});
  }
}

// Rows the user may not expect are exported only after every question was
// answered 是; a 否 writes nothing (the old file stays) and asks no further.
TYPED_TEST_P(ExportCases, QuestionsComeBeforeTheFolderAndNoKeepsTheOldFile) {
  test::TestFolder folder;
  TypeParam holder;
  ResultTable& table = holder.Table();
  AddRow(table, "1", "600000", "空值", "new");
  AddRow(table, "0", "000001", "空值", "");
  const std::string path = folder.File("主控成本.txt");
  test::WriteFileBytes(path, "old\r\n");
  // An incomplete kind-2 run with data number 1, exported as kind 4 with 5.
  const CollectedRun run{.kind = 2, .dataNumber = 1, .result = RunResult::Incomplete, .expected = 3, .missing = 2};
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "是" : "否");
    test::RecordingDisplay display;
    display.folder = folder.path();
    display.kind = 4;
    display.dataNumber = 5;
    display.answer = yes;
    const ExportOutcome outcome = ExportResults(table, display, run);
    const std::vector<std::string> asked = ExportQuestions(run, 2, 4, 5);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(display.questions, yes ? asked : std::vector<std::string>{asked[0]});
    EXPECT_EQ(outcome.questions, display.questions);
    if (yes) {
      EXPECT_EQ(outcome.result, ExportResult::Written);
      EXPECT_EQ(test::ReadFileBytes(path), "1|600000|5|new|0.000\r\n0|000001|5||0.000\r\n");
    } else {
      EXPECT_EQ(outcome.result, ExportResult::Declined);
      EXPECT_EQ(std::count(display.log.begin(), display.log.end(), "choose folder"), 0);
      EXPECT_TRUE(display.infos.empty());
      EXPECT_EQ(test::ReadFileBytes(path), "old\r\n");
    }
  }
}

REGISTER_TYPED_TEST_SUITE_P(ExportCases, LineFormats, WritesTheFileOfTheKindSelectedNow,
                            EmptyTableAndCancelledChoiceWriteNothing, FailureSaysSoAndKeepsTheOldFile,
                            QuestionsComeBeforeTheFolderAndNoKeepsTheOldFile,
                            SelectorsChangedMidExportChangeNothing,
                            TwoExportsIntoOneFolderAtOnceEachWriteAWholeFile);

}  // namespace vb::test
