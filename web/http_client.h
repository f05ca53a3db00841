// HTTP client: one complete, synchronous HTTP exchange per `Fetch` call.
//
// `Fetch` builds a request with the five default headers (header_text.h),
// sends it through WinHTTP and hands back the raw response body bytes (no
// decoding, no decompression; no Accept-Encoding is sent). On request it also
// reports the response header text, the status and the cookies the server
// set, which it merges into a cookie text the caller keeps. The collection
// jobs pass only a URL and decode the body themselves (response_decoding.h).
//
// All requests share the sessions of one process-wide client
// (`WebClient::Shared`): a direct one, and one per named proxy, since WinHTTP
// ties a proxy to its session. Consecutive requests to one host thus reuse a
// kept-alive connection. A caller that wants an exchange object of its own
// hands in a `WebRequest`: it owns separate sessions and a connection and
// keeps its time-outs from call to call. WinHTTP's own cookie store is off:
// the caller's cookie text is the only cookie state.
//
// Failures are silent: a bad URL, a name that does not resolve, a refused
// connection, a time-out or a broken response give an empty body, an empty
// response header text, status 0 and no response cookies. An HTTP error
// status is no failure: its body, headers and status come back. No exception
// leaves `Fetch`, and it may be called from any thread.
//
// Every exchange ends on time. It runs on a helper thread while the calling
// thread watches the clock: the response headers must be complete within
// the time-out of the request being sent, however slowly they trickle in,
// and the body must bring at least 1 KB within every further time-out; an
// exchange that misses either is abandoned and counts as no response. (The
// time-outs WinHTTP itself applies restart with every byte that arrives.)
// The abandoned exchange is left to end on its thread. Handing an exchange
// over and back costs a wake-up of a sleeping thread each way, as much as
// the rest of our work on a page from a near server; so a helper that has
// just finished watches a moment for the next exchange, and a caller
// whose last exchange was quick watches for the end of this one, before
// either goes to sleep.
//
// One broken exchange never poisons the next. A response that is no usable
// answer (see `FetchArgs::answered`) closes its connection instead of
// returning it to the pool. WinHTTP may still keep a connection that an
// exchange left out of step (under Wine a malformed chunk size reads as the
// end of the body, and the rest waits on the connection): a request that
// lands on a connection whose previous exchange gave no usable answer, or
// that breaks before any answer on a reused connection, is dropped unread
// and sent once more on a fresh connection. Reuse is told by a count of the
// connections kept after usable answers (a failed exchange clears it), so a
// GET that breaks on a connection WinHTTP had to open anew, in place of a
// kept one the server dropped, may go out a second time too. The
// connection's own key, which costs a round trip to the system under Wine,
// is asked for only while a connection left out of step is remembered, and
// for a kept answer of no announced length (the kind that can leave one).
//
// What this cannot catch: a server that sends bytes nobody asked for after
// a complete answer (a second answer, say). The exchange looks whole, and
// WinHTTP under Wine takes a kept connection with bytes waiting on it for a
// live one, so those bytes are read as the next request's answer, and every
// later answer on that connection is one behind. No WinHTTP option drops
// such a connection; only closing every connection after its answer would,
// at about three times the cost of a kept-alive request.
//
// The request target goes out as written, byte for byte (a doubled slash
// after the host stays, nothing is re-escaped); only bytes outside printable
// ASCII (non-ASCII characters, controls, spaces) are sent percent-encoded.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unique.h"
#include "web/header_text.h"

