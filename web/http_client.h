// HTTP client: one complete, synchronous HTTP exchange per `Fetch` call.
//
// `Fetch` builds a request with the five default headers (header_text.h),
// sends it through WinHTTP and hands back the raw response body bytes (no
// decoding, no decompression; no Accept-Encoding is sent) and, on request,
// the response headers, the status and the server's cookies merged into
// the caller's cookie text. The jobs pass a URL and decode the body
// themselves (response_decoding.h). Requests share the sessions of one
// process-wide client (`WebClient`); failures are silent (`Fetch`); every
// exchange ends on time and a broken one never poisons the next
// (http_client.cpp tells how).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/slim_sync.h"
#include "base/unique.h"
#include "web/header_text.h"

namespace vb {

class WebRequest;
struct Exchange;  // what one exchange produced (http_client.cpp)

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
  // none, that holds `bodyEnd` when one is given. False for no response, an
  // error status, an encoded body, a GET answered with nothing, or a body
  // without its end.
  bool* answered = nullptr;
  // The most body bytes taken (nullopt: kDefaultMaxBodyBytes); a longer
  // answer fails as "answer too large": empty body, status 0.
  std::optional<size_t> maxBodyBytes;
  // When given, an answer is usable only when its body holds this text,
  // ASCII letter case aside ("</html>" for a page).
  std::optional<std::string> bodyEnd;
  // out: why the answer is not usable ("answer too large", "no answer in
  // time", "status 500", ...); empty when it is.
  std::string* failure = nullptr;
  // When set, a complete 2xx answer whose body this returns false for is no
  // usable answer either (`answered` false, the body still handed back), and
  // the connection it came on is never used again: the caller saw that the
  // answer belongs to another request (a page of another stock). Called on
  // the exchange's thread, also once with the body but its last byte (an
  // announced body), to close that connection before WinHTTP pools it.
  std::function<bool(std::string_view body)> acceptBody;
};

// The bound of an answer when FetchArgs::maxBodyBytes is not given.
inline constexpr size_t kDefaultMaxBodyBytes = 64u * 1024 * 1024;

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
  // `oneSocket`: each session keeps at most one socket to a server.
  explicit WebSessions(bool oneSocket = false);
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

  bool oneSocket_ = false;
  WinHttpHandle direct_;  // owned
  SlimLock mutex_;        // guards proxied_ and connections_
  std::vector<std::pair<std::string, WinHttpHandle>> proxied_;  // owned, by proxy name
  std::vector<KeptConnection> connections_;  // newest last; closed before the sessions
};

// A caller-kept exchange object: sessions of its own (at most one socket to
// a server), the connection to the host it talked to last, and the
// time-outs last set on it (which a time-out of -1 keeps). After an
// exchange that gave no clean answer on a connection kept for more, it
// drops its sessions and connection and opens new ones for the next call.
// Its exchanges share the handles, so one abandoned on a helper thread
// never meets a closed handle. Not for use by two threads at once.
class WebRequest {
 public:
  WebRequest();
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // False when WinHTTP could not open a session; `Fetch` then fails at once.
  bool IsOpen() const { return sessions_ && sessions_->IsOpen(); }

 private:
  friend class WebClient;

  std::shared_ptr<WebSessions> sessions_;        // shared with running exchanges
  std::shared_ptr<WinHttpHandle> connection_;    // likewise; closed before the sessions
  std::string connectionKey_;     // proxy, host and port of `connection_`
  std::optional<int> timeoutMs_;  // last time-out set; nullopt: WinHTTP's own
};

// All requests share the sessions of one process-wide client
// (`WebClient::Shared`): a direct one, and one per named proxy, since WinHTTP
// ties a proxy to its session. Consecutive requests to one host thus reuse a
// kept-alive connection. A caller that wants an exchange object of its own
// hands in a `WebRequest`: it owns separate sessions of at most one socket
// to a server, a connection, and keeps its time-outs from call to call; a
// connection of the page fetcher is one. WinHTTP's own cookie store is off:
// the caller's cookie text is the only cookie state.
//
// Performs `Fetch` on its sessions. `Shared()` is the process-wide client
// that the free `Fetch` uses.
class WebClient {
 public:
  WebClient();
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  static WebClient& Shared();

  // Returns the response body bytes; see the free Fetch below.
  std::string Fetch(const FetchArgs& args);

 private:
  // The connection handle of a call: the request object's, or one kept by
  // these sessions.
  std::shared_ptr<WinHttpHandle> ConnectionFor(WebRequest* kept, void* session, const std::string& proxy,
                                               const RequestUrl& url);
  // Fills the caller's out arguments from the exchange.
  static void Report(const FetchArgs& args, const Exchange& exchange, const std::string& completedHeaders,
                     const std::string& sentCookies);

  std::shared_ptr<WebSessions> sessions_;  // never closed while the process runs
};

// WebClient::Shared().Fetch(args).
//
// Failures are silent: a bad URL, a name that does not resolve, a refused
// connection, a time-out or a broken response give an empty body, an empty
// response header text, status 0 and no response cookies. An HTTP error
// status is no failure: its body, headers and status come back. No exception
// leaves `Fetch`, and it may be called from any thread.
std::string Fetch(const FetchArgs& args);

}  // namespace vb
