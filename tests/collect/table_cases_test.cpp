// The job and export cases on the result table both programs share.
#include "collect/result_table.h"

#include <atomic>
#include <thread>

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
// whole row, with the value cell that is written last.
TEST(ResultTable, AnExportBesideAWriterWritesWholeRows) {
  ResultTable table;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int pass = 0; pass < 20; ++pass) {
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
  int exports = 0;
  while (!done || exports == 0) {
    ++exports;
    const ExportOutcome outcome = ExportResults(table, display);
    if (outcome.result == ExportResult::NoRows) continue;
    ASSERT_EQ(outcome.result, ExportResult::Written);
    const std::string file = ReadFileBytes(outcome.path);
    size_t start = 0;
    while (start < file.size()) {
      const size_t end = file.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      const std::string line = file.substr(start, end - start);
      ASSERT_TRUE(line.size() > 18 && line.ends_with("|0.000") && line[1] == '|' && line[8] == '|') << line;
      start = end + 2;
    }
  }
  writer.join();
  EXPECT_GT(exports, 1);
}

}  // namespace
}  // namespace vb::test
