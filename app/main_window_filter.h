// MainWindowFilter: how the main window behaves towards the notification
// area and towards closing.
//
// It owns what lives beside the main window: the kit tray icon that is
// there from the window's creation to its destruction (callback message
// 2258), the second, plain tray icon that stands in for the window while
// it is minimised (both with the tip "Vellbrook 0.1.0", the program's name
// and version; a left click on either shows the window), the tray menu
// ("显示窗口", "打开导出文件夹", "打开日志", "恢复默认皮肤", the connection
// choices, "查看变化", "导出近期变化", "退出(&X)"; also the settings
// button's menu) and the quit confirmation (app/confirm_window.h) over the
// window dimmed with the blur mask (ui/dialogs/blur_mask.h). The main
// window installs it as its host's message filter; what each message does
// is the table kMainWindowRules below, so tests can check the table and
// the effects apart.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "app/confirm_window.h"
#include "app/window_messages.h"
#include "ui/controls/popup_menu.h"
#include "ui/controls/tray_icon.h"
#include "ui/gdi_handles.h"
#include "ui/host/host_window.h"

namespace vb {

inline constexpr UINT kMinimisedIconId = 2;  // the kit tray icon is kTrayIconId (1)
// One tip for both icons, side by side they name the same program: its
// name and version, "Vellbrook 0.1.0" (ProgramVersionText,
// collect/program_version.h).
inline constexpr int kTrayMenuWidth = 140;  // pixels
inline constexpr char kTrayMenuShow[] = "显示窗口";
inline constexpr char kTrayMenuOpenFolder[] = "打开导出文件夹";
inline constexpr char kTrayMenuOpenLog[] = "打开日志";
inline constexpr char kTrayMenuDefaultSkin[] = "恢复默认皮肤";
inline constexpr char kTrayMenuChanges[] = "查看变化";
inline constexpr char kTrayMenuRecentChanges[] = "导出近期变化";
inline constexpr char kTrayMenuExit[] = "退出(&X)";
// The connection choices of the menu: pages fetched at once.
inline constexpr int kMenuConnections[] = {1, 2, 4};
inline constexpr const char* kMenuConnectionTexts[] = {"单连接采集", "双连接采集", "四连接采集"};

enum class MainWindowAction {
  PassOn,              // nothing
  RemoveIconsAndQuit,  // take the tray icons away, post the quit message (code 0)
  ConfirmClose,        // dim the window and open the confirmation (or bring it to the front)
  TrayMenuOwned,       // pop the tray menu up at the mouse, owned by the main window
  TrayMenuUnowned,     // the same without an owner window
  HideToTray,          // hide the minimised window and show the minimised icon
  RestoreFromTray,     // remove the minimised icon, show and restore the window
  AddIconsAgain,       // the notification area was made anew (Explorer restarted): the icons put themselves back
  EndProgram,          // ask the end hook, then destroy the main window
};

// What part of a message a rule looks at besides its number.
enum class RuleDetail {
  None,           // the message alone
  MouseInLParam,  // a tray callback: the mouse message in lParam
  WParam,         // the wParam (WM_SIZE: the kind of size change)
};

// The result of a rule that lets the host go on with the message.
inline constexpr LRESULT kRulePassesOn = -1;

struct MainWindowRule {
  UINT message = 0;
  RuleDetail detail = RuleDetail::None;
  UINT value = 0;  // compared with the detail
  MainWindowAction action = MainWindowAction::PassOn;
  LRESULT result = kRulePassesOn;  // what the filter answers, or kRulePassesOn
};

inline constexpr MainWindowRule kMainWindowRules[] = {
    {WM_DESTROY, RuleDetail::None, 0, MainWindowAction::RemoveIconsAndQuit, kRulePassesOn},  // the host still detaches
    {WM_CLOSE, RuleDetail::None, 0, MainWindowAction::ConfirmClose, 0},           // the window stays
    {kTrayIconMessage, RuleDetail::MouseInLParam, WM_RBUTTONUP, MainWindowAction::TrayMenuOwned, kRulePassesOn},
    {kTrayIconMessage, RuleDetail::MouseInLParam, WM_LBUTTONUP, MainWindowAction::RestoreFromTray, kRulePassesOn},
    {WM_SIZE, RuleDetail::WParam, SIZE_MINIMIZED, MainWindowAction::HideToTray, kRulePassesOn},
    {kMinimisedIconMessage, RuleDetail::MouseInLParam, WM_LBUTTONUP, MainWindowAction::RestoreFromTray, kRulePassesOn},
    {kMinimisedIconMessage, RuleDetail::MouseInLParam, WM_RBUTTONUP, MainWindowAction::TrayMenuUnowned, kRulePassesOn},
    {kEndProgramMessage, RuleDetail::None, 0, MainWindowAction::EndProgram, 0},
};

// Sent by a second start of the program (a registered number): the running
// window comes to the front.
UINT ShowRunningWindowMessage();

// The rule for a message; PassOn with kRulePassesOn when none applies. The shell's
// "TaskbarCreated" (TaskbarCreatedMessage(), a registered number, so it has
// no table row) gets AddIconsAgain, kRulePassesOn; ShowRunningWindowMessage() gets
// RestoreFromTray, 0.
MainWindowRule MainWindowRuleFor(UINT message, WPARAM wParam, LPARAM lParam);

// What the rest of the program supplies.
struct MainWindowHooks {
  // Prepares the end of the program when kEndProgramMessage arrives (stops
  // a run, closes what the window owns); true when the main window may be
  // destroyed now, false when a handler still runs that posts the message
  // again when it is over. Empty: the window is destroyed at once. Its
  // WM_DESTROY posts the quit message.
  std::function<bool()> endProgram;
  // "恢复默认皮肤" of the tray menu.
  std::function<void()> restoreDefaultSkin;
  // Whether a run (or an export) is going: the confirmation says so.
  std::function<bool()> runActive;
  // Whether the window's end posts the quit message (tests keep the loop).
  bool quitOnDestroy = true;
  // Takes the connections chosen in the menu (one of kMenuConnections).
  // Empty: the menu offers no such choice.
  std::function<void(int)> chooseConnections;
  // The routine of "打开导出文件夹"; empty: the menu has no such item.
  std::function<void()> openExportFolder;
  // The routines of "查看变化" (the change report of the run history) and
  // "导出近期变化" (its TDX column); empty: the menu has no such items.
  std::function<void()> showChanges;
  std::function<void()> exportRecentChanges;
  // The routine of "打开日志" (the failure log); empty: no such item.
  std::function<void()> openLog;
  // The confirmation's window is gone (after its close animation).
  std::function<void()> confirmationGone;
  // Brings the window's open box (not the confirmation) to the front;
  // false when none is open. Empty: the window never has one.
  std::function<bool()> showOpenBox;
};

// Closing the main window (close button, Alt+F4, the tray menu's
// "退出(&X)") never closes it: the window is shown, dimmed, and the
// confirmation opens over it, asking about the run when one is going; a
// second close attempt brings the open confirmation to the front. While
// another box of the window is open (an export's question, picker or
// message, a run's message), a close brings that box to the front and the
// confirmation waits: the window asks for it (AskIfWaiting) once the box
// has gone. Showing the window (tray, second start) brings its open box
// or confirmation to the front too, so no box is left behind its owner. Ending
// the program is always posted to the main window first (kEndProgramMessage,
// app/window_messages.h), so it never runs inside a handler of a window it
// destroys; its handling asks the program's end hook and destroys the main
// window, the one place where that happens.
class MainWindowFilter {
 public:
  MainWindowFilter();
  ~MainWindowFilter();
  MainWindowFilter(const MainWindowFilter&) = delete;
  MainWindowFilter& operator=(const MainWindowFilter&) = delete;

