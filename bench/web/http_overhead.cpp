// Per-request cost of our client against a bare WinHTTP loop, on the same
// sample-service pages in the same run.
//
// The bare loop is the least any WinHTTP client does: one session and one
// connection kept for the whole run; per request it opens the request, sends
// the five default headers, receives the response, reads the body into a
// buffer and closes the request. Our client runs `Fetch` with the URL alone,
// as the jobs call it. Rounds of the two alternate, so both meet the same
// load of the machine.
// Usage: bench-http_overhead URL_FILE [ROUNDS] (one URL per line, all on one
// host; bench-inputs writes such a file).
#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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
        connection(session ? WinHttpConnect(session.Get(), vb::ToWide(url.host).c_str(),
                                            static_cast<INTERNET_PORT>(url.port), 0)
                           : nullptr) {}

  // The body length, or 0 on any failure.
  size_t Get(const std::wstring& target, const std::wstring& headers, std::string& body) {
    vb::WinHttpHandle request(WinHttpOpenRequest(connection.Get(), L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                                 WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
    if (!request) return 0;
    if (!WinHttpSendRequest(request.Get(), headers.c_str(), static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA,
                            0, 0, 0) ||
        !WinHttpReceiveResponse(request.Get(), nullptr)) {
      return 0;
    }
    body.clear();
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request.Get(), &available) || available == 0) break;
      const size_t used = body.size();
      body.resize(used + available);
      DWORD read = 0;
      if (!WinHttpReadData(request.Get(), body.data() + used, available, &read)) return 0;
      body.resize(used + read);
      if (read == 0) break;
    }
    return body.size();
  }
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
  size_t bytes = 0;
  int failures = 0;
  std::string body;
  std::vector<double> ours, loop;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms both up
    double start = vb::bench::Seconds();
    for (size_t i = 0; i < urls.size(); ++i) {
      if (bare.Get(targets[i], headers[i], body) == 0) ++failures;
      bytes += body.size();
    }
    const double bareMs = (vb::bench::Seconds() - start) * 1000 / static_cast<double>(urls.size());
    start = vb::bench::Seconds();
    for (const std::string& url : urls) {
      if (vb::Fetch({.url = url}).empty()) ++failures;
    }
    const double oursMs = (vb::bench::Seconds() - start) * 1000 / static_cast<double>(urls.size());
    if (round == 0) continue;
    loop.push_back(bareMs);
    ours.push_back(oursMs);
  }
  char what[160];
  std::snprintf(what, sizeof what, "ms per request, our Fetch (%zu pages of %.1f KB on average, kept-alive)",
                urls.size(), bytes / 1024.0 / static_cast<double>(urls.size() * (rounds + 1)));
  vb::bench::PrintResult("http_ours", vb::bench::MinMedian(ours), "ms", what);
  vb::bench::PrintResult("http_bare", vb::bench::MinMedian(loop), "ms", "ms per request, bare WinHTTP loop, same pages");
  if (failures) std::fprintf(stderr, "bench-http_overhead: %d requests failed\n", failures);
  return failures == 0 ? 0 : 1;
}
