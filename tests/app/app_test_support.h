// Small helpers of the program's tests: the path of a program beside the
// test program, and the visible top-level windows that pass a test.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vb::test {

// "<folder of this test program>\<name>".
inline std::wstring SiblingPath(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + name;
}

// The visible top-level windows for which `wanted` holds, front to back.
inline std::vector<HWND> VisibleWindows(const std::function<bool(HWND)>& wanted) {
  struct Search {
    const std::function<bool(HWND)>* wanted;
    std::vector<HWND> found;
  } search{&wanted, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (IsWindowVisible(w) && (*s->wanted)(w)) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The visible top-level windows of a process.
inline std::vector<HWND> WindowsOfProcess(DWORD processId) {
  return VisibleWindows([processId](HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid == processId;
  });
}

// The visible top-level windows owned by `owner`.
inline std::vector<HWND> WindowsOwnedBy(HWND owner) {
  return VisibleWindows([owner](HWND w) { return GetWindow(w, GW_OWNER) == owner; });
}

}  // namespace vb::test
