// The real vellbrook.exe (beside this test program): it opens its window
// and ends by itself when the window is closed and the quit confirmed,
// also in the middle of a run with a request outstanding, and a bad option
// ends it with status 2 after one message box.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_test_support.h"
#include "tools/sample-service/sample_service.h"

namespace {

using vb::test::SiblingPath;

struct Search {
  DWORD processId = 0;
  HWND found = nullptr;
};

BOOL CALLBACK FindVisibleWindowOf(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->processId && IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Starts the program with the arguments; its first visible window, or null.
HWND StartProgram(const std::wstring& arguments, PROCESS_INFORMATION& process) {
  std::wstring command = L"\"" + SiblingPath(L"vellbrook.exe") + L"\" " + arguments;
  STARTUPINFOW startup{.cb = sizeof(startup)};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return nullptr;
  }
  WaitForInputIdle(process.hProcess, 10000);
  Search search{.processId = process.dwProcessId};
  for (int i = 0; i < 200 && !search.found; ++i) {
    EnumWindows(FindVisibleWindowOf, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(50);
  }
  return search.found;
}

// The visible 359 x 177 window owned by `owner` (the quit confirmation).
struct ConfirmSearch {
  HWND owner = nullptr;
  HWND found = nullptr;
};

BOOL CALLBACK FindConfirmation(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<ConfirmSearch*>(lParam);
  RECT r{};
  GetWindowRect(window, &r);
  if (GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window) && r.right - r.left == 359 &&
      r.bottom - r.top == 177) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Closes the main window as a user does: WM_CLOSE (the close button, Alt+F4)
// opens the quit confirmation, whose "确 定" (80, 125, 70 x 25) is then
// clicked. False when no confirmation appeared.
bool CloseAndConfirm(HWND window) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  ConfirmSearch search{.owner = window};
  for (int i = 0; i < 250 && !search.found; ++i) {
    Sleep(20);
    EnumWindows(FindConfirmation, reinterpret_cast<LPARAM>(&search));
  }
  if (!search.found) return false;
  Sleep(300);  // its grow animation
  const LPARAM ok = MAKELPARAM(115, 137);
  PostMessageW(search.found, WM_MOUSEMOVE, 0, ok);
  PostMessageW(search.found, WM_LBUTTONDOWN, MK_LBUTTON, ok);
  PostMessageW(search.found, WM_LBUTTONUP, 0, ok);
  return true;
}

// Waits for the program's end; its exit code, or 99 after killing it.
DWORD WaitForExit(PROCESS_INFORMATION& process, DWORD ms) {
  DWORD exitCode = 1234;
  if (WaitForSingleObject(process.hProcess, ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
  }
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  process = {};
  return exitCode;
}

// Ends a started program that a failed check left running, so that no
// instance stays behind to answer the next test's start in its place.
struct EndedAtScopeExit {
  PROCESS_INFORMATION& process;
  ~EndedAtScopeExit() {
    if (process.hProcess) WaitForExit(process, 0);
  }
};

// Starts the program with `arguments`: one message must be its only
// window, and closing it ends the program with `exitCode`.
void ExpectOneMessageThenExit(const wchar_t* arguments, DWORD exitCode) {
  SCOPED_TRACE(testing::Message() << arguments);
  PROCESS_INFORMATION process{};
  const EndedAtScopeExit ended{process};
  HWND box = StartProgram(arguments, process);
  ASSERT_NE(box, nullptr) << "no message appeared";
  Sleep(500);
  Search another{.processId = process.dwProcessId};
  EnumWindows(FindVisibleWindowOf, reinterpret_cast<LPARAM>(&another));
  EXPECT_EQ(another.found, box);
  PostMessageW(box, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(process, 10000), exitCode);
}

TEST(WindowProgram, OpensAWindowAndExitsWhenItIsClosed) {
  PROCESS_INFORMATION process{};
  const EndedAtScopeExit ended{process};
  Search search;
  search.found = StartProgram(L"", process);
  ASSERT_NE(search.found, nullptr) << "no visible window appeared";

  RECT rect{};
  GetWindowRect(search.found, &rect);
  EXPECT_GT(rect.right - rect.left, 0);
  EXPECT_GT(rect.bottom - rect.top, 0);

  EXPECT_TRUE(CloseAndConfirm(search.found)) << "no quit confirmation appeared";
  EXPECT_EQ(WaitForExit(process, 15000), 0u) << "the program did not end after its window was closed";
}

TEST(WindowProgram, ClosingDuringARunEndsTheProgramWithinTwoSeconds) {
  // Every answer of the service takes ten seconds.
  vb::SampleService service({.stockCount = 20, .latencyMs = 10000});
  ASSERT_TRUE(service.Start());
  const std::wstring host(service.Host().begin(), service.Host().end());
  PROCESS_INFORMATION process{};
  const EndedAtScopeExit ended{process};
  HWND window = StartProgram(L"--services classic --quote-host " + host + L" --page-host " + host + L" --datacenter-host " + host,
                             process);
  ASSERT_NE(window, nullptr);
  Sleep(800);  // the fade-in
  // A click on "开 始" (220, 406, 60 x 25).
  const LPARAM start = MAKELPARAM(250, 418);
  PostMessageW(window, WM_MOUSEMOVE, 0, start);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, start);
  PostMessageW(window, WM_LBUTTONUP, 0, start);
  for (int i = 0; i < 200 && service.Stats().requests == 0; ++i) Sleep(25);
  ASSERT_EQ(service.Stats().requests, 1) << "the run did not start";
  Sleep(300);
  // The window still answers, and a close ends the program at once.
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer), 0);
  // Wine without a window manager (Xvfb) waits up to 2 s for the X server
  // to confirm that a shown window was withdrawn before it destroys it;
  // that wait comes on top of the 2 s the program may take. The request
  // out takes 10 s, so an end within the sum shows it was not waited for.
  constexpr DWORD kWithdrawWaitMs = 2000;
  ASSERT_TRUE(CloseAndConfirm(window));
  const ULONGLONG closedAt = GetTickCount64();
  const DWORD exitCode = WaitForExit(process, 2000 + kWithdrawWaitMs);
  EXPECT_EQ(exitCode, 0u) << "not ended in time";
  EXPECT_LT(GetTickCount64() - closedAt, 2000 + kWithdrawWaitMs);
  EXPECT_EQ(service.Stats().requests, 1);
}

