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
  std::jthread writer([&] {
    for (int pass = 0; pass < 200 && !done; ++pass) {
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

}  // namespace
}  // namespace vb::test
