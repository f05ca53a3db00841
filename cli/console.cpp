/*
 * Writes UTF-8 text to a standard stream, where a successful GetConsoleMode tells a real console
 * from a pipe or file.
 */
#include "cli/console.h"

#include <windows.h>

#include "base/text.h"

namespace vb::cli {

void Write(Stream stream, std::string_view utf8) {
  HANDLE handle = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = ToWide(utf8);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // WriteFile may take only part of the bytes, so the rest is sent again; stopping at zero written
  // keeps the loop from spinning.
  while (!utf8.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) || written == 0) return;
    utf8.remove_prefix(written);
  }
}

}  // namespace vb::cli
