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
                                 .connectionsGiven = SettingGiven(args, "--connections")})) {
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
  ProgramShutdown();
  return status;
}

void ProgramShutdown() {
  std::unique_ptr<ProgramState> state = std::move(State());
  if (!state) return;
  if (state->mainWindow) {
    if (HWND window = state->mainWindow->Window()) RemovePropW(window, kRunningWindowProperty);
    state->mainWindow->Destroy();  // the window and its controls
    // A job still inside its last request (the program was closed during
    // a run) keeps what it uses until the process ends, which ends its
    // thread: the program does not wait for the request.
    if (state->mainWindow->JobRunning()) {
      state.release();  // deliberately never freed
      return;
    }
  }
  // The controller with the jobs' objects goes with the window.
}

}  // namespace vb
