#include "collect/export.h"

#include <algorithm>
#include <optional>

#include "base/file_io.h"
#include "base/gbk_codec.h"
#include "base/text.h"

namespace vb {
namespace {

constexpr size_t kWriteBytes = 1024 * 1024;
// Rows copied out of the table at a time: a hundred thousand rows are not
// held twice while they are written.
constexpr int kRowsAtATime = 2048;
constexpr std::string_view kNoDataNumber = "空值";  // the data-number cell of data number 1

// What an export writes, read once when the folder is chosen: the lines
// follow it, whatever the selectors do while the file is written.
struct ExportSnapshot {
  int kind = 0;
  int dataNumber = 1;
  int rows = 0;  // the first `rows` rows of the table
};

// Streams the snapshot's rows into a whole-file writer for `path`: the old
// file stays until every line is in the new one. The lines written (fewer
// than the snapshot's rows when the table was cleared meanwhile), or
// nothing when the file could not be written.
std::optional<int> WriteExportFile(const ResultTable& table, const ExportSnapshot& snapshot, ExportHost& display,
                     const std::string& path) {
  WholeFileWriter file(path);
  if (!file.IsOpen()) return std::nullopt;
  // The lines are encoded on the way into one buffer, which goes into the
  // file whenever it holds a megabyte: one pass over the texts, a few
  // large writes, and a buffer that stays in the cache.
  std::string buffer;
  buffer.reserve(kWriteBytes + 64 * 1024);
  std::string line;  // one line of UTF-8, reused for every row
  int lines = 0;
  RowBatch batch;  // the rows of one step, reused
  for (int first = 1; first <= snapshot.rows; first += kRowsAtATime) {
    table.CopyRows(first, std::min(kRowsAtATime, snapshot.rows - first + 1), batch);
    if (batch.rows.empty()) break;  // the table was cleared
    for (const ResultRowView& row : batch.rows) {
      line.clear();
      AppendExportLine(line, row, snapshot.kind, snapshot.dataNumber);
      AppendGbk(buffer, line);
      buffer += "\r\n";
      if (buffer.size() >= kWriteBytes) {
        if (!file.Write(buffer)) return std::nullopt;
        buffer.clear();
      }
      ++lines;
      display.ProcessPendingMessages();
    }
  }
  if (!file.Write(buffer) || !file.Commit()) return std::nullopt;
  return lines;
}

}  // namespace

std::string_view KindName(int kind) {
  switch (kind) {
    case 1: return "主营概念";
    case 2: return "主营业务";
    case 3: return "概念题材";
    case 4: return "主控成本";
    default: return {};
  }
}

std::vector<std::string> ExportQuestions(const CollectedRun& run, int rows, int kind, int dataNumber) {
  std::vector<std::string> questions;
  if (run.kind == 0 || rows == 0) return questions;
  if (run.running) {
    questions.push_back("数据采集尚未完成（已采集" + std::to_string(rows) + "/" + std::to_string(run.expected) +
                        "），仍要导出已采集的部分吗？");
  } else if (run.result != RunResult::Completed) {
    questions.push_back("本次采集未完成（" + std::to_string(run.expected) + "只中" + std::to_string(run.missing) +
                        "只缺失），导出将覆盖原文件，仍要导出吗？");
  } else if (run.textless > 0) {
    questions.push_back("本次采集有" + std::to_string(run.textless) + "只股票未取得内容，导出将覆盖原文件，仍要导出吗？");
  }
  // Kind 1 writes its own data numbers, so under kind 1 the data number
  // changes nothing.
  const bool sameNumber = dataNumber == run.dataNumber || (kind == 1 && run.kind == 1);
  if (kind != run.kind || !sameNumber) {
    questions.push_back("当前选择（" + std::string(KindName(kind)) + "，数据号" + std::to_string(dataNumber) +
                        "）与采集时（" + std::string(KindName(run.kind)) + "，数据号" +
                        std::to_string(run.dataNumber) + "）不同，仍按当前选择导出吗？");
  }
  return questions;
}

std::string ExportDoneMessage(int lines, std::string_view path) {
  return std::string(kExportDone) + "共" + std::to_string(lines) + "行，已保存到：" + std::string(path);
}

std::string_view ExportFileName(int kind) {
  switch (kind) {
    case 1: return "主营业务＋概念题材.txt";
    case 2: return "主营业务.txt";
    case 3: return "概念题材.txt";
    case 4: return "主控成本.txt";
    default: return {};
  }
}

std::string ExportLine(const ResultRow& row, int kind, int dataNumber) {
  std::string line;
  AppendExportLine(line, row, kind, dataNumber);
  return line;
}

void AppendExportLine(std::string& line, const ResultRow& row, int kind, int dataNumber) {
  ResultRowView view;
  for (size_t c = 0; c < row.size(); ++c) view[c] = row[c];
  AppendExportLine(line, view, kind, dataNumber);
}

void AppendExportLine(std::string& line, const ResultRowView& row, int kind, int dataNumber) {
  const bool withDataNumber = kind == 1 || dataNumber != 1;
  line += row[kColumnMarket - 1];
  line += '|';
  line += row[kColumnCode - 1];
  line += '|';
  if (withDataNumber) {
    // Kinds 2 to 4 write the number selected now on every line, whatever
    // the rows were collected with; kind 1 keeps its own 2 and 3.
    const std::string_view cell = row[kColumnDataNumber - 1];
    if (kind != 1 || cell == kNoDataNumber) {
      line += std::to_string(dataNumber);
    } else {
      line += cell;
    }
    line += '|';
  }
  line += row[kColumnText - 1];
  line += '|';
  line += row[kColumnValue - 1];
}

ExportOutcome ExportResults(const ResultTable& table, ExportHost& display, const CollectedRun& run) {
  ExportOutcome outcome;
  const int rows = table.RowCount();
  if (rows == 0) {
    outcome.result = ExportResult::NoRows;
    outcome.message = kExportNoRows;
    display.ShowInfo(outcome.message);
    return outcome;
  }
  for (std::string& question :
       ExportQuestions(run, rows, display.SelectedKind(), display.SelectedDataNumber())) {
    outcome.questions.push_back(std::move(question));
    if (!display.Ask(outcome.questions.back())) {
      outcome.result = ExportResult::Declined;
      return outcome;
    }
  }
  const std::string folder = display.ChooseExportFolder();
  // Kind, data number and the rows' count as they stand once the folder is
  // chosen (a run may have added rows while the picker was open); the file
  // is written from them alone.
  const ExportSnapshot snapshot{
      .kind = display.SelectedKind(), .dataNumber = display.SelectedDataNumber(), .rows = table.RowCount()};
  const std::string_view name = ExportFileName(snapshot.kind);
  if (folder.empty() || name.empty()) return outcome;  // cancelled: nothing written, nothing shown

  // The name is appended with a backslash, so a drive root gives "D:\\name",
  // which Windows accepts.
  outcome.path = folder + "\\" + std::string(name);
  display.SetExportPath(outcome.path);
  if (const std::optional<int> lines = WriteExportFile(table, snapshot, display, outcome.path)) {
    outcome.lines = *lines;
    outcome.result = ExportResult::Written;
    outcome.message = ExportDoneMessage(outcome.lines, outcome.path);
  } else {
    outcome.result = ExportResult::Failed;
    outcome.message = kExportFailed + outcome.path;
  }
  display.ShowInfo(outcome.message);
  return outcome;
}

}  // namespace vb
