// TestFolder: a fresh, empty folder under the temporary folder, removed
// with all its files when the test ends; plus small file helpers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/text.h"

namespace vb::test {

class TestFolder {
 public:
  TestFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int serial = 0;
    path_ = ToAnsi(base) + "vb-collect-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    // Wine gives process ids out again: a folder a crashed test left under
    // this name is emptied first, so no test starts with another's files.
    Remove(ToWide(path_));
    CreateDirectoryW(ToWide(path_).c_str(), nullptr);
  }
  ~TestFolder() { Remove(ToWide(path_)); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "\\" + std::string(name); }

 private:
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // Following these entries would recurse into the folder itself or climb to its parent.
        if (name == L"." || name == L"..") continue;
        const std::wstring full = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(full);
        } else {
          // DeleteFileW fails on a read-only file, so the attribute is cleared first.
          SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(full.c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    // Succeeds only on an empty folder, hence the contents go first and the search handle is
    // closed before.
    RemoveDirectoryW(folder.c_str());
  }

  std::string path_;  // UTF-8
};

// The bytes of a file; `exists` tells whether it could be opened.
inline std::string ReadFileBytes(const std::string& path, bool* exists = nullptr) {
  // Sharing write access lets a file be read while a writer still has it open.
  HANDLE file = CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  // Tells an empty file from one that could not be opened, as both return an empty string.
  if (exists) *exists = file != INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

// The names of the temporary files ("*.partial") left in a folder.
inline std::vector<std::string> PartialFiles(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((ToWide(folder) + L"\\*.partial").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(ToAnsi(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// True for a folder as well as a file.
inline bool FileExists(const std::string& path) {
  return GetFileAttributesW(ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline void WriteFileBytes(const std::string& path, std::string_view bytes) {
  // CREATE_ALWAYS empties an existing file, so the bytes replace its contents.
  HANDLE file = CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace vb::test
