#include "app/program.h"

#include <windows.h>

#include <memory>

#include "app/main_window.h"
#include "base/text.h"
#include "collect/program_version.h"
#include "collect/settings.h"
#include "ui/dialogs/message_box.h"
#include "ui/kit.h"

namespace vb {
namespace {

// How long the end of the program waits for a cancelled job to end.
constexpr DWORD kJobEndWaitMs = 2000;

// What ProgramStart makes, in the order it makes it.
struct ProgramState {
  Settings settings;
  UniqueKernelHandle instance;             // owned: the one-instance mutex
  std::unique_ptr<MainWindow> mainWindow;  // owned
};

// The running program's main window, waited for a moment when the other
// program holds the mutex but is still making its window; null if none.
HWND RunningWindow() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM lParam) -> BOOL {
          if (!GetPropW(window, kRunningWindowProperty)) return TRUE;
          *reinterpret_cast<HWND*>(lParam) = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (found) return found;
    Sleep(100);
  }
  return nullptr;
}

// A second start: the running window comes to the front (it may take the
// foreground, since the user just started this program).
void ShowRunningWindow() {
  const HWND window = RunningWindow();
  if (!window) return;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  AllowSetForegroundWindow(process);
  PostMessageW(window, ShowRunningWindowMessage(), 0, 0);
}

std::unique_ptr<ProgramState>& State() {
  static std::unique_ptr<ProgramState> state;  // owned; set from start to shutdown
  return state;
}

// The options and the variables that stand for them, one pair a line.
std::string OptionsText() {
  std::string text = "可用的参数（也可用环境变量代替）：\n";
  for (const SettingName& name : SettingNames()) {
    text += std::string(name.option) + "    " + std::string(name.environment) + "\n";
  }
  return text;
}

// Shows a message before the main window exists (the kit starts for it).
void ShowStartMessage(const std::string& text, int icon) {
  KitStartup();
  MessageBoxArgs style = NoticeStyle();
  style.icon = icon;
  DuiMessageBox(nullptr, text, style);
}

}  // namespace

std::string UsageMessage(const std::string& problem) { return "命令行参数有误：" + problem + "\n\n" + OptionsText(); }

int ProgramStart(std::span<const std::string> args) {
  if (State()) return 1;  // once per process
  State() = std::make_unique<ProgramState>();
  ProgramState& state = *State();
  if (AsksForHelp(args)) {
    ShowStartMessage(OptionsText(), kIconInformation);
    ProgramShutdown();
    return 0;
  }
  if (AsksForVersion(args)) {
    ShowStartMessage(ProgramVersionText(), kIconInformation);
    ProgramShutdown();
    return 0;
  }
  if (std::string problem = LoadSettings(state.settings, args); !problem.empty()) {
    ShowStartMessage(UsageMessage(problem), kIconError);
    ProgramShutdown();
    return kExitUsage;
  }

  state.instance.reset(CreateMutexW(nullptr, FALSE, kInstanceMutexName));
  if (state.instance && GetLastError() == ERROR_ALREADY_EXISTS) {
    ShowRunningWindow();
    ProgramShutdown();
    return 0;
  }

  KitStartup();
  state.mainWindow = std::make_unique<MainWindow>(state.settings);
  if (!state.mainWindow->Create({.choicesFile = RememberedChoicesFile(),
                                 .connectionsGiven = SettingGiven(args, "--connections"),
                                 .logFile = DefaultLogFile()})) {
    ProgramShutdown();
    return 1;
  }
  SetPropW(state.mainWindow->Window(), kRunningWindowProperty, reinterpret_cast<HANDLE>(1));

  MSG msg{};
  int status = 0;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (msg.message == WM_QUIT) status = static_cast<int>(msg.wParam);
  if (ProgramShutdown()) {
    // A job closed during a run is still inside a request, on the objects
    // of the program and of the run time (the HTTP sessions, the codec
    // tables). Returning would run the static destructors under it; ending
    // the process here ends its threads first and destroys nothing.
    ExitProcess(static_cast<UINT>(status));
  }
  return status;
}

bool ProgramShutdown() {
  std::unique_ptr<ProgramState> state = std::move(State());
  if (!state) return false;
  if (state->mainWindow) {
    if (HWND window = state->mainWindow->Window()) RemovePropW(window, kRunningWindowProperty);
    state->mainWindow->Destroy();  // the window and its controls; a run is cancelled
    // The cancelled job ends at its next step, which is at once unless it
    // is inside a request: it is given a moment to end (and log its end),
    // and one still inside keeps what it uses until the process ends.
    if (!state->mainWindow->WaitForJob(kJobEndWaitMs)) {
      state.release();  // deliberately never freed
      return true;
    }
  }
  // The controller with the jobs' objects goes with the window.
  return false;
}

}  // namespace vb
