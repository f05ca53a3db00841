// Starts vellbrook.exe (beside this test program), waits for its top-level
// window, closes it the way a user does (WM_CLOSE) and checks that the
// program then ends by itself with exit code 0.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring SiblingPath(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + name;
}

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

TEST(WindowProgram, OpensAWindowAndExitsWhenItIsClosed) {
  std::wstring command = L"\"" + SiblingPath(L"vellbrook.exe") + L"\"";
  STARTUPINFOW startup{.cb = sizeof(startup)};
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  WaitForInputIdle(process.hProcess, 10000);

  Search search{.processId = process.dwProcessId};
  for (int i = 0; i < 200 && !search.found; ++i) {
    EnumWindows(FindVisibleWindowOf, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(50);
  }
  ASSERT_NE(search.found, nullptr) << "no visible window appeared";

  RECT rect{};
  GetWindowRect(search.found, &rect);
  EXPECT_GT(rect.right - rect.left, 0);
  EXPECT_GT(rect.bottom - rect.top, 0);

  PostMessageW(search.found, WM_CLOSE, 0, 0);
  const DWORD waited = WaitForSingleObject(process.hProcess, 15000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the program did not end after its window was closed";
  DWORD exitCode = 1234;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace
