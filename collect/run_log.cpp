#include "collect/run_log.h"

#include <windows.h>

#include <cstdio>
#include <optional>

#include "base/file_io.h"
#include "base/text.h"
#include "base/unique.h"
#include "collect/export.h"

namespace vb {
namespace {

// One append or trim at a time across every program of the user.
constexpr wchar_t kLogMutexName[] = L"Local\\Vellbrook.Log";
constexpr DWORD kLogWaitMs = 2000;

std::string LocalTime() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

bool LooksLikeTokenName(std::string_view name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("token") != std::string::npos || lower == "ut" || lower == "key" || lower == "apikey" ||
         lower == "secret" || lower == "password";
}

// A text without line breaks, so one entry is one line.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// The newest half of `file` (from a line start), for a file that would
// pass the limit.
std::string NewestHalf(std::string_view file) {
  size_t from = file.size() > kLogLimitBytes / 2 ? file.size() - kLogLimitBytes / 2 : 0;
  if (from > 0) {
    const size_t line = file.find('\n', from - 1);
    from = line == std::string_view::npos ? file.size() : line + 1;
  }
  return std::string(file.substr(from));
}

void CreateParentFolder(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 0) CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
}

}  // namespace

std::string DefaultLogFile() {
  wchar_t buffer[MAX_PATH * 2] = {};
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, DWORD(std::size(buffer)));
  if (length == 0 || length >= std::size(buffer)) return {};
  std::wstring base = buffer;
  if (base.back() == L'\\' || base.back() == L'/') base.pop_back();
  return ToAnsi(base) + "\\Vellbrook\\vellbrook.log";
}

std::string UrlWithoutTokens(std::string_view url, const Settings& settings) {
  std::string out(url);
  // user:password@ in the authority.
  if (const size_t scheme = out.find("://"); scheme != std::string::npos) {
    const size_t host = scheme + 3;
    const size_t end = out.find_first_of("/?#", host);
    const size_t at = out.rfind('@', end == std::string::npos ? out.size() : end);
    if (at != std::string::npos && at >= host) out.erase(host, at + 1 - host);
  }
  // The values of parameters named like a token.
  if (size_t query = out.find('?'); query != std::string::npos) {
    for (size_t start = query + 1; start < out.size();) {
      size_t end = out.find_first_of("&#", start);
      if (end == std::string::npos) end = out.size();
      const size_t equals = out.find('=', start);
      if (equals != std::string::npos && equals < end && equals + 1 < end &&
          LooksLikeTokenName(std::string_view(out).substr(start, equals - start))) {
        out.replace(equals + 1, end - equals - 1, "***");
        end = equals + 4;
      }
      if (end < out.size() && out[end] == '#') break;
      start = end + 1;
    }
  }
  // The configured tokens, wherever they stand.
  for (const std::string* token : {&settings.quoteToken, &settings.datacenterToken}) {
    if (token->empty()) continue;
    for (size_t at = out.find(*token); at != std::string::npos; at = out.find(*token, at + 3)) {
      out.replace(at, token->size(), "***");
    }
  }
  return out;
}

RunLog::RunLog(std::string path, std::string program) : path_(std::move(path)), program_(std::move(program)) {}

void RunLog::RunStarted(int kind, int dataNumber, const Settings& settings) {
  Append("run start: " + program_ + " kind " + std::to_string(kind) + " " + std::string(KindName(kind)) +
         ", data number " + std::to_string(dataNumber) + ", connections " + std::to_string(settings.connections) +
         ", retries " + std::to_string(settings.retries) + ", time-out " + std::to_string(settings.timeoutSeconds) +
         " s, rest " + std::to_string(settings.restMs) + " ms, quote host " + settings.quoteHost + ", page host " +
         settings.pageHost + ", data-centre host " + settings.datacenterHost);
}

void RunLog::RunEnded(int kind, std::string_view outcome, int expected, int processed, int missing, int failedPages,
                      std::string_view message) {
  std::string line = "run end: kind " + std::to_string(kind) + ", " + std::string(outcome) + ", expected " +
                     std::to_string(expected) + ", processed " + std::to_string(processed) + ", missing " +
                     std::to_string(missing) + ", failed pages " + std::to_string(failedPages);
  if (!message.empty()) line += ", message: " + OneLine(message);
  Append(line);
}

void RunLog::Page(const PageLogEntry& entry, const Settings& settings) {
  std::string line = entry.reason == PageLogReason::Refused ? "page refused: " : "page failed: ";
  line += std::string(entry.code) + " " + UrlWithoutTokens(entry.url, settings) + ", ";
  line += entry.status ? "status " + std::to_string(entry.status) : std::string("no response");
  if (!entry.error.empty()) line += ", " + OneLine(entry.error);
  Append(line);
}

void RunLog::Append(std::string_view text) {
  if (path_.empty()) return;
  try {
    const std::string line = LocalTime() + " " + OneLine(text) + "\r\n";
    const std::wstring path = ToWide(path_);
    UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, kLogMutexName));
    const DWORD waited = mutex ? WaitForSingleObject(mutex.get(), kLogWaitMs) : WAIT_FAILED;
    const bool held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    CreateParentFolder(path);
    {
      FileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      LARGE_INTEGER size{};
      if (file && GetFileSizeEx(file.get(), &size) && uint64_t(size.QuadPart) + line.size() <= kLogLimitBytes) {
        WriteAll(file.get(), line);
        file.reset();
        if (held) ReleaseMutex(mutex.get());
        return;
      }
    }
    // Past the limit: the newest half and the new line replace the file.
    if (const std::optional<std::string> old = ReadSmallFile(path_, 2 * kLogLimitBytes)) {
      ReplaceFileWhole(path_, NewestHalf(*old) + line);
    } else {
      ReplaceFileWhole(path_, line);  // larger than any log this writes: start afresh
    }
    if (held) ReleaseMutex(mutex.get());
  } catch (...) {
    // A log that cannot be written changes nothing in the run.
  }
}

}  // namespace vb
