#include "app/main_window_filter.h"

#include <shellapi.h>

#include "assets/resource_ids.h"
#include "base/text.h"
#include "collect/program_version.h"
#include "ui/dialogs/blur_mask.h"
#include "ui/image.h"
#include "ui/kit.h"

namespace vb {
namespace {

// For tray callbacks only the low word of lParam is compared, so whatever the high word holds
// cannot spoil a match.
bool Matches(const MainWindowRule& rule, UINT message, WPARAM wParam, LPARAM lParam) {
  if (rule.message != message) return false;
  switch (rule.detail) {
    case RuleDetail::None: return true;
    case RuleDetail::MouseInLParam: return UINT(LOWORD(lParam)) == rule.value;
    case RuleDetail::WParam: return wParam == rule.value;
  }
  return false;
}

// GetHICON makes an icon independent of the bitmap, which is freed on return. If the bytes do not
// decode, the result is an empty UniqueIcon.
UniqueIcon IconFromPng(std::string_view png) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap = LoadImageFromBytes(png);
  HICON icon = nullptr;
  if (bitmap) bitmap->GetHICON(&icon);
  return UniqueIcon(icon);
}

}  // namespace

// Windows gives the same number for this string to every process of the session, which is how a
// second start can reach the running window.
UINT ShowRunningWindowMessage() {
  static const UINT message = RegisterWindowMessageW(L"Vellbrook.ShowRunningWindow");
  return message;
}

MainWindowRule MainWindowRuleFor(UINT message, WPARAM wParam, LPARAM lParam) {
  for (const MainWindowRule& rule : kMainWindowRules) {
    if (Matches(rule, message, wParam, lParam)) return rule;
  }
  if (message != 0 && message == TaskbarCreatedMessage()) {
    return {message, RuleDetail::None, 0, MainWindowAction::AddIconsAgain, kRulePassesOn};
  }
  if (message != 0 && message == ShowRunningWindowMessage()) {
    return {message, RuleDetail::None, 0, MainWindowAction::RestoreFromTray, 0};
  }
  return {message, RuleDetail::None, 0, MainWindowAction::PassOn, kRulePassesOn};
}

MainWindowFilter::MainWindowFilter() {
  confirm_.SetConfirmedHandler([this] { EndProgram(); });
  confirm_.SetClosedHandler([this] { Undim(); });
  confirm_.SetGoneHandler([this] {
    if (hooks_.confirmationGone) hooks_.confirmationGone();
  });
}

MainWindowFilter::~MainWindowFilter() = default;  // the icons leave the notification area with their objects

