// sample-service.exe: the sample service on the command line.
//
// Starts the offline stand-in for the three web services on 127.0.0.1,
// prints "listening on 127.0.0.1:PORT" on standard output, reports rejected
// requests on standard error as they happen, and stops by itself: after
// --idle-exit-seconds without a request, or when its standard input is a
// pipe and that pipe closes (the parent went away).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/text.h"
#include "tools/sample-service/sample_service.h"

namespace {

constexpr const char* kUsage =
    "Usage: sample-service [options]\n"
    "Serves the stock list, the company and concept pages and the data centre,\n"
    "both the older requests and today's, on 127.0.0.1 from a seeded sample\n"
    "universe, so Vellbrook runs offline.\n"
    "Use 127.0.0.1:PORT as the host of all three services.\n"
    "\n"
    "  --port N                   port to listen on; 0 (default) picks a free one\n"
    "  --stocks N                 stocks in the universe (default 5000)\n"
    "  --seed N                   seed of the universe (default 1)\n"
    "  --day N                    the universe on sample day N (1, 2, ...): from day 2 on a few\n"
    "                             codes join and leave the list each day, and a share of the\n"
    "                             stocks change their main business or concepts (default 0:\n"
    "                             no days, the universe as always)\n"
    "  --latency-ms N             wait before each answer (default 0)\n"
    "  --fail-pages SHARE         share of pages that fail, 0 to 1 (default 0)\n"
    "  --fail-codes C1,C2,...     both pages of these codes fail\n"
    "  --page-failure KIND        how a failing page fails:\n"
    "                               reset (default)    the connection is reset, no answer\n"
    "                               STATUS             that status (400 to 599, e.g. 404, 500, 503)\n"
    "                               empty              200 with an empty body\n"
    "                               gzip               the page marked Content-Encoding: gzip\n"
    "                               status-then-close  a status line, then the connection closes\n"
    "                               trickle-headers    the page, its head one byte per --trickle-ms\n"
    "                               trickle-body       the page, its body one byte per --trickle-ms\n"
    "                               bad-chunk          chunked, the first chunk size no hex number\n"
    "                               surplus            the page, then the next stock's page unasked\n"
    "                               short-length       the page under a Content-Length of 3/4 of it\n"
    "                               cut-chunk          chunked, half the page, then a bad chunk size\n"
    "  --trickle-ms N             pause between two trickled bytes (default 1000)\n"
    "  --fail-times N             a failing page fails N times, then answers (default 0: always)\n"
    "  --drop-every N             after N answers, close the connection on its next request (default 0: never)\n"
    "  --page-layout LAYOUT       how the company and concept pages are laid out:\n"
    "                               classic (default) the older pages: the main business in the\n"
    "                                                 sixth plain span, concept entries tag=\"...\"\n"
    "                               label             today's company pages: the web address a plain\n"
    "                                                 span before it (the main business the seventh,\n"
    "                                                 after its label), a line break before each\n"
    "                                                 concept's </li>\n"
    "                               table             label, with today's concept table (gnName cells)\n"
    "                               empty             no label, no plain span, no concept entry\n"
    "  --list-shape SHAPE         today's stock list rows: list (default) or object\n"
    "  --refuse-after N           403 for every page from the N-th on (default 0: never)\n"
    "  --wrong-stock SHARE        share of pages carrying another stock's page, 0 to 1\n"
    "  --list-change N            the list holds N rows more (or fewer) than the total\n"
    "  --list-change-between-passes N\n"
    "                             the list grows (N > 0) or shrinks after the first pass\n"
    "  --quote-failure KIND       none, total-no-response, list-no-response, no-total, no-rows\n"
    "  --total-text T             the total answer writes T after \"total:\" (e.g. abc, 0, -5)\n"
    "  --quote-failure-from-pass N  first pass (0-based) the quote failure applies to\n"
    "  --datacenter-failure KIND  none, no-response, 500, malformed, empty\n"
    "  --quote-token T            quote-list token (default e1a94f3b8d27c06e5b9a1f48d3c72e0b)\n"
    "  --datacenter-token T       data-centre token (default 3d8e6b0c5a7e91d2c4b8f06a1e3d5c97)\n"
    "  --idle-exit-seconds N      stop after N seconds without a request (default 120; 0: never)\n"
    "  --help                     this text\n"
    "\n"
    "It also stops when its standard input is a pipe and the pipe closes.\n";

// Set once by the watcher thread and polled by ServeUntilStopped; it never goes back to false.
// Atomic because the two threads share no lock.
std::atomic<bool> gInputClosed{false};

void WatchInput(HANDLE handle) {
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  gInputClosed = true;
}

// Accepts a whole decimal number within `lo` and `hi` and leaves `out` alone otherwise. Like
// strtoll, it lets leading blanks and a sign through, so " +80" reads as 80, while "80x" fails
// because parsing stops before the end.
bool ParseInt(const std::string& text, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Empty text needs its own test: strtoll gives 0 and stops at the terminator, which looks like a
  // complete number. A number too large for long long comes back as the largest value, which lies
  // above every `hi` used here.
  if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Drops empty parts but trims nothing: "a,,b," gives "a" and "b", while "a, b" keeps the blank in
// " b". Empty text gives an empty list.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t comma = text.find(',', from);
    const std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (!part.empty()) parts.push_back(part);
    if (comma == std::string::npos) break;
    // After a trailing comma this equals the text size, where substr still yields an empty part
    // instead of throwing; the next search then ends the loop.
    from = comma + 1;
  }
  return parts;
}

