// ConfirmWindow: the small skinned window that asks whether to quit, shown
// over the dimmed main window when the user closes it.
//
// It is a kit popup window of 359 x 177 centred over the main window (kept
// on the work area), owned by it and always on top, with its own skin
// picture (heading band, rule, question-mark badge;
// assets/confirm-skin.png) and a close button. The question is the
// caller's: whether to quit, or, during a run, that quitting gives the run
// up. The buttons' captions are dark enough to read on their faces in
// every state, also when Tab has focused one.
// How it answers and closes is told at Open.
//
// The main window's message filter (app/main_window_filter.h) opens it on
// WM_CLOSE; opening it while it is open brings the open one to the front.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "ui/controls/button.h"
#include "ui/controls/label.h"
#include "ui/host/host_window.h"

namespace vb {

inline constexpr char kConfirmHeading[] = "提示信息";
inline constexpr char kConfirmQuestion[] = "确定要退出数据采集系统吗？";
inline constexpr char kConfirmRunQuestion[] = "正在采集数据，退出将放弃本次采集。确定要退出吗？";
inline constexpr int kConfirmWidth = 359, kConfirmHeight = 177;
// The buttons, in the window's client pixels.
inline constexpr RECT kConfirmOkPlace{80, 125, 80 + 70, 125 + 25};
inline constexpr RECT kConfirmCancelPlace{202, 125, 202 + 70, 125 + 25};
inline constexpr char kConfirmOk[] = "确 定";
inline constexpr char kConfirmCancel[] = "取 消";

// The question as the window shows it: a second sentence on a line of its
// own ("…采集。\n确定要退出吗？").
std::string QuestionLines(std::string_view question);

class ConfirmWindow {
 public:
  ConfirmWindow() = default;
  ~ConfirmWindow();
  ConfirmWindow(const ConfirmWindow&) = delete;
  ConfirmWindow& operator=(const ConfirmWindow&) = delete;

  // "确 定" was clicked. The window stays open; the handler ends the program.
  void SetConfirmedHandler(std::function<void()> f) { onConfirmed_ = std::move(f); }
  // The window has begun to close (or was destroyed); once per opening.
  void SetClosedHandler(std::function<void()> f) { onClosed_ = std::move(f); }
  // The window is destroyed; once per opening, after the closed handler.
  void SetGoneHandler(std::function<void()> f) { onGone_ = std::move(f); }

  // Opens the window centred over `owner` with its grow-from-centre
  // animation, asking `question` (UTF-8), or, when it is open already,
  // brings it to the front with that question. Returns the window, null
  // when it could not be made.
  //
  // The heading and the question are kit labels drawn on that picture, so
  // they stay crisp and can be read back; the window's text, which no title
  // bar shows, is the question too, for screen readers. "确 定" calls the confirmed
  // handler (the program ends); "取 消", Escape and the close button close
  // the window with its close animation. It opens with "取 消" focused and
  // marked, so Enter keeps the program; Y answers "确 定" and N "取 消", as
  // the letters of a message box's 是(&Y) and 否(&N) do. However the window goes (any of
  // those, or destroyed with its owner), the closed handler runs exactly
  // once, as soon as it starts to close: the main window uses it to take
  // its dimming away, so a closed confirmation never leaves the main window
  // dimmed and deaf to clicks; the gone handler runs when its window is
  // destroyed (its close animation over, or cut short by `Destroy`).
  HWND Open(HWND owner, std::string_view question = kConfirmQuestion);
  // Closes it as "取 消" does (with the close animation); nothing when closed.
  void Close();
  // Takes the window down at once, also during its close animation.
  void Destroy();
  // Shows the open window above every other, active; nothing when closed.
  void BringToFront();
  // Shows another question in the open window.
  void SetQuestion(std::string_view question);
  bool IsOpen() const { return window_ && IsWindow(window_); }
  // Open, and its close has begun (its close animation runs).
  bool Closing() const { return IsOpen() && closedNotified_; }
  HWND Window() const { return IsOpen() ? window_ : nullptr; }

  // The parts, for tests and the screen reader's view of the texts.
  DuiHostWindow& Host() { return host_; }
  DuiButton& OkButton() { return ok_; }
  DuiButton& CancelButton() { return cancel_; }
  DuiLabel& Question() { return question_; }
  DuiLabel& Heading() { return heading_; }

 private:
  FilterResult Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void NotifyClosed();

  HWND window_ = nullptr;  // owned while open: destroyed when it closes or with its owner
  bool closedNotified_ = true;  // the closed handler ran for the current opening
  DuiHostWindow host_;
  DuiLabel heading_, question_;
  DuiButton ok_, cancel_;
  std::function<void()> onConfirmed_, onClosed_, onGone_;
};

}  // namespace vb
