// Per-request cost of our client against a bare WinHTTP loop, on the same
// sample-service pages in the same run.
//
// The bare loop is the least any WinHTTP client does: one session and one
// connection kept for the whole run; per request it opens the request, sends
// the five default headers, receives the response, reads the body into a
// buffer and closes the request. Our client runs `Fetch` with the URL alone,
// as the jobs call it. The two take turns request by request, so both meet
// the same load of the machine. A third figure runs the bare loop's request
// on a helper thread that the caller waits for, as our client does so that
// every exchange ends on time whatever WinHTTP does (under Wine a request
// blocked in WinHTTP cannot be called off from outside): the difference to
// the bare loop is the cost of that hand-over.
// Usage: bench-http_overhead URL_FILE [ROUNDS] (one URL per line, all on one
// host; bench-inputs writes such a file).
#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "bench/collect/bench_support.h"
#include "web/header_text.h"
#include "web/http_client.h"

namespace {

struct BareLoop {
  vb::WinHttpHandle session;
  vb::WinHttpHandle connection;

  explicit BareLoop(const vb::RequestUrl& url)
      : session(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)),
        connection(session ? WinHttpConnect(session.get(), vb::ToWide(url.host).c_str(),
                                            static_cast<INTERNET_PORT>(url.port), 0)
                           : nullptr) {}

  // The body length, or 0 on any failure.
  size_t Get(const std::wstring& target, const std::wstring& headers, std::string& body) {
    vb::WinHttpHandle request(WinHttpOpenRequest(connection.get(), L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                                 WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
    if (!request) return 0;
    if (!WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA,
                            0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
      return 0;
    }
    body.clear();
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request.get(), &available) || available == 0) break;
      const size_t used = body.size();
      body.resize(used + available);
      DWORD read = 0;
      if (!WinHttpReadData(request.get(), body.data() + used, available, &read)) return 0;
      body.resize(used + read);
      if (read == 0) break;
    }
    return body.size();
  }
};

// Runs one job at a time on a thread of its own; the caller waits for it.
class HandOver {
 public:
  HandOver() : thread_([this] { Serve(); }) {}
  ~HandOver() {
    AcquireSRWLockExclusive(&lock_);
    quit_ = true;
    WakeAllConditionVariable(&changed_);
    ReleaseSRWLockExclusive(&lock_);
    thread_.join();
  }
  void Run(std::function<void()> job) {
    AcquireSRWLockExclusive(&lock_);
    job_ = std::move(job);
    done_ = false;
    WakeAllConditionVariable(&changed_);
    while (!done_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    ReleaseSRWLockExclusive(&lock_);
  }

 private:
  void Serve() {
    AcquireSRWLockExclusive(&lock_);
    for (;;) {
      while (!job_ && !quit_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
      if (quit_) break;
      std::function<void()> job = std::move(job_);
      job_ = nullptr;
      ReleaseSRWLockExclusive(&lock_);
      job();
      AcquireSRWLockExclusive(&lock_);
      done_ = true;
      WakeAllConditionVariable(&changed_);
    }
    ReleaseSRWLockExclusive(&lock_);
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  std::function<void()> job_;
  bool done_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-http_overhead URL_FILE [ROUNDS]\n");
    return 2;
  }
  const std::vector<std::string> urls = vb::bench::ReadLines(argv[1]);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const std::optional<vb::RequestUrl> first = urls.empty() ? std::nullopt : vb::ParseRequestUrl(urls[0]);
  if (!first) {
    std::fprintf(stderr, "bench-http_overhead: no URLs in %s\n", argv[1]);
    return 1;
  }
  // What the bare loop sends: each URL's target and the same five headers
  // our client sends (the Referer is the URL).
  std::vector<std::wstring> targets, headers;
  for (const std::string& url : urls) {
    targets.push_back(vb::ToWide(vb::ParseRequestUrl(url)->target));
    headers.push_back(vb::ToWide(vb::CompleteHeaders("", url)));
  }
  BareLoop bare(*first);
  HandOver handOver;
  size_t bytes = 0;
  int failures = 0;
  std::string body;
  std::vector<double> ours, loop, handedOver;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms all up
    double bareSeconds = 0, oursSeconds = 0, handedSeconds = 0;
    for (size_t i = 0; i < urls.size(); ++i) {
      double start = vb::bench::Seconds();
      if (bare.Get(targets[i], headers[i], body) == 0) ++failures;
      const double afterBare = vb::bench::Seconds();
      if (vb::Fetch({.url = urls[i]}).empty()) ++failures;
      const double afterOurs = vb::bench::Seconds();
      handOver.Run([&] {
        if (bare.Get(targets[i], headers[i], body) == 0) ++failures;
      });
      const double afterHanded = vb::bench::Seconds();
      bareSeconds += afterBare - start;
      oursSeconds += afterOurs - afterBare;
      handedSeconds += afterHanded - afterOurs;
      bytes += body.size();
    }
    if (round == 0) continue;
    const double n = static_cast<double>(urls.size());
    loop.push_back(bareSeconds * 1000 / n);
    ours.push_back(oursSeconds * 1000 / n);
    handedOver.push_back(handedSeconds * 1000 / n);
  }
  char what[160];
  std::snprintf(what, sizeof what, "ms per request, our Fetch (%zu pages of %.1f KB on average, kept-alive)",
                urls.size(), bytes / 1024.0 / static_cast<double>(urls.size() * (rounds + 1)));
  vb::bench::PrintResult("http_ours", vb::bench::MinMedian(ours), "ms", what);
  vb::bench::PrintResult("http_bare", vb::bench::MinMedian(loop), "ms", "ms per request, bare WinHTTP loop, same pages");
  vb::bench::PrintResult("http_bare_handed", vb::bench::MinMedian(handedOver), "ms",
                         "ms per request, the bare loop's request run on a helper thread");
  if (failures) std::fprintf(stderr, "bench-http_overhead: %d requests failed\n", failures);
  return failures == 0 ? 0 : 1;
}