// Returns the exit status for a bad command line, so that callers can return it directly. 2 keeps
// it apart from 1, which wmain uses when the service cannot listen.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "sample-service: %s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

// What the command line asks for.
struct CommandLine {
  vb::SampleServiceOptions options;
  long long idleSeconds = 120;  // 0: never stop for idleness
};

// Looks `value` up in a table of names; false when it names none.
template <class Value, size_t N>
bool Lookup(const std::string& value, const std::pair<const char*, Value> (&table)[N], Value& out) {
  // The comparison is exact, including case. Without a match `out` keeps its earlier value, which
  // ApplyPageFailure relies on when it goes on to try a number.
  for (const auto& [name, v] : table) {
    if (value == name) {
      out = v;
      return true;
    }
  }
  return false;
}

bool ApplyPageFailure(const std::string& value, vb::SampleServiceOptions& options) {
  static const std::pair<const char*, vb::PageFailure> kFailures[] = {
      {"reset", vb::PageFailure::ConnectionReset},
      {"empty", vb::PageFailure::EmptyBody},
      {"gzip", vb::PageFailure::ContentEncoding},
      {"status-then-close", vb::PageFailure::StatusLineThenClose},
      {"trickle-headers", vb::PageFailure::TrickledHeaders},
      {"trickle-body", vb::PageFailure::TrickledBody},
      {"bad-chunk", vb::PageFailure::MalformedChunk},
      {"surplus", vb::PageFailure::SurplusAnswer},
      {"short-length", vb::PageFailure::ShortLength},
      {"cut-chunk", vb::PageFailure::CutChunk}};
  if (Lookup(value, kFailures, options.pageFailure)) return true;
  long long status = 0;
  if (!ParseInt(value, 400, 599, status)) return false;
  options.pageFailure = vb::PageFailure::ServerError;
  options.failingPageStatus = static_cast<int>(status);
  return true;
}

bool ApplyPageLayout(const std::string& value, vb::SampleServiceOptions& options) {
  static const std::pair<const char*, vb::PageLayout> kLayouts[] = {
      {"classic", vb::PageLayout::Classic},
      {"label", vb::PageLayout::Label},
      {"table", vb::PageLayout::Table},
      {"empty", vb::PageLayout::Empty}};
  return Lookup(value, kLayouts, options.pageLayout);
}

