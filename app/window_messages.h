// The window program's own message numbers: one list counted up from one
// base, the kit tray icon's callback number 2258 (ui/controls/tray_icon.h),
// for the main window and the changes window.
//
// The main window gets each of them through its host's message filter
// (app/main_window.h, app/main_window_filter.h). The job's channel
// (app/job_channel.h) posts the two job messages from the job's thread;
// the tray icons send their callbacks; every way of ending the program
// (the tray menu's "退出(&X)", the confirmation's "确 定",
// MainWindow::EndProgram) posts kEndProgramMessage, and its handling is the
// one place where the main window is destroyed. The kit's own messages to
// its hosts (10240 and on, ui/host/host_window.h) lie above the list.
#pragma once

#include <windows.h>

#include "ui/controls/tray_icon.h"

namespace vb {

enum : UINT {
  // Callback of the kit tray icon (lParam: the mouse message); 2258.
  kTrayIconMessage = kTrayCallbackMessage,
  // Callback of the icon shown while the window is minimised; 2259.
  kMinimisedIconMessage,
  // Posted to the main window to end the program; 2260.
  kEndProgramMessage,
  // Posted by the job's channel: display calls or rows wait to be taken at
  // the window's next frame (once until the window has taken them); 2261.
  kMsgJobChanged,
  // Posted by the job's channel once, after the job's last display call:
  // the window takes the run's end. The window posts it again when a box
  // has gone while the run's message or a quit question waits for it; 2262.
  kMsgJobEnded,
  // Posted to the changes window (app/changes_window.h) by its reader
  // thread when the report has been read; 2263.
  kMsgReportRead,
};
static_assert(kMinimisedIconMessage == 2259 && kEndProgramMessage == 2260);

}  // namespace vb
