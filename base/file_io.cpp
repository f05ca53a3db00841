#include "base/file_io.h"

#include <algorithm>
#include <atomic>

#include "base/text.h"

namespace vb {
namespace {

// Moves the written file over the target. Another writer replacing the
// same target at that moment (a scheduled console run beside the window),
// or a scanner that has just opened the new file, makes the move fail for
// a moment with access denied or a sharing violation: it is tried again a
// few times, a fifth of a second in all. A target kept open by another program
// (TDX reading it) still fails once that time is up.
bool MoveOverTarget(const std::wstring& from, const std::wstring& to) {
  constexpr int kTries = 6;
  constexpr DWORD kPauseMs = 40;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == kTries) return false;
    Sleep(kPauseMs);
  }
}

}  // namespace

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

WholeFileWriter::WholeFileWriter(const std::string& path) : target_(ToWide(path)) {
  // The process id keeps two running programs apart, the serial two writers
  // of one program.
  static std::atomic<unsigned> serial{0};
  partial_ = target_ + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(++serial) + L".partial";
  file_.reset(CreateFileW(partial_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  failed_ = !file_;
}

WholeFileWriter::~WholeFileWriter() {
  if (partial_.empty()) return;  // committed
  file_.reset();
  DeleteFileW(partial_.c_str());
}

bool WholeFileWriter::Write(std::string_view bytes) {
  if (!failed_) failed_ = !WriteAll(file_.get(), bytes);
  return !failed_;
}

bool WholeFileWriter::Commit() {
  if (partial_.empty()) return false;
  bool done = !failed_ && FlushFileBuffers(file_.get()) && file_.close();
  done = done && MoveOverTarget(partial_, target_);
  if (!done) {
    file_.reset();
    DeleteFileW(partial_.c_str());
  }
  partial_.clear();
  failed_ = true;  // nothing more goes into this writer
  return done;
}

bool ReplaceFileWhole(const std::string& path, std::string_view bytes) {
  WholeFileWriter writer(path);
  return writer.Write(bytes) && writer.Commit();
}

bool FolderExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would accept a missing
  // path.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace vb