bool ApplyQuoteFailure(const std::string& value, vb::SampleServiceOptions& options) {
  static const std::pair<const char*, vb::QuoteFailure> kFailures[] = {
      {"none", vb::QuoteFailure::None},
      {"total-no-response", vb::QuoteFailure::TotalNoResponse},
      {"list-no-response", vb::QuoteFailure::ListNoResponse},
      {"no-total", vb::QuoteFailure::NoTotal},
      {"no-rows", vb::QuoteFailure::NoRows}};
  return Lookup(value, kFailures, options.quoteFailure);
}

bool ApplyDataCentreFailure(const std::string& value, vb::SampleServiceOptions& options) {
  // "500" is a plain name in this table, not a number, so other statuses such as "503" are refused
  // here, unlike for --page-failure.
  static const std::pair<const char*, vb::DataCentreFailure> kFailures[] = {
      {"none", vb::DataCentreFailure::None},
      {"no-response", vb::DataCentreFailure::NoResponse},
      {"500", vb::DataCentreFailure::ServerError},
      {"malformed", vb::DataCentreFailure::MalformedJson},
      {"empty", vb::DataCentreFailure::Empty}};
  return Lookup(value, kFailures, options.dataCentreFailure);
}

// Applies one option with its value; "" on success, else the problem.
std::string ApplyOption(const std::string& name, const std::string& value, CommandLine& line) {
  vb::SampleServiceOptions& options = line.options;
  const std::string badValue = "bad value \"" + value + "\" for " + name;
  // A whole number from `lo` to `hi` into `out`.
  const auto number = [&](long long lo, long long hi, auto& out) {
    long long n = 0;
    if (!ParseInt(value, lo, hi, n)) return badValue;
    out = static_cast<std::remove_reference_t<decltype(out)>>(n);
    return std::string();
  };
  if (name == "--port") return number(0, 65535, options.port);
  if (name == "--stocks") return number(0, 300000, options.stockCount);
  if (name == "--seed") return number(0, 4294967295LL, options.seed);
  if (name == "--day") return number(0, 100000, options.day);
  if (name == "--latency-ms") return number(0, 600000, options.latencyMs);
  if (name == "--trickle-ms") return number(1, 600000, options.trickleMs);
  if (name == "--fail-times") return number(0, 1000000, options.failingPageTimes);
  if (name == "--drop-every") return number(0, 1000000, options.dropConnectionEvery);
  if (name == "--list-change") return number(-300000, 300000, options.listChange);
  if (name == "--list-change-between-passes") return number(-300000, 300000, options.listChangeBetweenPasses);
  if (name == "--quote-failure-from-pass") return number(0, 1000, options.quoteFailureFromPass);
  if (name == "--idle-exit-seconds") return number(0, 86400 * 365, line.idleSeconds);
  if (name == "--fail-pages") {
    char* end = nullptr;
    options.failingPageShare = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || options.failingPageShare < 0 || options.failingPageShare > 1)
      return "bad share \"" + value + "\" for --fail-pages (0 to 1)";
    return {};
  }
  if (name == "--fail-codes") {
    options.failingPageCodes = SplitCommas(value);
    return {};
  }
  if (name == "--page-failure") return ApplyPageFailure(value, options) ? "" : badValue;
  if (name == "--page-layout") {
    return ApplyPageLayout(value, options) ? "" : badValue + " (classic, label, table or empty)";
  }
  if (name == "--list-shape") {
    if (value == "list" || value == "object") {
      options.listShape = value == "list" ? vb::ListShape::List : vb::ListShape::Object;
      return {};
    }
    return badValue + " (list or object)";
  }
  if (name == "--refuse-after") return number(0, 100000000, options.refuseAfter);
  if (name == "--wrong-stock") {
    char* end = nullptr;
    options.wrongStockShare = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || options.wrongStockShare < 0 || options.wrongStockShare > 1)
      return "bad share \"" + value + "\" for --wrong-stock (0 to 1)";
    return {};
  }
  if (name == "--quote-failure") return ApplyQuoteFailure(value, options) ? "" : badValue;
  if (name == "--datacenter-failure") return ApplyDataCentreFailure(value, options) ? "" : badValue;
  if (name == "--total-text") {
    options.totalText = value;
    return {};
  }
  if (name == "--quote-token") {
    options.quoteToken = value;
    return {};
  }
  if (name == "--datacenter-token") {
    options.dataCentreToken = value;
    return {};
  }
  return "unknown option " + name;
}

