// MainWindow: the program's working window, 800 x 455, titled
// "VellbrookV2.3": a grey, slightly translucent skinned host with its own
// title bar (close, minimise, skin colour, settings), the result list over
// most of it and a row of controls along the bottom: the kind and
// data-number selectors, "开 始", "导 出", two notes, and during a run a
// progress bar with its count and percentage texts. Where each sits is the
// table of app/main_window_layout.h; the window opens at (50, 50) or where
// it was left (within the work area). The skin-colour button fades to a
// random skin under which every text stays readable (app/skin_colours.h);
// the skin, like the place, is remembered with the other choices.
//
// It is the window side of a collection run (the class tells how).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/changes_window.h"
#include "app/job_channel.h"
#include "app/main_window_filter.h"
#include "app/main_window_layout.h"
#include "app/remembered_choices.h"
#include "app/result_list.h"
#include "app/window_wait.h"
#include "collect/controller.h"
#include "collect/result_table.h"
#include "collect/run_display.h"
#include "collect/run_history.h"
#include "collect/settings.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/image_list.h"
#include "ui/controls/label.h"
#include "ui/controls/list_view.h"
#include "ui/controls/progress_bar.h"
#include "ui/dialogs/folder_picker.h"
#include "ui/host/host_window.h"

namespace vb {

inline constexpr char kMainWindowTitle[] = "VellbrookV2.3";
inline constexpr char kFolderPickerTitle[] = "请选择保存目录";

// The entries of the two selectors.
inline constexpr const char* kKindEntries[] = {"同花顺 - 主营概念", "同花顺 - 主营业务", "同花顺 - 概念题材",
                                               "东  财 - 主控成本"};
inline constexpr int kDataNumberEntries = 20;  // "1" to "20"

// Tooltips of the title-bar buttons by their kind (HostFlag bit).
struct TitleButtonTip {
  int kind;
  const char* text;
};
inline constexpr TitleButtonTip kTitleButtonTips[] = {
    {kFlagClose, "关闭"}, {kFlagMaximise, "最大化"}, {kFlagMinimise, "最小化"},
    {kFlagSkinButton, "皮肤颜色"}, {kFlagSettings, "系统设置"}};

// The visible windows of the calling thread that `owner` owns: the open
// message box or folder picker of the main window.
std::vector<HWND> OwnedWindows(HWND owner);

// The output format the notes show for a kind (1 to 4): the line it
// writes with data number 1; empty for any other value.
std::string FormatHint(int kind);

// The icon of a message: the warning for a failure or a warning ("…失败…",
// "…未完成…", "…出错…", "…未找到…"), the information icon otherwise.
int NoticeIcon(std::string_view message);

struct MainWindowArgs {
  bool show = true;            // fade the window in; tests may keep it hidden
  bool quitOnDestroy = true;   // the end of the window ends the message loop
  std::string choicesFile;     // UTF-8 path of the remembered choices; empty: nothing is remembered
  // The connections setting was given (option or variable): it wins over a
  // remembered menu choice until a choice is made in the menu.
  bool connectionsGiven = false;
  // UTF-8 path of the failure log (collect/run_log.h) the runs write to and
  // "打开日志" opens; empty: nothing is logged and the menu has no such item.
  std::string logFile;
};

// The window side of a collection run: it implements `RunDisplay`, a
// job's display and the export's host (collect/run_display.h), on its
// controls and owns the one `CollectionController` (collect/controller.h)
// whose jobs and export it serves, so no run or export logic lives here.
// The window thread never blocks on the network: "开 始" starts the job on
// a thread of its own and returns at once; the job's display calls reach
// the window one way through the channel of app/job_channel.h, its rows
// through the shared result table, which the list shows
// (app/result_list.h), and the window shows the run's message when it
// takes the run's end. One run at a time;
// a close or "退出" during a run ends the window at once and cancels the
// job at its next step (no further request, no message, nothing written);
// a request still out then ends by itself. The settings menu opens the
// run history's change report ("查看变化") and writes its TDX column
// ("导出近期变化").
//
// Create() builds the window, its host and every control, step by step,
// and registers the handlers; Destroy() takes them down again. The
// handlers are public so that the program's tests can drive the window
// the way its controls do.
class MainWindow final : public RunDisplay {
 public:
  // Without `requests` every request of the jobs runs inline on the job's
  // thread (the tests hand in theirs; not owned).
  explicit MainWindow(const Settings& settings, RequestWait* requests = nullptr);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window and everything on it; false when the window could
  // not be created.
  bool Create(const MainWindowArgs& args = {});
  // Takes the window down (controls first, in creation order); nothing
  // when it is gone already.
  void Destroy();

