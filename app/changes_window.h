// ChangesWindow: the "查看变化" dialog, the change report of the last
// completed run of kinds 1 to 3 in the run history (collect/history_store.h).
//
// A kit popup window of 680 x 460 titled "查看变化", owned by the main
// window and centred over it, in the main window's grey skin with a close
// button. It shows the run's day and kind, a filter by kind of change
// ("全部变化", "新增概念", ...), the order of the lines ("按股票排序" by
// code, then kind; "按变化排序" by kind, then code), the list of changes
// (代码, 名称, 变化, 内容; a changed main business reads "原：… 新：…") and
// "导出变化…", which writes the whole report of the run as a UTF-8 CSV
// (collect/change_report.h) into a folder the user picks. "关 闭", Escape
// and the close button close it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/job_channel.h"
#include "collect/history_store.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/label.h"
#include "ui/controls/list_view.h"
#include "ui/dialogs/folder_picker.h"
#include "ui/host/host_window.h"

namespace vb {

inline constexpr char kChangesTitle[] = "查看变化";
inline constexpr int kChangesWidth = 680, kChangesHeight = 460;
inline constexpr char kChangesExport[] = "导出变化…";
inline constexpr char kChangesClose[] = "关 闭";
inline constexpr char kChangesLoading[] = "正在读取历史记录…";
inline constexpr const char* kChangesFilterEntries[] = {"全部变化", "新增概念", "移除概念",
                                                       "主营业务变化", "新股", "退出列表"};
inline constexpr const char* kChangesOrderEntries[] = {"按股票排序", "按变化排序"};
// The columns of the list: title and width.
struct ChangesColumn {
  const char* title;
  int width;
};
inline constexpr ChangesColumn kChangesColumns[] = {{"代码", 60}, {"名称", 90}, {"变化", 90}, {"内容", 400}};

// What the dialog shows: the run and its changes.
struct ChangesReport {
  bool available = false;  // the history could be read
  std::string problem;     // why not
  bool hasRun = false;     // a completed run of kinds 1 to 3 is kept
  RunSummary run;
  std::vector<StockChange> changes;
};

// Reads the report of the last reporting run from the history file.
ChangesReport ReadChangesReport(const std::string& historyFile);

// The line above the list: "2027-01-04 概念题材的采集：共12项变化".
std::string ChangesRunText(const ChangesReport& report);

// The changes as the dialog lists them: kept by `filter` (an index of
// kChangesFilterEntries, 1 all) and ordered by `order` (of kChangesOrderEntries).
std::vector<StockChange> ListedChanges(const std::vector<StockChange>& changes, int filter, int order);

// The report is read on a helper thread (the window thread never waits on
// the file): the dialog opens at once with "正在读取历史记录…" and fills
// when the thread posts its end. The main window opens it from its
// settings menu; opening it while it is open reads the report again.
class ChangesWindow {
 public:
  ChangesWindow() = default;
  ~ChangesWindow();
  ChangesWindow(const ChangesWindow&) = delete;
  ChangesWindow& operator=(const ChangesWindow&) = delete;

  // Opens over `owner` and reads `historyFile`; when open, reads it again
  // and comes to the front. The window, null when it could not be made.
  HWND Open(HWND owner, const std::string& historyFile);
  void Close();
  bool IsOpen() const { return window_ && IsWindow(window_); }
  HWND Window() const { return IsOpen() ? window_ : nullptr; }
  // The report was read and shown.
  bool Loaded() const { return loaded_; }

  // "导出变化…": asks for a folder and writes the report's CSV there; the
  // file's path, empty when cancelled or not written.
  std::string ExportCsv();
  // Replaces the folder picker (tests).
  std::function<std::string(const FolderPickerArgs&)> pickFolder;

  // The parts, for tests.
  DuiHostWindow& Host() { return host_; }
  DuiListView& List() { return list_; }
  DuiComboBox& Filter() { return filter_; }
  DuiComboBox& Order() { return order_; }
  DuiLabel& RunLabel() { return runLabel_; }
  DuiButton& ExportButton() { return export_; }
  const ChangesReport& Report() const { return report_; }

  // Lists the report again with the filter and order as they stand.
  void Relist();

 private:
  void CreateControls();
  void StartReading(const std::string& historyFile);
  void OnRead();
  FilterResult OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;  // owned while open
  DuiHostWindow host_;
  DuiLabel heading_, runLabel_, filterLabel_;
  DuiComboBox filter_, order_;
  DuiListView list_;
  DuiButton export_, close_;
  ChangesReport report_;   // the window thread's copy, once read
  ChangesReport reading_;  // written by the reader, taken after it ends
  bool loaded_ = false;
  std::string exportFolder_;  // where the last CSV went
  JobThread reader_;  // last: it goes first, waiting for a read that still runs
};

}  // namespace vb
