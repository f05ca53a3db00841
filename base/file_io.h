// Small file helpers: writing a whole buffer, reading a small file whole,
// and the one way a file is replaced: whole or not at all.
//
// Paths are UTF-8 (converted to UTF-16 at the Win32 call). Nothing here
// shows a message: each helper reports through its result and the caller
// decides what the user sees. The export (collect/export.cpp) streams its
// lines into a WholeFileWriter; the remembered choices
// (app/remembered_choices.h) use ReadSmallFile and ReplaceFileWhole, which
// is a WholeFileWriter given all its bytes at once.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/unique.h"

namespace vb {

// Writes all of `bytes` at the file's position; false on any short write.
bool WriteAll(HANDLE file, std::string_view bytes);

// The whole content of a file of at most `maxBytes` bytes; nothing when
// it cannot be opened or read, or is larger.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes);

// Writes a file that replaces the one at `path` whole or not at all. The
// bytes go into a temporary file beside it, "<path>.<process>.<n>.partial",
// a name no other writer uses (its own per process, and per writer within
// one), opened with no sharing; `Commit` flushes it to the disk and moves
// it over the old file in one step. So a reader sees the old or the new
// content, never a part, and two writers into one folder at once each end
// with a whole file of their own (the last one to commit stays). A writer
// that is not committed, or whose commit fails, deletes its temporary file
// and leaves the old one as it was.
class WholeFileWriter {
 public:
  explicit WholeFileWriter(const std::string& path);
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // The temporary file could be made.
  bool IsOpen() const { return static_cast<bool>(file_); }
  // Appends `bytes`; false (and every later call false) once a write failed.
  bool Write(std::string_view bytes);
  // Flushes, closes and moves the file over the old one; true when the new
  // file is in place. Once only.
  bool Commit();

 private:
  std::wstring target_;
  std::wstring partial_;
  FileHandle file_;  // owned: the temporary file until the commit
  bool failed_ = false;
};

// Replaces the file at `path` by one holding exactly `bytes`, through a
// WholeFileWriter.
bool ReplaceFileWhole(const std::string& path, std::string_view bytes);

// True when `path` names an existing folder.
bool FolderExists(const std::string& path);

}  // namespace vb