// A second start while the program runs (here hidden in the tray) brings
// the running window back to the front and ends with status 0 without a
// window of its own; help and a bad option still show their message.
TEST(WindowProgram, ASecondStartBringsTheRunningWindowForward) {
  PROCESS_INFORMATION first{};
  const EndedAtScopeExit firstEnded{first};
  const HWND window = StartProgram(L"", first);
  ASSERT_NE(window, nullptr);
  Sleep(600);  // the fade-in
  PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  for (int i = 0; i < 100 && IsWindowVisible(window); ++i) Sleep(20);
  EXPECT_FALSE(IsWindowVisible(window)) << "minimising hides the window to the tray";

  STARTUPINFOW startup{.cb = sizeof(startup)};
  PROCESS_INFORMATION second{};
  const EndedAtScopeExit secondEnded{second};
  std::wstring command = L"\"" + SiblingPath(L"vellbrook.exe") + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &second));
  const DWORD secondId = second.dwProcessId;
  EXPECT_EQ(WaitForExit(second, 10000), 0u) << "the second start did not end with status 0";
  EXPECT_TRUE(vb::test::WindowsOfProcess(secondId).empty());
  for (int i = 0; i < 100 && !(IsWindowVisible(window) && !IsIconic(window)); ++i) Sleep(20);
  EXPECT_TRUE(IsWindowVisible(window) && !IsIconic(window)) << "the running window did not come back";

  const struct {
    const wchar_t* arguments;
    DWORD exitCode;
  } messages[] = {{L"--help", 0}, {L"--rest-ms soon", 2}};
  for (const auto& m : messages) ExpectOneMessageThenExit(m.arguments, m.exitCode);

  EXPECT_TRUE(CloseAndConfirm(window));
  EXPECT_EQ(WaitForExit(first, 15000), 0u);
}

// A bad option, a request for help and one for the version each show one
// message (the options and variables, or the name and version) and no main
// window; the program ends with the message, with status 2 for the bad
// option and 0 otherwise.
TEST(WindowProgram, ABadOptionHelpOrVersionShowsOneMessageAndEndsWithIt) {
  ExpectOneMessageThenExit(L"--quote-host \"not a host\"", 2);
  ExpectOneMessageThenExit(L"--help", 0);
  ExpectOneMessageThenExit(L"--version", 0);
}

}  // namespace