// Reads the command line into `line`. Nothing when the service is to run,
// else the exit status to end with (after the help or a usage message).
std::optional<int> ReadCommandLine(int argc, wchar_t** argv, CommandLine& line) {
  // Options come in pairs of name and value. The loop steps over the name and the ApplyOption call
  // below steps over the value.
  for (int i = 1; i < argc; ++i) {
    const std::string name = vb::ToAnsi(argv[i]);
    // Recognised only where a name is expected: in "--total-text --help" the second word is a
    // value. Options before it have been applied by then, so an earlier mistake is reported
    // instead of the help.
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Tested before the name is looked up, so an unknown option at the very end is reported as
    // missing its value.
    if (i + 1 >= argc) return Usage("missing value after " + name);
    if (std::string problem = ApplyOption(name, vb::ToAnsi(argv[++i]), line); !problem.empty()) return Usage(problem);
  }
  return std::nullopt;
}

// Watches standard input when it is a pipe: only a pipe, since a terminal
// or /dev/null as input must not stop a service started in the background.
void WatchParentPipe() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_PIPE) {
    try {
      std::jthread([input] { WatchInput(input); }).detach();  // ends with the process
    } catch (...) {
      // No thread to be had: the service then stops by its idle limit only.
    }
  }
}

// Reports rejected requests as they come until the service is to stop;
// returns why it stops.
const char* ServeUntilStopped(const vb::SampleService& service, long long idleSeconds) {
  // Number of rejections already printed. Each round prints only the ones behind it, which relies
  // on the service adding new ones at the end of the list.
  size_t reported = 0;
  for (;;) {
    // The loop polls, so a closed pipe or an idle limit is noticed up to about 200 ms late.
    Sleep(200);
    const vb::SampleServiceStats stats = service.Stats();
    for (; reported < stats.rejections.size(); ++reported)
      std::fprintf(stderr, "sample-service: rejected %s\n", stats.rejections[reported].c_str());
    std::fflush(stderr);
    // Tested after the printing, so rejections in this round's snapshot still come out before the
    // loop ends. When both reasons hold, the closed input is the one named.
    if (gInputClosed) return "standard input closed";
    // 0 switches the limit off. With the default, the service stops once more than 120,000 ms have
    // passed; the product is computed in long long, since a year in milliseconds exceeds 32 bits.
    if (idleSeconds > 0 && service.IdleMilliseconds() > idleSeconds * 1000) return "idle";
  }
}

}  // namespace

// Exit status: 0 after the help or a normal stop, 1 when the service cannot listen, 2 for a bad
// command line.
int wmain(int argc, wchar_t** argv) {
  // Plain "\n" line ends: scripts read these lines on the Unix side of Wine.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  CommandLine line;
  // The test asks whether there is a status at all, not whether it is nonzero: --help yields 0 and
  // still has to end the program here.
  if (const std::optional<int> status = ReadCommandLine(argc, argv, line)) return *status;

  vb::SampleService service(line.options);
  if (!service.Start()) {
    std::fprintf(stderr, "sample-service: cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(line.options.port));
    return 1;
  }
  std::printf("listening on %s\n", service.Host().c_str());
  // Output to a pipe is buffered, so without the flush a script waiting for this line would not
  // learn the port while the service runs.
  std::fflush(stdout);
  WatchParentPipe();

  const char* why = ServeUntilStopped(service, line.idleSeconds);
  // Taken before Stop, so the summary shows the service as it was when the loop ended. It can
  // count rejections that came too late to be printed one by one.
  const vb::SampleServiceStats stats = service.Stats();
  service.Stop();
  std::fprintf(stderr,
               "sample-service: stopping (%s): %lld connections, %lld requests, %lld rejected, "
               "%lld failed on purpose\n",
               why, static_cast<long long>(stats.connections), static_cast<long long>(stats.requests),
               static_cast<long long>(stats.rejected), static_cast<long long>(stats.failedOnPurpose));
  return 0;
}
