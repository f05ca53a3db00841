// The export's questions: which ones a table's run and the selectors of the
// moment call for, in order, with their exact texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect/export.h"

namespace vb {
namespace {

// Each case names the collected run, the rows in the table and the selectors at export time, and
// its question list is compared whole, so a missing, extra or reordered question fails as surely
// as a wrong character.
TEST(ExportQuestions, FollowTheRunAndTheSelectors) {
  // Both numbers come from the run and not from the row count: the failed case has 2500 rows and
  // still asks about 1485 of 5000.
  const std::string incomplete = "本次采集未完成（5000只中1485只缺失），导出将覆盖原文件，仍要导出吗？";
  // Here 8 is the row count passed in and 5000 is the run's expected count.
  const std::string running = "数据采集尚未完成（已采集8/5000），仍要导出已采集的部分吗？";
  const struct {
    const char* name;
    CollectedRun run;
    // These are the selectors of the moment; the fields of the same names inside run hold what was
    // chosen when it was collected.
    int rows, kind, dataNumber;
    std::vector<std::string> questions;
  } cases[] = {
      {"completed, same selectors", {.kind = 2, .dataNumber = 1}, 5000, 2, 1, {}},
      {"rows of no run", {}, 3, 4, 9, {}},
      {"no rows", {.kind = 2, .running = true, .expected = 5000}, 0, 3, 1, {}},
      {"incomplete", {.kind = 2, .dataNumber = 1, .result = RunResult::Incomplete, .expected = 5000, .missing = 1485},
       5000, 2, 1, {incomplete}},
      {"failed with rows", {.kind = 1, .result = RunResult::SourceFailed, .expected = 5000, .missing = 1485},
       2500, 1, 1, {incomplete}},
      {"cancelled", {.kind = 2, .result = RunResult::Cancelled, .expected = 5000, .missing = 1485}, 3515, 2, 1,
       {incomplete}},
      {"running", {.kind = 2, .running = true, .expected = 5000}, 8, 2, 1, {running}},
      {"completed with the layout warning",
       {.kind = 2, .dataNumber = 1, .expected = 300, .textless = 300},
       300,
       2,
       1,
       {"本次采集有300只股票未取得内容，导出将覆盖原文件，仍要导出吗？"}},
      {"another kind",
       {.kind = 3, .dataNumber = 1},
       5000,
       1,
       1,
       {"当前选择（主营概念，数据号1）与采集时（概念题材，数据号1）不同，仍按当前选择导出吗？"}},
      {"another data number",
       {.kind = 2, .dataNumber = 1},
       5000,
       2,
       12,
       {"当前选择（主营业务，数据号12）与采集时（主营业务，数据号1）不同，仍按当前选择导出吗？"}},
      // Kind 1 writes its own data numbers: its selector's entry changes nothing.
      {"kind 1, another data number", {.kind = 1, .dataNumber = 1}, 10000, 1, 7, {}},
      {"running, another kind",
       {.kind = 2, .dataNumber = 1, .running = true, .expected = 5000},
       8,
       4,
       1,
       {running, "当前选择（主控成本，数据号1）与采集时（主营业务，数据号1）不同，仍按当前选择导出吗？"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExportQuestions(c.run, c.rows, c.kind, c.dataNumber), c.questions) << c.name;
  }
  // The row count and the path go into the message as given, backslashes included.
  EXPECT_EQ(ExportDoneMessage(5000, "D:\\tdx\\import\\主营业务.txt"),
            "数据导出完成！共5000行，已保存到：D:\\tdx\\import\\主营业务.txt");
}

}  // namespace
}  // namespace vb
