// The change report in the forms the user gets it: a table of lines (the
// window's "查看变化" dialog and `vellbrook-cli changes`), a UTF-8 CSV file
// for spreadsheets ("导出变化…", `changes --csv FILE`) and the TDX column
// of recent changes, "近期变化.txt" (a menu item of the window, `changes
// --tdx DIR`), in the export's line format: market flag, code, optionally
// the data number, the text, "0.000", GBK with CR LF.
//
// The changes come from the run history (collect/history_store.h); files
// are written whole through base/file_io.h, so a reader never sees half a
// file. Texts are UTF-8 until the GBK file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "collect/history_store.h"

namespace vb {

// The columns of a line of the report.
inline constexpr std::array<const char*, 5> kChangeColumns = {"日期", "代码", "名称", "变化", "内容"};
using ChangeLine = std::array<std::string, kChangeColumns.size()>;

// The line of one change; a changed main business reads "原：… 新：…".
ChangeLine ChangeLineOf(const StockChange& change);

// The report as a console table: a header and one line per change, the
// columns padded to their widest text (a CJK character counts two).
std::string ChangeTableText(const std::vector<StockChange>& changes);

// The report as CSV: a byte-order mark (so spreadsheets read UTF-8), the
// header "日期,代码,名称,变化,内容,原内容" and one line per change, CR LF,
// fields with a comma, quote or line break quoted.
std::string ChangeCsv(const std::vector<StockChange>& changes);

// The file name of the TDX column of recent changes.
inline constexpr char kRecentChangesFile[] = "近期变化.txt";
// What TDX shows of an external text, in GBK bytes.
inline constexpr size_t kTdxTextBytes = 64;

// The text of one stock's changes over several runs, oldest first, as the
// column shows it: "新增:人形机器人,固态电池;移除:元宇宙;主营变化;新股(01-03)"
// with the day of its last change, cut to kTdxTextBytes GBK bytes (the day
// kept). A concept added and removed again within the runs is left out.
std::string RecentChangeText(const std::vector<StockChange>& changes);

// The lines of the column (UTF-8, each ending in CR LF), one per stock
// with a change, by code: "1|600000|text|0.000", with "|N|" after the code
// for a data number N of 2 to 20. Codes that left the list are left out.
std::string RecentChangeLines(const std::vector<StockChange>& changes, int dataNumber);

// Writes "近期变化.txt" into `folder` from the changes of the last `runs`
// runs of `store`; the full path, or empty when it could not be written.
// `lines` gets the number of lines.
std::string WriteRecentChanges(HistoryStore& store, const std::string& folder, int runs, int dataNumber,
                               int* lines = nullptr);

// Writes the CSV of `changes` to `path`; false when it could not.
bool WriteChangeCsv(const std::string& path, const std::vector<StockChange>& changes);

}  // namespace vb
