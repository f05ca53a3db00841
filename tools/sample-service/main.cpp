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
#include <string>
#include <vector>

#include "base/text.h"
#include "tools/sample-service/sample_service.h"

namespace {

constexpr const char* kUsage =
    "Usage: sample-service [options]\n"
    "Serves the quote list, the company and concept pages and the data centre\n"
    "on 127.0.0.1 from a seeded sample universe, so Vellbrook runs offline.\n"
    "Use 127.0.0.1:PORT as the host of all three services.\n"
    "\n"
    "  --port N                   port to listen on; 0 (default) picks a free one\n"
    "  --stocks N                 stocks in the universe (default 5000)\n"
    "  --seed N                   seed of the universe (default 1)\n"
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
    "  --trickle-ms N             pause between two trickled bytes (default 1000)\n"
    "  --fail-times N             a failing page fails N times, then answers (default 0: always)\n"
    "  --page-layout LAYOUT       how the company and concept pages are laid out:\n"
    "                               design (default)  the main business in the sixth plain span\n"
    "                               current           the web address a plain span before it (the\n"
    "                                                 main business the seventh, after its label),\n"
    "                                                 a line break before each concept's </li>\n"
    "                               empty             no label, no plain span, no concept entry\n"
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

std::atomic<bool> gInputClosed{false};

DWORD WINAPI WatchInput(void* handle) {
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(static_cast<HANDLE>(handle), buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  gInputClosed = true;
  return 0;
}

bool ParseInt(const std::string& text, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t comma = text.find(',', from);
    const std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (!part.empty()) parts.push_back(part);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return parts;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "sample-service: %s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Plain "\n" line ends: scripts read these lines on the Unix side of Wine.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  vb::SampleServiceOptions options;
  long long idleSeconds = 120;
  for (int i = 1; i < argc; ++i) {
    const std::string name = vb::ToAnsi(argv[i]);
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return Usage("missing value after " + name);
    const std::string value = vb::ToAnsi(argv[++i]);
    long long n = 0;
    const auto number = [&](long long lo, long long hi) {
      if (!ParseInt(value, lo, hi, n)) {
        Usage("bad value \"" + value + "\" for " + name);
        std::exit(2);
      }
      return n;
    };
    if (name == "--port") {
      options.port = static_cast<uint16_t>(number(0, 65535));
    } else if (name == "--stocks") {
      options.stockCount = static_cast<int>(number(0, 300000));
    } else if (name == "--seed") {
      options.seed = static_cast<uint32_t>(number(0, 4294967295LL));
    } else if (name == "--latency-ms") {
      options.latencyMs = static_cast<int>(number(0, 600000));
    } else if (name == "--fail-pages") {
      char* end = nullptr;
      options.failingPageShare = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || options.failingPageShare < 0 || options.failingPageShare > 1)
        return Usage("bad share \"" + value + "\" for --fail-pages (0 to 1)");
    } else if (name == "--fail-codes") {
      options.failingPageCodes = SplitCommas(value);
    } else if (name == "--page-failure") {
      static const struct {
        const char* name;
        vb::PageFailure failure;
      } kFailures[] = {{"reset", vb::PageFailure::ConnectionReset},
                       {"empty", vb::PageFailure::EmptyBody},
                       {"gzip", vb::PageFailure::ContentEncoding},
                       {"status-then-close", vb::PageFailure::StatusLineThenClose},
                       {"trickle-headers", vb::PageFailure::TrickledHeaders},
                       {"trickle-body", vb::PageFailure::TrickledBody},
                       {"bad-chunk", vb::PageFailure::MalformedChunk},
                       {"surplus", vb::PageFailure::SurplusAnswer}};
      bool known = false;
      for (const auto& f : kFailures) {
        if (value == f.name) {
          options.pageFailure = f.failure;
          known = true;
        }
      }
      long long status = 0;
      if (!known && ParseInt(value, 400, 599, status)) {
        options.pageFailure = vb::PageFailure::ServerError;
        options.failingPageStatus = static_cast<int>(status);
        known = true;
      }
      if (!known) return Usage("bad value \"" + value + "\" for --page-failure");
    } else if (name == "--trickle-ms") {
      options.trickleMs = static_cast<int>(number(1, 600000));
    } else if (name == "--fail-times") {
      options.failingPageTimes = static_cast<int>(number(0, 1000000));
    } else if (name == "--page-layout") {
      if (value == "design") options.pageLayout = vb::PageLayout::Design;
      else if (value == "current") options.pageLayout = vb::PageLayout::Current;
      else if (value == "empty") options.pageLayout = vb::PageLayout::Empty;
      else return Usage("bad value \"" + value + "\" for --page-layout (design, current or empty)");
    } else if (name == "--total-text") {
      options.totalText = value;
    } else if (name == "--list-change") {
      options.listChange = static_cast<int>(number(-300000, 300000));
    } else if (name == "--list-change-between-passes") {
      options.listChangeBetweenPasses = static_cast<int>(number(-300000, 300000));
    } else if (name == "--quote-failure") {
      if (value == "none") options.quoteFailure = vb::QuoteFailure::None;
      else if (value == "total-no-response") options.quoteFailure = vb::QuoteFailure::TotalNoResponse;
      else if (value == "list-no-response") options.quoteFailure = vb::QuoteFailure::ListNoResponse;
      else if (value == "no-total") options.quoteFailure = vb::QuoteFailure::NoTotal;
      else if (value == "no-rows") options.quoteFailure = vb::QuoteFailure::NoRows;
      else return Usage("bad value \"" + value + "\" for --quote-failure");
    } else if (name == "--quote-failure-from-pass") {
      options.quoteFailureFromPass = static_cast<int>(number(0, 1000));
    } else if (name == "--datacenter-failure") {
      if (value == "none") options.dataCentreFailure = vb::DataCentreFailure::None;
      else if (value == "no-response") options.dataCentreFailure = vb::DataCentreFailure::NoResponse;
      else if (value == "500") options.dataCentreFailure = vb::DataCentreFailure::ServerError;
      else if (value == "malformed") options.dataCentreFailure = vb::DataCentreFailure::MalformedJson;
      else if (value == "empty") options.dataCentreFailure = vb::DataCentreFailure::Empty;
      else return Usage("bad value \"" + value + "\" for --datacenter-failure");
    } else if (name == "--quote-token") {
      options.quoteToken = value;
    } else if (name == "--datacenter-token") {
      options.dataCentreToken = value;
    } else if (name == "--idle-exit-seconds") {
      idleSeconds = number(0, 86400 * 365);
    } else {
      return Usage("unknown option " + name);
    }
  }

  vb::SampleService service(options);
  if (!service.Start()) {
    std::fprintf(stderr, "sample-service: cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(options.port));
    return 1;
  }
  std::printf("listening on %s\n", service.Host().c_str());
  std::fflush(stdout);

  // Only a pipe is watched: a terminal or /dev/null as input must not stop
  // a service started in the background.
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input != nullptr && input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_PIPE) {
    if (HANDLE watcher = CreateThread(nullptr, 0, WatchInput, input, 0, nullptr)) CloseHandle(watcher);
  }

  size_t reported = 0;
  const char* why = "";
  for (;;) {
    Sleep(200);
    const vb::SampleServiceStats stats = service.Stats();
    for (; reported < stats.rejections.size(); ++reported)
      std::fprintf(stderr, "sample-service: rejected %s\n", stats.rejections[reported].c_str());
    std::fflush(stderr);
    if (gInputClosed) {
      why = "standard input closed";
      break;
    }
    if (idleSeconds > 0 && service.IdleMilliseconds() > idleSeconds * 1000) {
      why = "idle";
      break;
    }
  }
  const vb::SampleServiceStats stats = service.Stats();
  service.Stop();
  std::fprintf(stderr,
               "sample-service: stopping (%s): %lld connections, %lld requests, %lld rejected, "
               "%lld failed on purpose\n",
               why, static_cast<long long>(stats.connections), static_cast<long long>(stats.requests),
               static_cast<long long>(stats.rejected), static_cast<long long>(stats.failedOnPurpose));
  return 0;
}