void MainWindowFilter::Install(DuiHostWindow& host, MainWindowHooks hooks) {
  main_ = host.window;
  hooks_ = std::move(hooks);
  // On a scaled display both icons come from the icon file at their size
  // there, so they are not stretched.
  if (!host.scale.Identity()) {
    if (!trayPicture_) trayPicture_ = IconForScale(VB_IDI_PROGRAM, host.scale);
    if (!minimisedPicture_) minimisedPicture_ = IconForScale(VB_IDI_PROGRAM, host.scale);
  }
  if (!minimisedPicture_) minimisedPicture_ = IconFromPng(ResourceBytes(VB_IDR_SMALL_ICON_PNG));
  trayIcon_.Add(main_, trayPicture_ ? trayPicture_.get() : nullptr, ProgramVersionText());
  trayMenu_.Clear();
  const Argb highlight = ToArgb(RGB(200, 200, 200), 150);
  trayMenu_.SetStripColour(highlight);
  // Wide enough for its longest item, "打开导出文件夹" (at 115 pixels the
  // longer items end in an ellipsis).
  trayMenu_.SetWidth(kTrayMenuWidth);
  trayMenu_.AddItem(kTrayMenuShow, {.routine = [this] { ShowMainWindow(); }, .highlightColour = highlight});
  if (hooks_.openExportFolder) {
    trayMenu_.AddItem(kTrayMenuOpenFolder, {.state = kItemDisabled,
                                            .routine = [this] { hooks_.openExportFolder(); },
                                            .highlightColour = highlight});
  }
  if (hooks_.openLog) {
    trayMenu_.AddItem(kTrayMenuOpenLog, {.routine = [this] { hooks_.openLog(); }, .highlightColour = highlight});
  }
  trayMenu_.AddItem(kTrayMenuDefaultSkin, {.routine = [this] {
                                             if (hooks_.restoreDefaultSkin) hooks_.restoreDefaultSkin();
                                           },
                                           .highlightColour = highlight});
  trayMenu_.AddItem("", {.kind = kItemSeparator});
  if (hooks_.chooseConnections) {
    firstConnectionItem_ = static_cast<int>(trayMenu_.items.size()) + 1;
    for (size_t k = 0; k < std::size(kMenuConnections); ++k) {
      const int connections = kMenuConnections[k];
      trayMenu_.AddItem(kMenuConnectionTexts[k], {.routine =
                                                      [this, connections] {
                                                        MarkConnections(connections);
                                                        hooks_.chooseConnections(connections);
                                                      },
                                                  .highlightColour = highlight});
    }
    trayMenu_.AddItem("", {.kind = kItemSeparator});
  }
  // The run history's change report and its TDX column, above "退出(&X)".
  if (hooks_.showChanges) {
    trayMenu_.AddItem(kTrayMenuChanges, {.routine = [this] { hooks_.showChanges(); }, .highlightColour = highlight});
  }
  if (hooks_.exportRecentChanges) {
    trayMenu_.AddItem(kTrayMenuRecentChanges,
                      {.routine = [this] { hooks_.exportRecentChanges(); }, .highlightColour = highlight});
  }
  if (hooks_.showChanges || hooks_.exportRecentChanges) trayMenu_.AddItem("", {.kind = kItemSeparator});
  trayMenu_.AddItem(kTrayMenuExit, {.routine = [this] { AskToEnd(); }, .highlightColour = highlight});
  host.SetMessageFilter([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return Filter(w, m, wp, lp); });
}

// With the first choice at item 5, a call with 2 checks item 6 and sets 5 and 7 back to normal.
// Without the hook the menu has no choices, and the same numbers would hit other items.
void MainWindowFilter::MarkConnections(int connections) {
  if (!hooks_.chooseConnections) return;
  for (size_t k = 0; k < std::size(kMenuConnections); ++k) {
    trayMenu_.ItemState(firstConnectionItem_ + static_cast<int>(k),
                        kMenuConnections[k] == connections ? kItemChecked : kItemNormal);
  }
}

// Searches by text, since the item's presence depends on a hook; if it is absent, nothing changes.
void MainWindowFilter::EnableOpenFolder(bool enabled) {
  for (int index = 1; index <= int(trayMenu_.items.size()); ++index) {
    if (trayMenu_.ItemText(index) == kTrayMenuOpenFolder) trayMenu_.ItemState(index, enabled ? kItemNormal : kItemDisabled);
  }
}

FilterResult MainWindowFilter::Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != main_) return kNotHandled;
  const MainWindowRule rule = MainWindowRuleFor(message, wParam, lParam);
  Run(rule.action);
  return rule.result == kRulePassesOn ? kNotHandled : Handled(rule.result);
}

