// A scripted HTTP/1.1 server on 127.0.0.1 for tests and benchmarks.
//
// It listens on a free port (port 0) and serves every connection on a thread
// of its own: it reads each request whole, records its raw bytes, asks the
// test's handler what to do and does it - answer, wait first, answer only a
// part and then reset the connection, close after answering, trickle the
// answer in pieces, or never answer at all. Connections stay open between
// requests (keep-alive) unless the response says otherwise, and the server
// counts the connections it accepted, so a test can tell whether a client
// reused one.
//
// Header-only so that a benchmark program (one .cpp) can use it too.
#pragma once

#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/slim_sync.h"
#include "tools/sample-service/loopback_core.h"

namespace vb::test {

// One request as the server read it.
struct RecordedRequest {
  std::string raw;     // request line, headers and body, byte for byte
  std::string method;  // "GET"
  std::string target;  // "/a/b?c", as on the request line
  std::string head;    // header lines, each ending in CR LF
  std::string body;
  int connection = 0;  // 1-based number of the connection it came on

  // The value of the first header of that name (ASCII case ignored).
  std::optional<std::string> FindHeader(std::string_view name) const {
    size_t start = 0;
    while (start < head.size()) {
      size_t end = head.find("\r\n", start);
      if (end == std::string::npos) end = head.size();
      const std::string_view line(head.data() + start, end - start);
      const size_t colon = line.find(':');
      if (colon != std::string_view::npos && EqualsIgnoringCase(line.substr(0, colon), name)) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        return std::string(value);
      }
      start = end + 2;
    }
    return std::nullopt;
  }
  std::string Header(std::string_view name) const { return FindHeader(name).value_or(""); }
  bool HasHeader(std::string_view name) const { return FindHeader(name).has_value(); }

  static bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  }
};

// What the server does with one request.
struct ScriptedResponse {
  std::string raw;                        // bytes to send: status line, headers, body
  int delayMs = 0;                        // wait this long before sending
  bool neverAnswer = false;               // hold the connection, send nothing
  size_t resetAfter = std::string::npos;  // send this many bytes of `raw`, then reset
  bool closeAfter = false;                // close (gracefully) after sending
  // Send `raw` in pieces of this many bytes, waiting `pieceMs` before each
  // piece after the first (0: all at once).
  size_t pieceBytes = 0;
  int pieceMs = 0;
};

// "HTTP/1.1 <status> <reason>" with Content-Length and the given header
// lines (each ending in CR LF), then the body.
inline std::string HttpResponse(int status, std::string_view body, std::string_view headerLines = {}) {
  std::string reason = status == 200 ? "OK" : status == 500 ? "Internal Server Error" : "Status";
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += headerLines;
  out += "\r\n";
  out += body;
  return out;
}

// The server stops by itself when it is destroyed: its threads wait on their
// sockets in short ticks, see the stop within milliseconds, close their
// connections and are joined. A connection that is told never to answer is
// held for at most `kMaxHoldMs`. The listening, accepting, waiting and
// sending are the sample service's server core
// (tools/sample-service/loopback_core.h); this adds the scripted answers.
class LoopbackServer {
 public:
  using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;
  static constexpr int kMaxHoldMs = 20000;

  explicit LoopbackServer(Handler handler)
      : handler_(std::move(handler)), core_([this](SOCKET s, int number) { return Serve(s, number); }) {
    core_.Start();
  }
  ~LoopbackServer() { core_.Stop(); }  // before the members its threads use

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return core_.Port(); }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(Port()); }
  std::string Url(std::string_view target) const { return Base() + std::string(target); }

  std::vector<RecordedRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  RecordedRequest LastRequest() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? RecordedRequest{} : requests_.back();
  }
  int ConnectionCount() const { return core_.ConnectionCount(); }

 private:
  using Ending = LoopbackCore::Ending;

  bool SendInPieces(SOCKET s, const ScriptedResponse& response) {
    if (response.pieceBytes == 0) return LoopbackCore::SendAll(s, response.raw);
    std::string_view rest = response.raw;
    for (bool first = true; !rest.empty(); first = false) {
      if (!first && !core_.Wait(response.pieceMs)) return false;
      const std::string_view piece = rest.substr(0, response.pieceBytes);
      if (!LoopbackCore::SendAll(s, piece)) return false;
      rest.remove_prefix(piece.size());
    }
    return true;
  }

  // Reads one whole request from `pending` + the socket; false at the end of
  // the connection.
  bool ReadRequest(SOCKET s, std::string& pending, RecordedRequest& request) {
    char buffer[16384];
    size_t headEnd;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
      if (!core_.WaitReadable(s)) return false;
      const int got = recv(s, buffer, sizeof(buffer), 0);
      if (got <= 0) return false;
      pending.append(buffer, static_cast<size_t>(got));
    }
    const std::string head = pending.substr(0, headEnd + 2);
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    request.head = head.substr(lineEnd + 2);
    const size_t sp1 = line.find(' ');
    const size_t sp2 = line.rfind(' ');
    request.method = line.substr(0, sp1);
    request.target = sp1 < sp2 ? line.substr(sp1 + 1, sp2 - sp1 - 1) : std::string();
    const std::string length = request.Header("Content-Length");
    const size_t bodySize = length.empty() ? 0 : std::stoul(length);
    while (pending.size() < headEnd + 4 + bodySize) {
      if (!core_.WaitReadable(s)) return false;
      const int got = recv(s, buffer, sizeof(buffer), 0);
      if (got <= 0) return false;
      pending.append(buffer, static_cast<size_t>(got));
    }
    request.body = pending.substr(headEnd + 4, bodySize);
    request.raw = pending.substr(0, headEnd + 4 + bodySize);
    pending.erase(0, headEnd + 4 + bodySize);
    return true;
  }

  Ending Serve(SOCKET s, int number) {
    std::string pending;
    for (;;) {
      RecordedRequest request;
      if (!ReadRequest(s, pending, request)) return Ending::Close;
      request.connection = number;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      const ScriptedResponse response = handler_(request);
      if (response.neverAnswer) {
        core_.Wait(kMaxHoldMs);
        return Ending::Close;
      }
      if (response.delayMs > 0 && !core_.Wait(response.delayMs)) return Ending::Close;
      if (response.resetAfter != std::string::npos) {
        LoopbackCore::SendAll(s, std::string_view(response.raw).substr(0, response.resetAfter));
        Sleep(50);  // let the bytes leave before the reset overtakes them
        return Ending::Reset;
      }
      if (!SendInPieces(s, response)) return Ending::Close;
      if (response.closeAfter) return Ending::Graceful;
    }
  }

  Handler handler_;
  mutable SlimLock mutex_;  // guards requests_
  std::vector<RecordedRequest> requests_;
  LoopbackCore core_;  // last: its threads use the members above
};

}  // namespace vb::test
