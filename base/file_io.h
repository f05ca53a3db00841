// Small file helpers: writing a whole buffer, reading a small file whole,
// and replacing a file atomically.
//
// Paths are UTF-8 (converted to UTF-16 at the Win32 call). Nothing here
// shows a message: each helper reports through its result and the caller
// decides what the user sees. The export (collect/export.cpp) streams its
// lines through a FileHandle (base/unique.h) and WriteAll; the remembered
// choices (app/remembered_choices.h) use ReadSmallFile and ReplaceFileWhole.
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

// Replaces the file at `path` by one holding exactly `bytes`: they are
// written to a temporary file beside it, flushed, and moved over the old
// file, so a reader sees either the old or the new content, never a part.
// On failure the old file stays as it was and the temporary one is gone.
bool ReplaceFileWhole(const std::string& path, std::string_view bytes);

// True when `path` names an existing folder.
bool FolderExists(const std::string& path);

}  // namespace vb