  HWND Window() const { return window_; }
  bool Closed() const { return window_ == nullptr; }

  // --- handlers, as the controls call them ---
  void OnStartClicked();                   // "开 始": starts the selected kind's job; returns at once
  void OnExportClicked();                  // "导 出": exports the rows
  void OnKindChanged(int kind);            // the kind selector moved: data number, format hint
  void OnTitleButtonClicked(DuiControl* control);  // skin colour, settings
  // Ends the program: a run is cancelled at once, and the window goes from
  // the message loop (kEndProgramMessage), after an export or the run's
  // message that is open has returned.
  void EndProgram();
  void ShowMainWindow();
  // "恢复默认皮肤": back to the grey skin.
  void RestoreDefaultSkin();
  // Fades (mode 1) or switches (mode 0) to `skin` with its text colours.
  void ApplySkin(Colour skin, int mode);

  // Presets (the remembered choices); no handler runs.
  void SelectKind(int kind);
  void SelectDataNumber(int dataNumber);
  // The folder the picker opens at: the folder of the last export (also
  // of an earlier session, when remembered), at first the program's folder.
  std::string ExportStartFolder() const;
  // Path of the last export file (the hidden export path field).
  std::string ExportPath() { return exportPathField.Text(); }

  CollectionController& Controller() { return controller_; }
  // The rows the jobs write and the export reads; the list shows them.
  ResultTable& Table() { return rows_; }
  // A run was started and its end not yet taken (and shown).
  bool Running() const { return controller_.IsRunning(); }
  // The run's job has ended and its message waits for the open box to go.
  bool RunEndWaiting() const { return endedRun_.has_value(); }
  // A job runs on its thread (it may still be inside its last request
  // after a close ended the run for the window).
  bool JobRunning() const { return job_.Running(); }
  // Waits until the job's thread has returned (tests).
  void WaitForJob() { job_.Join(); }
  // Waits up to `milliseconds` for the job's thread; true when none runs
  // any more.
  bool WaitForJob(DWORD milliseconds) { return job_.Join(milliseconds); }

  // Replaces the folder picker (tests); returns the chosen folder or empty.
  std::function<std::string(const FolderPickerArgs&)> pickFolder;
  // Replaces the shell window that "打开导出文件夹" opens (tests).
  std::function<void(const std::string&)> openFolder;
  // Replaces the shell window that "打开日志" opens the log file in (tests).
  std::function<void(const std::string&)> openLogFile;
  // Replaces the export's 是/否 question box (tests); true for 是.
  std::function<bool(const std::string&)> answerQuestion;

  // "打开导出文件夹": the last export's folder in a shell window; nothing
  // before the first export.
  void OpenExportFolder();
  // "查看变化": the change report of the run history in its dialog
  // (app/changes_window.h); a message when there is no history.
  void ShowChanges();
  // "导出近期变化": writes the TDX column of recent changes ("近期变化.txt")
  // into a folder the user picks, with the selected data number.
  void ExportRecentChanges();
  // The settings' history file (expanded); empty with --no-history.
  std::string HistoryFile() const;
  // "打开日志": the failure log in the shell's viewer for text (made empty
  // when no run has written it yet).
  void OpenLog();

  // --- RunDisplay ---
  void SetStartCaption(std::string_view caption) override;
  void ShowProgress(bool visible) override;
  void ShowNotes(bool visible) override;
  int SelectedKind() const override;
  int SelectedDataNumber() const override;
  void EnableDataNumber(bool enabled) override;
  void SetProgressValue(int value) override;
  void SetCountText(std::string_view text) override;
  void SetPercentText(std::string_view text) override;
  void ShowInfo(std::string_view message) override;
  bool Ask(std::string_view question) override;
  void ProcessPendingMessages() override;
  void Pause(int milliseconds) override;
  std::string ChooseExportFolder() override;
  void SetExportPath(std::string_view path) override;

