// The job and export cases on the result table both programs share.
#include "collect/result_table.h"

#include <atomic>
#include <thread>
#include <tuple>

#include "export_cases.h"
#include "job_cases.h"

namespace vb::test {
namespace {

struct TableHolder {
  ResultTable& Table() { return table; }
  ResultTable table;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Table, JobCases, TableHolder);
INSTANTIATE_TYPED_TEST_SUITE_P(Table, ControllerCases, TableHolder);
INSTANTIATE_TYPED_TEST_SUITE_P(Table, ExportCases, TableHolder);

}  // namespace
}  // namespace vb::test

namespace vb::test {
namespace {

// Exports while a writer appends rows and clears the table now and then
// (as kind 4 does after its document): every line of every file is a
// whole row, with the value cell that is written last. The writer goes
// on until the exports have overlapped it a few times, however fast it
// appends.
TEST(ResultTable, AnExportBesideAWriterWritesWholeRows) {
  ResultTable table;
  std::atomic<bool> done{false};
  std::atomic<int> exports{0};
  std::jthread writer([&] {
    for (int pass = 0; (pass < 200 || exports < 3) && !done; ++pass) {
      table.Clear();
      for (int i = 1; i <= 400; ++i) {
        table.AppendRow(MakeResultRow(i % 2 ? "1" : "0", std::to_string(600000 + i), "空值", "text " + std::to_string(i)));
      }
    }
    done = true;
  });
  TestFolder folder;
  RecordingDisplay display;
  display.folder = folder.path();
  display.kind = 2;
  std::vector<std::string> broken;  // lines that are no whole row
  while ((!done || exports == 0) && broken.empty()) {
    ++exports;
    const ExportOutcome outcome = ExportResults(table, display);
    if (outcome.result == ExportResult::NoRows) continue;
    EXPECT_EQ(outcome.result, ExportResult::Written);
    const std::string file = ReadFileBytes(outcome.path);
    for (size_t start = 0; start < file.size();) {
      size_t end = file.find("\r\n", start);
      if (end == std::string::npos) end = file.size();
      const std::string line = file.substr(start, end - start);
      if (!(line.size() > 18 && line.ends_with("|0.000") && line[1] == '|' && line[8] == '|')) broken.push_back(line);
      start = end + 2;
    }
  }
  done = true;
  writer.join();
  EXPECT_EQ(broken, std::vector<std::string>{});
  EXPECT_GT(exports, 1);
}

// Rows keep every cell as appended, through many blocks of texts, a row
// longer than a block, empty cells and cells changed later (also the same
// cell twice, and a cell of a row in an older block); a clear drops them
// and the table fills again.
TEST(ResultTable, KeepsEveryCellThroughItsBlocks) {
  ResultTable table;
  std::vector<ResultRow> expected;
  auto text = [](int i) { return std::string(size_t(i % 300), char('a' + i % 26)) + "中文" + std::to_string(i); };
  for (int pass = 0; pass < 2; ++pass) {
    table.Clear();
    expected.clear();
    for (int i = 1; i <= 3000; ++i) {
      ResultRow row = MakeResultRow(i % 3 ? "1" : "", std::to_string(600000 + i), i % 2 ? "空值" : "7", text(i));
      if (i == 1500) row[size_t(kColumnText - 1)] = std::string(300 * 1024, 'x');  // longer than a block
      const int index = i % 2 ? table.AppendRow(row)
                              : table.AppendRow(ResultRowView{{row[0], row[1], row[2], row[3], row[4], row[5]}});
      EXPECT_EQ(index, i);
      expected.push_back(std::move(row));
    }
    for (const auto& [row, column, value] : std::vector<std::tuple<int, int, std::string>>{
             {2, kColumnText, "retried"}, {2, kColumnText, "retried twice, and longer than before"},
             {1500, kColumnMarket, "0"}, {3000, kColumnBlank, "set"}, {1, kColumnValue, ""}}) {
      table.SetCellText(row, column, value);
      expected[size_t(row - 1)][size_t(column - 1)] = value;
    }
    table.SetCellText(3001, kColumnText, "past the end");  // ignored
    table.SetCellText(1, 7, "no such column");
    ASSERT_EQ(table.RowCount(), 3000);
    EXPECT_EQ(table.Rows(), expected);
    EXPECT_EQ(table.RowsFrom(2999, 10), std::vector<ResultRow>(expected.end() - 2, expected.end()));
    RowBatch batch;
    for (const auto& [first, count] : std::vector<std::pair<int, int>>{{1, 2048}, {1400, 200}, {2999, 10}, {3001, 5}}) {
      table.CopyRows(first, count, batch);
      std::vector<ResultRow> copied;
      for (const ResultRowView& view : batch.rows) {
        ResultRow& row = copied.emplace_back();
        for (size_t c = 0; c < row.size(); ++c) row[c] = view[c];
      }
      EXPECT_EQ(copied, table.RowsFrom(first, count)) << first << "+" << count;
    }
    for (int row : {1, 2, 1499, 1500, 1501, 3000}) {
      for (int column = 1; column <= kColumnCount; ++column) {
        EXPECT_EQ(table.GetCellText(row, column), expected[size_t(row - 1)][size_t(column - 1)]) << row << "," << column;
      }
    }
  }
}

// A reader learns what it has not seen: how many rows are new, which of
// the rows it has changed (each once, none of those it gets as new), and a
// clear; a cell read for a reader that has not seen the clear yet is
// empty, since its rows are gone.
TEST(ResultTable, TellsEachReaderWhatIsNew) {
  ResultTable table;
  TableCursor cursor;
  for (const char* code : {"000001", "000002", "000003"}) table.AppendRow(MakeResultRow("0", code, "空值", ""));
  TableNews news = table.ReadNew(cursor);
  EXPECT_EQ(news.added, 3);
  EXPECT_EQ(news.changed, std::vector<int>{});
  table.SetCellText(3, kColumnText, "a");
  table.AppendRow(MakeResultRow("1", "600000", "空值", ""));
  table.SetCellText(1, kColumnText, "b");
  table.SetCellText(3, kColumnText, "c");
  table.SetCellText(4, kColumnText, "new and changed");
  news = table.ReadNew(cursor);
  EXPECT_FALSE(news.cleared);
  EXPECT_EQ(news.changed, (std::vector<int>{3, 1}));
  EXPECT_EQ(news.added, 1);
  std::string text = "left over";
  table.CellTextOf(cursor.clears, 3, kColumnText, text);
  EXPECT_EQ(text, "c");
  const unsigned before = cursor.clears;
  table.Clear();
  table.AppendRow(MakeResultRow("1", "600001", "空值", "x"));
  table.CellTextOf(before, 1, kColumnText, text);
  EXPECT_EQ(text, "") << "a cell of a row the reader's table no longer has";
  news = table.ReadNew(cursor);
  EXPECT_TRUE(news.cleared);
  EXPECT_EQ(news.added, 1);
  table.CellTextOf(cursor.clears, 1, kColumnText, text);
  EXPECT_EQ(text, "x");
  table.CellTextOf(cursor.clears, 2, kColumnText, text);
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace vb::test
