// RunLog: the failure log, a text a user can read and send, telling a
// blocked client from a changed site.
//
// Both programs append to one file, by default
// "%LOCALAPPDATA%\Vellbrook\vellbrook.log" (vellbrook-cli: the file of
// --log in its place). The controller (collect/controller.h) writes one
// line when a run starts (program, kind, data number and the settings
// that shape a run: hosts, connections, retries, time-out, rests) and one
// when it ends (outcome, records expected, processed and missing, failed
// pages, the message); the THS jobs write one line for every page that
// stayed failed after its retries, or that the site refused, with the
// stock code, the URL, the status and what went wrong. Every line starts
// with the local time and ends in CR LF; the text is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "collect/settings.h"

namespace vb {

inline constexpr size_t kLogLimitBytes = 1024 * 1024;

// Why a page is logged: it got no usable answer after its retries, or the
// site refused the client (an answer the refusal rule recognises).
enum class PageLogReason { Failed, Refused };

struct PageLogEntry {
  std::string_view code;   // the stock
  std::string_view url;    // as requested; tokens are hidden when written
  PageLogReason reason = PageLogReason::Failed;
  int status = 0;          // HTTP status; 0: no response
  std::string_view error;  // what went wrong, in words
};

// "%LOCALAPPDATA%\Vellbrook\vellbrook.log"; empty when that folder is not
// known.
std::string DefaultLogFile();

// `url` with its tokens hidden and any user name or password dropped.
//
// Nothing secret is written: tokens in URLs are replaced by "***" (the
// configured ones wherever they stand, and the value of any query
// parameter named like a token), user names and passwords in a URL's
// authority are dropped, and no header or cookie is ever logged.
std::string UrlWithoutTokens(std::string_view url, const Settings& settings);

// The file stays at most `kLogLimitBytes`: a line that would pass it
// first drops the oldest half of the file (whole lines). Two programs may
// write at once; a named mutex makes each append or trim one step. A log
// that cannot be written changes nothing in the run: every call returns
// quietly and nothing leaves it.
class RunLog {
 public:
  // `path` empty: nothing is logged. `program` names the writer in the
  // start lines ("vellbrook", "vellbrook-cli").
  RunLog(std::string path, std::string program);

  const std::string& Path() const { return path_; }

  void RunStarted(int kind, int dataNumber, const Settings& settings);
  void RunEnded(int kind, std::string_view outcome, int expected, int processed, int missing, int failedPages,
                std::string_view message);
  void Page(const PageLogEntry& entry, const Settings& settings);

  // Appends one line (the time and the line end are added).
  void Append(std::string_view line);

 private:
  std::string path_;
  std::string program_;
};

}  // namespace vb
