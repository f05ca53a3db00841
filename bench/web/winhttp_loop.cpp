// The bare WinHTTP loop (bare_winhttp.h) over a list of URLs, once, as a
// process of its own: what the console twin's kind-2 run costs with nothing
// but the platform's HTTP stack between it and the service. bench/run.sh
// times the whole process against `vellbrook-cli collect --kind 2` over the
// same URLs.
// Usage: bench-winhttp_loop URL_FILE (one URL per line, all on one host).
#include <cstdio>
#include <string>
#include <vector>

#include "bench/collect/bench_support.h"
#include "bench/web/bare_winhttp.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-winhttp_loop URL_FILE\n");
    return 2;
  }
  const std::vector<std::string> urls = vb::bench::ReadLines(argv[1]);
  const std::optional<vb::RequestUrl> first = urls.empty() ? std::nullopt : vb::ParseRequestUrl(urls[0]);
  if (!first) {
    std::fprintf(stderr, "bench-winhttp_loop: no URLs in %s\n", argv[1]);
    return 1;
  }
  vb::bench::BareWinHttp bare(*first);
  std::string body;
  size_t bytes = 0;
  int failures = 0;
  for (const std::string& url : urls) {
    const size_t got = bare.Get(vb::bench::BareWinHttp::RequestOf(url), body);
    if (got == 0) ++failures;
    bytes += got;
  }
  std::printf("bench-winhttp_loop: %zu requests, %.1f MB, %d failed\n", urls.size(), bytes / 1048576.0, failures);
  return failures == 0 ? 0 : 1;
}
