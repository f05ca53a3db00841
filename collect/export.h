// Export: the rows of the result table written as one text file for the
// terminal's user-defined data columns.
//
// The rows are taken from the table at once when the folder is chosen,
// whole (a run may go on appending meanwhile): every line has all the
// fields of its kind.
//
// The file is named after the kind selected at the moment of the export
// (not the kind that collected the rows) and holds one line per row, its
// fields joined by "|": market, code, [data number,] text, value. Kind 1
// always writes the data number; kinds 2 to 4 only when it is not 1. Lines
// are GBK and end in CR LF; the whole file is encoded into one buffer
// (gbk_codec.h) and written at once. The file is written to "<name>.partial" beside
// it and moved over the old file only when complete, so a failed export
// leaves the previous file as it was.
#pragma once

#include <string>
#include <string_view>

#include "collect/result_table.h"
#include "collect/run_display.h"

namespace vb {

inline constexpr char kExportDone[] = "数据导出完成！";
inline constexpr char kExportNoRows[] = "请先采集数据,再导出数据！";
inline constexpr char kExportFailed[] = "数据导出失败：无法写入";  // followed by the full path

// "主营业务＋概念题材.txt", "主营业务.txt", "概念题材.txt", "主控成本.txt" for
// kinds 1 to 4; empty for any other value.
std::string_view ExportFileName(int kind);

// The line of one row (UTF-8, without the line end).
std::string ExportLine(const ResultRow& row, int kind, int dataNumber);
// The same line appended to `line`, so an export fills one buffer for every
// row.
void AppendExportLine(std::string& line, const ResultRow& row, int kind, int dataNumber);

enum class ExportResult {
  Written,     // the file is complete; "数据导出完成！" was shown
  NoRows,      // the table is empty; its message was shown
  Cancelled,   // no folder was chosen; nothing shown
  Failed,      // the file could not be written; the failure message was shown
};

struct ExportOutcome {
  ExportResult result = ExportResult::Cancelled;
  std::string path;     // the file (UTF-8), when a folder was chosen
  std::string message;  // the message shown, if any
};

// The handler of the export button: asks the display for a folder, writes
// the file and shows the outcome.
ExportOutcome ExportResults(const ResultTable& table, RunDisplay& display);

}  // namespace vb