namespace vb {

class WebRequest;

// Verbs of `FetchArgs::method`; any other value sends a GET.
inline constexpr int kMethodGet = 0;
inline constexpr int kMethodPost = 1;
inline constexpr int kMethodHead = 2;

// The arguments of `Fetch`, in their fixed order; only `url` is required.
// Texts are UTF-8, bytes may hold zeros. Pointers are the caller's variables
// (not owned) and may be null; in/out ones are read and then overwritten.
//   Fetch({.url = u});
//   Fetch({.url = u, .cookies = &jar, .status = &status});
struct FetchArgs {
  std::string url;                       // also the value of the default Referer
  std::optional<int> method;             // kMethodGet (default), kMethodPost, kMethodHead
  std::optional<std::string> postText;   // request body when postBytes is empty
  std::string* cookies = nullptr;        // in/out: sent as "Cookie" when not empty; becomes the merged text
  std::string* responseCookies = nullptr;  // out: "a=1;b=2" pairs this response set
  std::string* headers = nullptr;        // in/out: extra header lines; becomes the completed text
  std::string* responseHeaders = nullptr;  // out: response header lines, "Set-Cookie" normalised
  int* status = nullptr;                 // out: HTTP status, 0 when there was no response
  std::optional<bool> noRedirect;        // true: redirects are not followed (default false)
  std::optional<std::string> postBytes;  // when not empty, sent instead of postText
  std::optional<std::string> proxy;      // "host:port" of a named proxy; empty: none
  std::optional<int> timeout;            // seconds for each phase; -1 keeps the request's own; <1 means 15
  std::optional<std::string> proxyUser;  // proxy credentials are set only when not empty
  std::optional<std::string> proxyPassword;
  std::optional<int> proxyCredentialFlags;  // 1 (default): credentials for the proxy; 0: for the server
  WebRequest* reusedRequest = nullptr;   // not owned; null: a fresh request on the shared session
  // out: true for a complete answer with a 2xx status, in no content encoding
  // (none is asked for), and with a body unless the method or status has
  // none. False for no response, an error status, an encoded body, or a
  // GET answered with nothing.
  bool* answered = nullptr;
  // When set, a complete 2xx answer whose body this returns false for is no
  // usable answer either (`answered` false, the body still handed back), and
  // the connection it came on is never used again: the caller saw that the
  // answer belongs to another request (a page of another stock). Called on
  // the exchange's thread.
  std::function<bool(std::string_view body)> acceptBody;
};

// The four WinHTTP time-outs (name resolution, connect, send, receive) in
// milliseconds for a `FetchArgs::timeout`: nullopt for -1 (leave them),
// seconds x 1000 for 1 and more, 15000 otherwise.
std::optional<int> TimeoutMilliseconds(std::optional<int> seconds);

// The parts of a request URL that WinHTTP needs. `target` is the path and
// query exactly as written (the fragment is dropped), with bytes outside
// printable ASCII percent-encoded; an empty path becomes "/".
struct RequestUrl {
  bool secure = false;      // https
  std::string host;         // without brackets for an IPv6 literal
  int port = 0;             // 80 / 443 unless given
  std::string target;
};
// nullopt for anything but an absolute http or https URL with a host.
std::optional<RequestUrl> ParseRequestUrl(std::string_view url);

// A WinHTTP handle (HINTERNET: session, connection or request), closed
// with WinHttpCloseHandle.
struct CloseWinHttpHandle {
  bool operator()(void* handle) const;
};
using WinHttpHandle = Unique<void*, CloseWinHttpHandle>;

// The WinHTTP sessions of a client: a direct one (which follows the
// machine's WinHTTP proxy configuration) and one per named proxy, opened on
// first use; WinHTTP ties the proxy to the session and pools the kept-alive
// connections per session. Safe to use from several threads.
class WebSessions {
 public:
  WebSessions();
  WebSessions(const WebSessions&) = delete;
  WebSessions& operator=(const WebSessions&) = delete;

  bool IsOpen() const { return static_cast<bool>(direct_); }
  void* Direct() const { return direct_.get(); }
  // The session through `proxy` ("host:port"); null when WinHTTP refuses it.
  void* Proxied(const std::string& proxy);
  // A connection handle to host and port on `session` (one of these
  // sessions), kept for the requests that follow; null when WinHTTP refuses
  // it. The last few are kept; a request holds its handle as long as it
  // runs, also when the handle has left the list meanwhile.
  std::shared_ptr<WinHttpHandle> Connection(void* session, const std::string& host, int port);

 private:
  struct KeptConnection {
    void* session = nullptr;  // not owned: one of the sessions above
    std::string host;
    int port = 0;
    std::shared_ptr<WinHttpHandle> handle;  // shared with the requests that run on it
  };

  WinHttpHandle direct_;  // owned
  std::mutex mutex_;      // guards proxied_ and connections_
  std::vector<std::pair<std::string, WinHttpHandle>> proxied_;  // owned, by proxy name
  std::vector<KeptConnection> connections_;  // newest last; closed before the sessions
};

// A caller-kept exchange object: sessions of its own, the connection to the
// host it talked to last, and the time-outs last set on it (which a time-out
// of -1 keeps). Not for use by two threads at once.
class WebRequest {
 public:
  WebRequest();
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // False when WinHTTP could not open a session; `Fetch` then fails at once.
  bool IsOpen() const { return sessions_.IsOpen(); }

 private:
  friend class WebClient;

  WebSessions sessions_;
  WinHttpHandle connection_;      // owned; closed before the sessions
  std::string connectionKey_;     // proxy, host and port of `connection_`
  std::optional<int> timeoutMs_;  // last time-out set; nullopt: WinHTTP's own
};

// Performs `Fetch` on its sessions. `Shared()` is the process-wide client
// that the free `Fetch` uses.
class WebClient {
 public:
  WebClient();
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  static WebClient& Shared();

  // Returns the response body bytes; see the top of this file.
  std::string Fetch(const FetchArgs& args);

 private:
  WebSessions sessions_;
};

// WebClient::Shared().Fetch(args).
std::string Fetch(const FetchArgs& args);

}  // namespace vb
