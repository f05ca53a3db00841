/*
 * Moves whole buffers between memory and disk through Win32 handles. ReplaceFileWhole builds on
 * WriteAll and depends on its order: write, flush, close, then move. FileHandle owns each handle,
 * so early returns close it too.
 */
#include "base/file_io.h"

#include <algorithm>

#include "base/text.h"

namespace vb {

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile counts in a DWORD, so large buffers go out in pieces of at most 1 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    // A successful call that wrote nothing also counts as failure; otherwise the loop would never
    // end.
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes) {
  FileHandle file(CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || uint64_t(size.QuadPart) > maxBytes) {
    return std::nullopt;
  }
  std::string bytes(size_t(size.QuadPart), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data() + got, DWORD(bytes.size() - got), &read, nullptr)) return std::nullopt;
    if (read == 0) break;  // the file shrank meanwhile
    got += read;
  }
  bytes.resize(got);
  return bytes;
}

bool ReplaceFileWhole(const std::string& path, std::string_view bytes) {
  const std::wstring target = ToWide(path);
  // One temporary name per process, so two running copies of the program
  // never write into the same temporary file.
  const std::wstring partial = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".partial";
  bool written = false;
  {
    FileHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file) return false;
    // close() is called explicitly because the destructor would drop its result. If an earlier
    // step fails, the end of this scope still closes the handle, which was opened without sharing,
    // before the file is deleted below.
    written = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get()) && file.close();
  }
  if (written) {
    written = MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!written) DeleteFileW(partial.c_str());
  return written;
}

bool FolderExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would accept a missing
  // path.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace vb
