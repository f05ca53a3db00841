// Per-request cost of our client against a bare WinHTTP loop that does what
// ours must (bare_winhttp.h), on the same sample-service pages in the same
// process.
//
// Our client runs `Fetch` with the URL and the time-out, as the jobs call
// it, one page after the other as a job does. The two loops take turns
// round by round (every page once through each), so both meet the same
// load of the machine; every round gives both figures and their
// difference, and the difference's median over the rounds is what ours
// adds to WinHTTP.
// Usage: bench-http_overhead URL_FILE [ROUNDS] (one URL per line, all on one
// host; bench-inputs writes such a file).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/collect/bench_support.h"
#include "bench/web/bare_winhttp.h"
#include "web/http_client.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-http_overhead URL_FILE [ROUNDS]\n");
    return 2;
  }
  const std::vector<std::string> urls = vb::bench::ReadLines(argv[1]);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::optional<vb::RequestUrl> first = urls.empty() ? std::nullopt : vb::ParseRequestUrl(urls[0]);
  if (!first) {
    std::fprintf(stderr, "bench-http_overhead: no URLs in %s\n", argv[1]);
    return 1;
  }
  std::vector<vb::bench::BareWinHttp::Request> requests;
  for (const std::string& url : urls) requests.push_back(vb::bench::BareWinHttp::RequestOf(url));
  vb::bench::BareWinHttp bare(*first);
  size_t bytes = 0;
  int failures = 0;
  std::string body;
  std::vector<double> ours, loop, difference;
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms both up
    const double start = vb::bench::Seconds();
    for (size_t i = 0; i < urls.size(); ++i) {
      if (bare.Get(requests[i], body) == 0) ++failures;
      bytes += body.size();
    }
    const double afterBare = vb::bench::Seconds();
    for (size_t i = 0; i < urls.size(); ++i) {
      bool answered = false;
      if (vb::Fetch({.url = urls[i], .timeout = 15, .answered = &answered}).empty() || !answered) ++failures;
    }
    const double bareSeconds = afterBare - start, oursSeconds = vb::bench::Seconds() - afterBare;
    if (round == 0) continue;
    const double n = static_cast<double>(urls.size());
    loop.push_back(bareSeconds * 1000 / n);
    ours.push_back(oursSeconds * 1000 / n);
    difference.push_back((oursSeconds - bareSeconds) * 1000 / n);
  }
  char what[160];
  std::snprintf(what, sizeof what, "ms per request, our Fetch (%zu pages of %.1f KB on average, kept-alive)",
                urls.size(), bytes / 1024.0 / static_cast<double>(urls.size() * (rounds + 1)));
  vb::bench::PrintResult("http_ours", vb::bench::MinMedian(ours), "ms", what);
  vb::bench::PrintResult("http_bare", vb::bench::MinMedian(loop), "ms", "ms per request, bare WinHTTP loop, same pages");
  vb::bench::PrintResult("http_minus_bare", vb::bench::MinMedian(difference), "ms",
                         "ms per request that ours adds to the bare loop (per round)");
  if (failures) std::fprintf(stderr, "bench-http_overhead: %d requests failed\n", failures);
  return failures == 0 ? 0 : 1;
}
