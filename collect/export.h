// Export: the rows of the result table written as one text file for the
// terminal's user-defined data columns.
//
// Once the folder is chosen, the export reads the selected kind, the data
// number and the table's row count once, and writes from that snapshot
// alone: a selector changed while the file is written changes nothing in
// it. The rows are copied out of the table a few thousand at a time, each
// one whole (a run may go on appending or filling cells meanwhile), so
// every line has all the fields of its kind. The file, its lines and the
// questions before it are told at ExportResults.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collect/job_context.h"
#include "collect/result_table.h"
#include "collect/export_host.h"

namespace vb {

inline constexpr char kExportDone[] = "数据导出完成！";  // followed by the count and the path
inline constexpr char kExportNoRows[] = "请先采集数据,再导出数据！";
inline constexpr char kExportFailed[] = "数据导出失败：无法写入";  // followed by the full path

// What the rows in the table were collected with, and how far their run
// got. A plain record: the controller fills it when a run starts and ends.
struct CollectedRun {
  int kind = 0;        // 1 to 4; 0: the rows come from no run, nothing is asked about them
  int dataNumber = 1;  // the data number the run was started with (1 to 20)
  bool running = false;                     // the run is still going
  RunResult result = RunResult::Completed;  // how it ended, once it has
  int expected = 0;  // records the run expected (the count label's total); 0 while not known
  int missing = 0;   // records of the ended run without usable data or never reached
  int textless = 0;  // stocks whose pages gave no text, when the run ended with the layout warning
};

// "主营概念", "主营业务", "概念题材", "主控成本" for kinds 1 to 4; empty
// otherwise.
std::string_view KindName(int kind);

// The questions to ask before writing `rows` rows collected as `run` with
// kind `kind` and data number `dataNumber` selected now, in order: the
// run's state (still going, ended failed or incomplete, or completed with
// the layout warning), then a
// selector that differs from the collection. Empty: write without asking.
std::vector<std::string> ExportQuestions(const CollectedRun& run, int rows, int kind, int dataNumber);

// "数据导出完成！共5000行，已保存到：D:\tdx\import\主营业务.txt"
std::string ExportDoneMessage(int lines, std::string_view path);

// "主营业务＋概念题材.txt", "主营业务.txt", "概念题材.txt", "主控成本.txt" for
// kinds 1 to 4; empty for any other value.
std::string_view ExportFileName(int kind);

// The line of one row (UTF-8, without the line end).
std::string ExportLine(const ResultRow& row, int kind, int dataNumber);
// The same line appended to `line`, so an export fills one buffer for every
// row.
void AppendExportLine(std::string& line, const ResultRow& row, int kind, int dataNumber);
void AppendExportLine(std::string& line, const ResultRowView& row, int kind, int dataNumber);

enum class ExportResult {
  Written,     // the file is complete; "数据导出完成！…" was shown
  NoRows,      // the table is empty; its message was shown
  Declined,    // a question was answered 否; nothing written, nothing more shown
  Cancelled,   // no folder was chosen; nothing shown
  Failed,      // the file could not be written; the failure message was shown
};

struct ExportOutcome {
  ExportResult result = ExportResult::Cancelled;
  std::string path;     // the file (UTF-8), when a folder was chosen
  std::string message;  // the message shown, if any
  int lines = 0;        // lines written
  std::vector<std::string> questions;  // asked, in order (the last one was answered 否 when declined)
};

// The handler of the export button: asks what ExportQuestions gives, asks
// the display for a folder, writes the file and shows the outcome.
//
// The file is named after the kind selected at the moment of the export
// (not the kind that collected the rows) and holds one line per row, its
// fields joined by "|": market, code, [data number,] text, value. Kind 1
// always writes the data number; kinds 2 to 4 only when it is not 1. Lines
// are GBK and end in CR LF; they are encoded (gbk_codec.h) into a buffer
// that goes into the file a megabyte at a time, through the whole-file
// writer of base/file_io.h: a temporary file of this export's own, moved
// over the old file only when complete and flushed. So a failed export
// leaves the previous file as it was, and two exports into one folder at
// once (the window and a scheduled console run) each end with a whole file.
//
// Before it writes, the export asks (ExportHost::Ask, 是 or 否) when the
// rows are not what the user would expect in the file: a run still going,
// a run that failed or did not complete, a run whose pages mostly gave no
// text (the layout warning), or a kind or data number selected
// now that differs from the one the rows were collected with
// (`CollectedRun`, kept by the controller). Any 否 writes nothing and keeps
// the old file. The data number of a line of kinds 2 to 4 is always the
// one selected now (after a question about another data number, 是 means
// that number); kind 1 writes the 2 and 3 of its rows, and the selected
// number for a row collected with data number 1 ("空值").
ExportOutcome ExportResults(const ResultTable& table, ExportHost& display, const CollectedRun& run = {});

}  // namespace vb