  // --- the window and its controls, in creation order ---
  DuiHostWindow host;
  DuiComboBox kindSelector;
  DuiComboBox dataNumberSelector;
  DuiProgressBar runProgressBar;
  DuiLabel countLabel;
  DuiLabel percentLabel;
  DuiImageList iconList;      // sets the row height of the result list
  DuiListView resultList;
  ResultListView resultView{resultList};  // brings the list up to the rows
  DuiEditBox exportPathField;  // hidden: the path of the last export
  DuiButton startButton;
  DuiButton exportButton;
  DuiLabel hintLabel;
  DuiLabel formatLabel;
  // The tray icons, the tray menu and the close confirmation.
  MainWindowFilter trayAndClose;
  // "查看变化".
  ChangesWindow changesWindow;

 private:
  // The steps of Create.
  bool CreateFrame();              // the window at its first place, its host
  POINT FirstPlace() const;        // (50, 50) or the remembered place, on the work area
  void CreateSelectors();          // kind and data number
  void SetTitleButtonTips();       // by the buttons' kinds
  void CreateProgressControls();   // bar, count and percentage, hidden
  void SetHostCallbacks();         // filter, frames, clicks; the job's display
  void CreateResultList();         // the list with its row images
  void CreateButtonsAndNotes();    // export path, "开 始", "导 出", the notes
  void StackControls();            // z-order
  void ApplyRememberedChoices();   // kind, data number, folder, skin
  // The kind and data-number selectors are disabled from a run's start to
  // its end (what they choose applies to the next run).
  void LockSelectors(bool locked);

  FilterResult Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // kMsgJobEnded: the job has handed over its outcome. The window takes
  // the run's end at once (idle selectors, the quit question without the
  // run) and shows its message once no other box is open.
  // A quit question asked while a box was open opens after that message.
  void OnJobEnded();
  // Takes the job's outcome once the channel has it (idle selectors, the
  // quit question told); it waits in endedRun_ for its message.
  void TakeRunEnd();
  // A box of the window is open: an export's question, picker or message,
  // a run's message, the quit question.
  bool BoxOpen() const;
  // While a handler waits for the user or writes, brings its box (and a
  // box that box owns) to the front; false when no such handler runs.
  bool ShowOpenBox();
  // A box has gone: the waiting run's message, then a waiting quit
  // question, come next.
  void ShowWaitingEnd();
  // A message of a menu item, counted as an open box while it shows.
  void ShowNotice(const std::string& message);
  // The end hook of kEndProgramMessage: stops the run and closes what the
  // window owns; false while a handler that waits for the user or writes
  // runs (it posts the end again when it returns).
  bool PrepareEnd();
  // Closes the message box or folder picker a close found open.
  void CloseOwnedWindows();
  // Shows what the job handed over since the last frame: its display
  // calls, then its rows.
  void ShowRunNow();
  // Writes the remembered choices when one of them changed; the folder
  // only after an export was written into it.
  void RememberChoices(bool exported = false);
  // Keeps the window's place (after a move, and when it goes).
  void RememberPlace();

  const Settings& settings_;  // not owned: the program's settings
  // What a run goes by: the program's settings as they stand when it
  // starts, with the connections chosen in the menu.
  Settings runSettings_;
  // Chosen in the menu, now or (when the setting was not given) in an
  // earlier session; 0: none (the setting applies).
  int connections_ = 0;
  HWND window_ = nullptr;     // owned: destroyed by Destroy()
  ResultTable rows_;          // what the jobs collect
  JobChannel channel_;        // the job's display: one way to this window
  RunLog log_{{}, "vellbrook"};  // the failure log; before the controller, which points at it
  CollectionController controller_;
  RunHistory history_;        // the runs' history, written by the job at a run's end
  std::string exportFolder_;  // UTF-8; the folder of the last export, at first the program's folder
  bool exportedBefore_ = false;  // exportFolder_ is a folder an export was written to (also a remembered one)
  std::string choicesFile_;       // UTF-8; empty: nothing is remembered
  bool connectionsGiven_ = false;  // the connections setting was given for this start
  RememberedChoices remembered_;  // as last read or written
  std::optional<WindowPosition> windowPosition_;  // screen pixels; where the window was last seen
  bool closing_ = false;    // the program is ending
  int handlers_ = 0;        // handlers running that wait for the user or write (export, the run's message)
  std::optional<RunOutcome> endedRun_;  // taken from the job; its message waits for the open box
  uint32_t randomState_ = 1;  // skin colours; seeded from the clock
  ULONGLONG dispatchedAt_ = 0;  // GetTickCount64 when ProcessPendingMessages last dispatched
  JobThread job_;  // last: it goes first, waiting for a job that still uses the rest
};

}  // namespace vb