  // Adds the tray icon for the host's window, fills the tray menu and
  // becomes the host's message filter (a window with a filter of its own
  // replaces it and calls Filter from there).
  void Install(DuiHostWindow& host, MainWindowHooks hooks = {});
  // The host's message filter.
  FilterResult Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // The routines of the tray menu's items and of "确 定"; EndProgram posts
  // kEndProgramMessage.
  void ShowMainWindow();
  void EndProgram();
  // Marks the connection choice of the menu that is `connections`, and
  // only that one (none for a number the menu does not offer).
  void MarkConnections(int connections);
  // "退出(&X)": the window comes to the front and asks first.
  void AskToEnd();
  // A close came while another box was open: the confirmation waits for it.
  bool QuitWaiting() const { return quitWaiting_; }
  // The box has gone: a waiting confirmation opens now.
  void AskIfWaiting();

  HWND MainWindow() const { return main_; }
  ConfirmWindow& Confirmation() { return confirm_; }
  // The confirmation's window exists (also while it closes).
  bool ConfirmationOpen() const { return confirm_.IsOpen(); }
  // The run has ended: an open confirmation asks the idle question.
  void RunEnded();
  DuiPopupMenu& TrayMenu() { return trayMenu_; }
  // Enables or disables "打开导出文件夹" (disabled at first).
  void EnableOpenFolder(bool enabled);
  // The mask over the main window while the confirmation is open, or null.
  HWND Dimming() const { return mask_; }
  bool TrayIconShown() const { return trayIcon_.Wanted(); }
  bool MinimisedIconShown() const { return minimisedIcon_.Wanted(); }
  // What the shell was given for the two icons.
  const NOTIFYICONDATAW& TrayIconRecord() const { return trayIcon_.record; }
  const NOTIFYICONDATAW& MinimisedIconRecord() const { return minimisedIcon_.record; }

 private:
  void Run(MainWindowAction action);
  void ConfirmClose();
  // The open box, else the open confirmation, comes to the front; false
  // when neither is open.
  bool ShowOpenBox();
  void Undim();
  void ShowMinimisedIcon();
  void HideMinimisedIcon();

  HWND main_ = nullptr;  // not owned
  int firstConnectionItem_ = 0;  // the tray menu item of the first connection choice (1-based)
  MainWindowHooks hooks_;
  bool quitWaiting_ = false;  // a close waits for the open box
  ConfirmWindow confirm_;
  DuiPopupMenu trayMenu_;
  HWND mask_ = nullptr;            // not owned (the blur mask's list owns it): the dimming
  DuiTrayIcon trayIcon_;           // "Vellbrookv2.3"; adds itself again for a new taskbar
  UniqueIcon minimisedPicture_;     // owned: made from the embedded 16 x 16 PNG (the icon file's at other scales)
  UniqueIcon trayPicture_;          // owned: the program icon at the scale; null at 96 dpi (the window's own)
  DuiTrayIcon minimisedIcon_;      // "Vellbrook 0.1.0", while minimised; also adds itself again
};

}  // namespace vb
