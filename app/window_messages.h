// The window program's own message numbers, all in one table.
//
// The main window gets each of them through its host's message filter
// (app/main_window.h, app/main_window_filter.h). The job's channel
// (app/job_channel.h) posts the two job messages from the job's thread;
// the tray icons send their callbacks; every way of ending the program
// (the tray menu's "退出(&X)", the confirmation's "确 定",
// MainWindow::EndProgram) posts kEndProgramMessage, and its handling is the
// one place where the main window is destroyed.
#pragma once

#include <windows.h>

#include "ui/controls/tray_icon.h"

namespace vb {

// Posted by the job's channel: display calls or rows wait to be taken at
// the window's next frame (once until the window has taken them).
inline constexpr UINT kMsgJobChanged = WM_APP + 2;
// Posted by the job's channel once, after the job's last display call:
// the window takes the run's end. The window posts it again when a box
// has gone while the run's message or a quit question waits for it.
inline constexpr UINT kMsgJobEnded = WM_APP + 3;
// Callback of the kit tray icon (lParam: the mouse message); the kit's
// number, 2258.
inline constexpr UINT kTrayIconMessage = kTrayCallbackMessage;
// Callback of the icon shown while the window is minimised.
inline constexpr UINT kMinimisedIconMessage = 2259;
// Posted to the main window to end the program.
inline constexpr UINT kEndProgramMessage = 2260;

}  // namespace vb
