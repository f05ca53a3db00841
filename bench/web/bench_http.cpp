// Sequential GETs to a loopback server: with the connection kept alive, and
// with a server that closes after every answer so each request opens a new
// TCP connection. Prints both figures and their ratio.
#include <chrono>
#include <cstdio>

#include "tests/web/loopback_server.h"
#include "web/http_client.h"

namespace {

using vb::test::HttpResponse;
using vb::test::LoopbackServer;
using vb::test::RecordedRequest;
using vb::test::ScriptedResponse;

constexpr int kRequests = 1000;

struct Run {
  double ms = 0;
  int connections = 0;
  int failures = 0;
};

Run Measure(bool keepAlive) {
  // About the size of one small page.
  const std::string body(2048, 'x');
  LoopbackServer server([&](const RecordedRequest&) {
    if (keepAlive) return ScriptedResponse{.raw = HttpResponse(200, body)};
    return ScriptedResponse{.raw = HttpResponse(200, body, "Connection: close\r\n"), .closeAfter = true};
  });
  Run run;
  vb::Fetch({.url = server.Url("/warm-up")});
  const int before = server.ConnectionCount();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRequests; ++i) {
    if (vb::Fetch({.url = server.Url("/page/" + std::to_string(i))}).size() != body.size()) ++run.failures;
  }
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.connections = server.ConnectionCount() - before;
  return run;
}

void Print(const char* name, const Run& run) {
  std::printf("%-22s %8.1f ms  %6.3f ms/request  %5d connections  %d failures\n", name, run.ms, run.ms / kRequests,
              run.connections, run.failures);
}

}  // namespace

int main() {
  std::printf("%d sequential GETs of 2 KB to 127.0.0.1\n", kRequests);
  const Run kept = Measure(true);
  Print("keep-alive", kept);
  const Run fresh = Measure(false);
  Print("new connection each", fresh);
  std::printf("keep-alive is %.2f times as fast\n", kept.ms > 0 ? fresh.ms / kept.ms : 0.0);
  std::fflush(stdout);
  return kept.failures + fresh.failures == 0 ? 0 : 1;
}