void MainWindowFilter::Run(MainWindowAction action) {
  switch (action) {
    case MainWindowAction::PassOn:
      break;
    case MainWindowAction::RemoveIconsAndQuit:
      HideMinimisedIcon();
      trayIcon_.Remove();
      if (hooks_.quitOnDestroy) PostQuitMessage(0);
      break;
    case MainWindowAction::ConfirmClose:
      ConfirmClose();
      break;
    case MainWindowAction::TrayMenuOwned:
      if (!trayMenu_.OpenWindow()) trayMenu_.Popup(main_);
      break;
    case MainWindowAction::TrayMenuUnowned:
      if (!trayMenu_.OpenWindow()) trayMenu_.Popup(nullptr);
      break;
    case MainWindowAction::HideToTray:
      ShowWindow(main_, SW_HIDE);
      ShowMinimisedIcon();
      break;
    case MainWindowAction::RestoreFromTray:
      ShowMainWindow();
      break;
    case MainWindowAction::AddIconsAgain:
      // The new notification area knows none of the old icons; both tray
      // icons put themselves back.
      break;
    case MainWindowAction::EndProgram:
      // A hook answering false leaves the window alone until the message is posted again. The
      // window is checked after the hook has run, as the hook may have ended it. DestroyWindow
      // sends WM_DESTROY before it returns, so Filter is entered again from here.
      if ((!hooks_.endProgram || hooks_.endProgram()) && main_ && IsWindow(main_)) DestroyWindow(main_);
      break;
  }
}

void MainWindowFilter::ConfirmClose() {
  // One box at a time: the open one is answered first.
  if (hooks_.showOpenBox && hooks_.showOpenBox()) {
    quitWaiting_ = true;
    return;
  }
  const char* question = hooks_.runActive && hooks_.runActive() ? kConfirmRunQuestion : kConfirmQuestion;
  // A close during the last confirmation's close animation asks again:
  // that animation is cut short and a new confirmation opens.
  if (confirm_.Closing()) confirm_.Destroy();
  if (confirm_.IsOpen()) {
    confirm_.Open(main_, question);  // brings it to the front; the window is dimmed already
    return;
  }
  mask_ = DimWindow(main_, {.colour = 0, .alpha = 150});
  // Without a confirmation the dimming would only lock the window.
  if (!confirm_.Open(main_, question)) Undim();
}

void MainWindowFilter::RunEnded() {
  if (confirm_.IsOpen() && !confirm_.Closing()) confirm_.SetQuestion(kConfirmQuestion);
}

void MainWindowFilter::AskIfWaiting() {
  if (std::exchange(quitWaiting_, false)) AskToEnd();
}

bool MainWindowFilter::ShowOpenBox() {
  if (hooks_.showOpenBox && hooks_.showOpenBox()) return true;
  if (!confirm_.IsOpen() || confirm_.Closing()) return false;
  confirm_.BringToFront();
  return true;
}

void MainWindowFilter::AskToEnd() {
  if (!main_ || !IsWindow(main_)) return;
  // The confirmation opens over the window, so the window shows first
  // (also from the tray).
  ShowMainWindow();
  ConfirmClose();
}

// Clears mask_ before removing the mask, so a repeated or nested call finds null and does nothing.
void MainWindowFilter::Undim() {
  if (!mask_) return;
  const HWND mask = std::exchange(mask_, nullptr);
  // Only while it is still the main window's mask (it goes with the window).
  if (main_ && IsWindow(main_) && GetPropW(main_, kMaskProperty) == mask) RemoveMask(mask);
}

void MainWindowFilter::ShowMainWindow() {
  if (!main_ || !IsWindow(main_)) return;
  HideMinimisedIcon();
  ShowWindow(main_, SW_SHOW);
  if (IsIconic(main_)) ShowWindow(main_, SW_RESTORE);
  // The keys go to the box the window waits for, when one is open.
  if (!ShowOpenBox()) SetForegroundWindow(main_);
}

void MainWindowFilter::EndProgram() {
  if (main_ && IsWindow(main_)) PostMessageW(main_, kEndProgramMessage, 0, 0);
}

void MainWindowFilter::ShowMinimisedIcon() {
  if (minimisedIcon_.Wanted() || !main_) return;
  minimisedIcon_.Add(main_, minimisedPicture_ ? minimisedPicture_.get() : nullptr, ProgramVersionText(),
                     kMinimisedIconId, kMinimisedIconMessage);
}

void MainWindowFilter::HideMinimisedIcon() { minimisedIcon_.Remove(); }

}  // namespace vb
