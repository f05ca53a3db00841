#include "web/http_client.h"

// Winsock first: its error codes (a time-out) are read, and windows.h must
// not bring the older Winsock.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "base/slim_sync.h"
#include "base/text.h"

// How the client works, beside its code (the header has the summary):
//
// Every exchange ends on time. It runs on a helper thread while the calling
// thread waits for it on a condition: the response headers must be
// complete within the time-out of the request being sent, however slowly
// they trickle in, and the body must bring at least 1 KB within every
// further time-out; an exchange that misses either is abandoned and counts
// as no response. (The time-outs WinHTTP itself applies restart with every
// byte that arrives.) The abandoned exchange is left to end on its thread,
// holding its own references to the handles it uses. Neither thread spins:
// each sleeps until the other wakes it.
//
// Each answer is bounded (`FetchArgs::maxBodyBytes`, 64 MB unless given):
// an answer that announces or brings more fails as "answer too large". An
// answer that must end in a given text (`FetchArgs::bodyEnd`, "</html>" for
// a page) is no usable answer without it, so a page cut short is a failed
// page.
//
// One broken exchange never poisons the next. A response that is no usable
// answer closes its connection instead of returning it to WinHTTP's pool,
// and so does one that leaves bytes after its announced end (a second,
// unasked answer): that answer is still good, but no later request may
// read those bytes as its own. To close a connection in time, the last
// byte of an announced body is read by itself, once the rest has been
// looked at. WinHTTP under Wine pools kept connections for the whole
// process, whatever the session; a request learns exactly whether it went
// out on a kept one from WinHTTP's notice of a new connection. A GET or
// HEAD whose kept connection broke before any answer came, well within its
// time-out, is sent again (the server dropped the connection as the
// request left, or what waited on it was no HTTP response: the rest of a
// chunked answer broken off, which WinHTTP pooled with its connection),
// until it goes out on a connection opened for it; never after a time-out,
// so a silent server is asked once per call.
//
// What this cannot catch: bytes nobody asked for that arrive after an
// answer, while its connection waits in the pool. WinHTTP offers no look at
// a pooled connection, so the next request on it reads them as its own
// answer; the callers check that a page is the one they asked for.
//
// The request target goes out as written, byte for byte (a doubled slash
// after the host stays, nothing is re-escaped); only bytes outside printable
// ASCII (non-ASCII characters, controls, spaces) are sent percent-encoded.

namespace vb {

// What one exchange produced. `ok` is false when no complete response came.
struct Exchange {
  bool ok = false;
  bool answered = false;  // see FetchArgs::answered
  int status = 0;
  std::string headers;  // header lines, each ending in CR LF; no status line
  std::string body;
  std::string failure;  // see FetchArgs::failure
  // The connection stays in WinHTTP's pool for the next request: a usable
  // answer, read to its end, with nothing after it.
  bool kept = false;
  bool resend = false;  // a kept connection broke before any answer: send it again
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultTimeoutMs = 15000;
// WinHTTP's own receive time-out: the watch of an exchange whose time-outs
// are left as they are (-1) on a request object that never had one set.
constexpr int kWinHttpReceiveTimeoutMs = 30000;
// A body must bring at least this many bytes within every time-out.
constexpr unsigned long long kMinBodyBytesPerTimeout = 1024;
// A helper thread without work ends after this long.
constexpr auto kIdleThreadLife = std::chrono::seconds(30);
// Authentication may take a few legs (a challenge, then NTLM's handshake).
constexpr int kMaxAuthRounds = 3;
// WinHTTP reports at most what its receive buffer holds as available; a
// larger figure is a dead connection reported as data.
constexpr DWORD kMaxAvailable = 256u * 1024 * 1024;
// A response's Content-Length only sizes a first reservation; a lying header
// must not make us allocate gigabytes up front.
constexpr unsigned long long kMaxReserve = 64ull * 1024 * 1024;

const wchar_t* VerbOf(std::optional<int> method) {
  switch (method.value_or(kMethodGet)) {
    case kMethodPost: return L"POST";
    case kMethodHead: return L"HEAD";
    default: return L"GET";
  }
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool HasNoSpaceOrControl(std::string_view s) {
  for (unsigned char c : s) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Bytes outside printable ASCII (UTF-8 of non-ASCII characters, controls,
// the space) as %XX; everything else as it is.
std::string PercentEncodeUnprintable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c > 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// Header text as WinHTTP reports it, made UTF-8: the status line and the
// blank line that ends the block are dropped, every header line ends in CR LF.
std::string HeaderLinesOf(const std::wstring& raw) {
  const std::string text = ToAnsi(raw);
  std::string out;
  size_t start = text.find("\r\n");  // skip the status line
  if (start == std::string::npos) return out;
  start += 2;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      out.append(text, start, end - start);
      out += "\r\n";
    }
    start = end + 2;
  }
  return out;
}

std::optional<std::wstring> QueryHeader(HINTERNET request, DWORD level) {
  // Most headers fit a small buffer: one call then, two only for a long one.
  wchar_t small[256];
  DWORD bytes = sizeof(small);
  if (WinHttpQueryHeaders(request, level, WINHTTP_HEADER_NAME_BY_INDEX, small, &bytes, WINHTTP_NO_HEADER_INDEX)) {
    return std::wstring(small, bytes / sizeof(wchar_t));
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return std::nullopt;
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request, level, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(bytes / sizeof(wchar_t));
  return value;
}

int StatusOf(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return 0;
  }
  return static_cast<int>(status);
}

// The body length the response announced, when it announced one.
std::optional<unsigned long long> ContentLengthOf(HINTERNET request) {
  if (QueryHeader(request, WINHTTP_QUERY_TRANSFER_ENCODING)) return std::nullopt;  // chunked
  const std::optional<std::wstring> value = QueryHeader(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!value) return std::nullopt;
  const std::string text(TrimSpaces(ToAnsi(*value)));
  if (!IsDigits(text)) return std::nullopt;
  return std::strtoull(text.c_str(), nullptr, 10);
}

// A response to HEAD, and a 1xx, 204 or 304 response, has no body whatever
// its Content-Length says.
bool HasBody(std::optional<int> method, int status) {
  if (method.value_or(kMethodGet) == kMethodHead) return false;
  return status >= 200 && status != 204 && status != 304;
}

// A response in a content encoding: the client asks for none, so the body is
// not the page.
bool IsEncoded(HINTERNET request) {
  const std::optional<std::wstring> value = QueryHeader(request, WINHTTP_QUERY_CONTENT_ENCODING);
  if (!value) return false;
  const std::string text(TrimSpaces(ToAnsi(*value)));
  return !text.empty() && !EqualsIgnoringCase(text, "identity");
}

// True when the response headers ask to close the connection after it.
bool ClosesAfter(std::string_view headers) {
  size_t start = 0;
  while (start < headers.size()) {
    size_t end = headers.find("\r\n", start);
    if (end == std::string_view::npos) end = headers.size();
    const HeaderField field = SplitHeaderLine(headers.substr(start, end - start));
    if (EqualsIgnoringCase(field.name, "Connection") && EqualsIgnoringCase(TrimSpaces(field.value), "close")) {
      return true;
    }
    start = end + 2;
  }
  return false;
}

// One exchange, shared by the helper thread that runs it and the caller that
// watches it. It holds its own copies of what goes out, since a caller that
// gives up returns before the exchange ends.
struct ExchangeJob {
  FetchArgs args;  // the caller's, with every pointer cleared
  RequestUrl url;
  std::string completedHeaders;
  std::string cookies;
  std::optional<int> timeoutMs;
  // Held while the job runs, also after its caller gave up: the sessions
  // and the connection handle the request is made on.
  std::shared_ptr<WebSessions> sessions;
  std::shared_ptr<WinHttpHandle> connection;

  std::atomic<bool> abandoned{false};           // the caller gave up
  std::atomic<unsigned long long> bodyBytes{0}; // body bytes read so far

  SlimLock mutex;  // guards everything below
  SlimCondition changed;
  Clock::time_point sentAt;  // when the latest request went out
  bool headersIn = false;    // the final response headers are complete
  Clock::time_point headersAt;
  bool done = false;
  Exchange result;

  void Sent() {
    std::lock_guard lock(mutex);
    sentAt = Clock::now();
  }
  void HeadersIn() {
    std::lock_guard lock(mutex);
    headersIn = true;
    headersAt = Clock::now();
  }
  void Finish(Exchange exchange) {
    std::lock_guard lock(mutex);
    result = std::move(exchange);
    done = true;
    changed.WakeAll();
  }
};

// How a body read ended.
enum class BodyEnd { Whole, Broken, TooLarge };

void CloseAfterThisAnswer(HINTERNET request) {
  DWORD close = WINHTTP_DISABLE_KEEP_ALIVE;
  WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &close, sizeof(close));
}

// Whether `part` stands anywhere in `text`, in any letter case. The text
// asked for is a body's end ("</html>"), so the search runs from the back:
// a whole page answers after a few bytes instead of a pass over all of it.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto same = [&](char a, char b) { return lower(a) == lower(b); };
  return std::search(text.rbegin(), text.rend(), part.rbegin(), part.rend(), same) != text.rend();
}

// What a body read learns on the way, for the connection's fate.
struct BodyRead {
  std::optional<unsigned long long> announced;  // the announced length; 0 when it has none
  size_t maxBytes = kDefaultMaxBodyBytes;
  std::optional<std::string> mustHold;  // FetchArgs::bodyEnd
  const std::function<bool(std::string_view)>* accept = nullptr;  // FetchArgs::acceptBody, when set
  bool surplus = false;  // bytes came after the announced end
  bool closed = false;   // the connection is closed after this answer
};

// Before the last byte of an announced body is read (which hands the
// connection back to the pool): a connection with bytes after the end,
// whose body cannot hold its end text even with that byte, or whose body
// the caller refuses (another request's answer), is closed instead.
void BeforeLastByte(HINTERNET request, BodyRead& read, const std::string& body) {
  bool whole = true;
  if (read.mustHold && !read.mustHold->empty()) {
    const std::string& end = *read.mustHold;
    const std::string_view head(end.data(), end.size() - 1);
    const std::string_view tail = body.size() >= head.size() ? std::string_view(body).substr(body.size() - head.size())
                                                             : std::string_view();
    whole = ContainsIgnoringCase(body, end) || (tail.size() == head.size() && ContainsIgnoringCase(tail, head));
  }
  if (whole && read.accept && !(*read.accept)(body)) whole = false;
  if ((read.surplus || !whole) && !read.closed) {
    CloseAfterThisAnswer(request);
    read.closed = true;
  }
}

// How many bytes to read next of `available`, for an announced body: never
// past its end, and the last byte on its own.
DWORD NextReadSize(HINTERNET request, BodyRead& read, const std::string& body, DWORD available) {
  if (!read.announced) return available;
  const unsigned long long left = *read.announced - body.size();
  if (available > left && !read.surplus) {
    read.surplus = true;  // a second answer, say: the connection is spoilt
    CloseAfterThisAnswer(request);
    read.closed = true;
  }
  if (available < left) return available;
  if (left > 1) return static_cast<DWORD>(left - 1);
  BeforeLastByte(request, read, body);
  return static_cast<DWORD>(left);
}

BodyEnd ReadBody(HINTERNET request, BodyRead& read, ExchangeJob& job, std::string& body) {
  if (read.announced && *read.announced > read.maxBytes) return BodyEnd::TooLarge;
  if (read.announced) body.reserve(static_cast<size_t>(std::min(*read.announced, kMaxReserve)));
  for (;;) {
    if (job.abandoned.load(std::memory_order_relaxed)) return BodyEnd::Broken;
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) return BodyEnd::Broken;
    if (available == 0) break;
    if (available > kMaxAvailable) return BodyEnd::Broken;
    const DWORD wanted = NextReadSize(request, read, body, available);
    if (wanted == 0) break;
    if (body.size() + wanted > read.maxBytes) return BodyEnd::TooLarge;
    const size_t used = body.size();
    body.resize(used + wanted);
    DWORD got = 0;
    if (!WinHttpReadData(request, body.data() + used, wanted, &got)) return BodyEnd::Broken;
    body.resize(used + got);
    job.bodyBytes.store(body.size(), std::memory_order_relaxed);
    if (got == 0) break;
  }
  // A connection that closed early ends the read quietly; a short body is
  // still a broken response.
  return !read.announced || body.size() == *read.announced ? BodyEnd::Whole : BodyEnd::Broken;
}

// Picks the strongest scheme the server or proxy offers and sets the
// credentials for it. False when nothing usable is offered.
bool SetCredentialsForChallenge(HINTERNET request, DWORD target, const std::wstring& user,
                                const std::wstring& password) {
  DWORD supported = 0, first = 0, offeredTarget = 0;
  if (!WinHttpQueryAuthSchemes(request, &supported, &first, &offeredTarget)) return false;
  static constexpr DWORD kPreference[] = {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM,
                                          WINHTTP_AUTH_SCHEME_DIGEST, WINHTTP_AUTH_SCHEME_BASIC};
  for (DWORD scheme : kPreference) {
    if (supported & scheme) {
      return WinHttpSetCredentials(request, target, scheme, user.c_str(), password.c_str(), nullptr) != FALSE;
    }
  }
  return false;
}

// Proxy credentials of a call: the WinHTTP target and the texts.
struct Credentials {
  DWORD target = WINHTTP_AUTH_TARGET_PROXY;
  int challengeStatus = HTTP_STATUS_PROXY_AUTH_REQ;
  std::wstring user;
  std::wstring password;
};

std::optional<Credentials> CredentialsOf(const FetchArgs& args) {
  if (args.proxy.value_or("").empty() || args.proxyUser.value_or("").empty()) return std::nullopt;
  Credentials c;
  switch (args.proxyCredentialFlags.value_or(1)) {
    case 1: break;
    case 0:
      c.target = WINHTTP_AUTH_TARGET_SERVER;
      c.challengeStatus = HTTP_STATUS_DENIED;
      break;
    default: return std::nullopt;  // not a known flag: nothing is set
  }
  c.user = ToWide(*args.proxyUser);
  c.password = ToWide(args.proxyPassword.value_or(""));
  return c;
}

// Sets the Cookie header (when there are cookies) and then every header of
// the header lines, each replacing a header of that name that is already
// set. All go to WinHTTP in one call, line by line only when it refuses
// the whole.
void SetRequestHeaders(HINTERNET request, std::string_view cookies, std::string_view headers) {
  std::string lines;
  auto add = [&](std::string_view name, std::string_view value) {
    if (name.empty()) return;
    lines.append(name).append(": ").append(value).append("\r\n");
  };
  if (!cookies.empty()) add("Cookie", cookies);
  size_t start = 0;
  while (start <= headers.size()) {
    size_t end = headers.find("\r\n", start);
    if (end == std::string_view::npos) end = headers.size();
    const std::string_view line = headers.substr(start, end - start);
    if (!line.empty()) {
      const HeaderField field = SplitHeaderLine(line);
      add(field.name, field.value);
    }
    start = end + 2;
  }
  if (lines.empty()) return;
  constexpr DWORD kFlags = WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE;
  const std::wstring wide = ToWide(lines);
  if (WinHttpAddRequestHeaders(request, wide.c_str(), static_cast<DWORD>(wide.size()), kFlags)) return;
  for (size_t from = 0; from < wide.size();) {
    const size_t end = wide.find(L"\r\n", from);
    WinHttpAddRequestHeaders(request, wide.data() + from, static_cast<DWORD>(end - from), kFlags);
    from = end + 2;
  }
}

// What WinHTTP tells a request's callback, within the synchronous calls on
// the calling thread: a connection opened for it (a request without one
// went out on a kept connection), and whether any bytes of a response came.
struct RequestNotices {
  int newConnections = 0;
  bool bytesCame = false;
};

void CALLBACK NoteRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD length) {
  if (!context) return;
  RequestNotices& notices = *reinterpret_cast<RequestNotices*>(context);
  if (status == WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER) ++notices.newConnections;
  if (status == WINHTTP_CALLBACK_STATUS_RESPONSE_RECEIVED && info && length >= sizeof(DWORD)) {
    // The bytes read for the response head; (DWORD)-1 for a failed read.
    const DWORD bytes = *static_cast<const DWORD*>(info);
    if (bytes != 0 && bytes != static_cast<DWORD>(-1)) notices.bytesCame = true;
  }
}

// A request handle for the job with its options and headers set; null when
// WinHTTP refuses one. `notices` learns what WinHTTP tells of it.
WinHttpHandle OpenJobRequest(ExchangeJob& job, RequestNotices& notices) {
  const FetchArgs& args = job.args;
  const std::wstring target = ToWide(job.url.target);
  // The target is already in its wire form: WinHTTP must neither escape nor
  // re-encode any of it.
  DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  if (job.url.secure) flags |= WINHTTP_FLAG_SECURE;
  WinHttpHandle request(WinHttpOpenRequest(job.connection->get(), VerbOf(args.method), target.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) return request;
  HINTERNET r = request.get();

  // The caller's cookie text is the one cookie mechanism; WinHTTP's own jar
  // would resend cookies the caller never passed.
  DWORD features = WINHTTP_DISABLE_COOKIES;
  if (args.noRedirect.value_or(false)) features |= WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(r, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof(features));

  if (job.timeoutMs) {
    // The wait for the response headers has its own option; it belongs to
    // the receive phase.
    DWORD ms = static_cast<DWORD>(*job.timeoutMs);
    WinHttpSetTimeouts(r, *job.timeoutMs, *job.timeoutMs, *job.timeoutMs, *job.timeoutMs);
    WinHttpSetOption(r, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof(ms));
  }
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&notices);
  WinHttpSetOption(r, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context));
  WinHttpSetStatusCallback(r, NoteRequestStatus,
                           WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER | WINHTTP_CALLBACK_FLAG_RECEIVE_RESPONSE, 0);

  SetRequestHeaders(r, job.cookies, job.completedHeaders);
  return request;
}

// Sends the request and waits for its final response headers, answering
// up to kMaxAuthRounds credential challenges. False when no response came;
// `error` is then WinHTTP's reason.
bool SendAndReceive(ExchangeJob& job, HINTERNET r, int& status, DWORD& error) {
  const FetchArgs& args = job.args;
  const std::optional<Credentials> credentials = CredentialsOf(args);
  // Bytes go as they are; a text ends at its first NUL.
  std::string_view body = args.postBytes ? std::string_view(*args.postBytes) : std::string_view();
  if (body.empty() && args.postText) body = UpToNul(*args.postText);
  void* data = body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data());
  const DWORD size = static_cast<DWORD>(body.size());
  for (int round = 0;; ++round) {
    job.Sent();
    if (!WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, size, size, 0) ||
        !WinHttpReceiveResponse(r, nullptr)) {
      error = GetLastError();
      return false;
    }
    status = StatusOf(r);
    if (!credentials || status != credentials->challengeStatus || round == kMaxAuthRounds) return true;
    if (!SetCredentialsForChallenge(r, credentials->target, credentials->user, credentials->password)) return true;
  }
}

// A kept connection that broke before any answer came: the server dropped
// it as the request left, or the bytes waiting on it were no HTTP response
// at all (what a broken-off chunked answer left). Not a time-out (WinHTTP's
// own, which under Wine reads as an invalid response, or ours), so the
// failure must come well within the time-out.
bool BrokeBeforeAnyAnswer(const ExchangeJob& job, const RequestNotices& notices, DWORD error) {
  if (notices.newConnections > 0) return false;
  if (notices.bytesCame && error != ERROR_WINHTTP_INVALID_SERVER_RESPONSE) return false;
  if (error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT || job.abandoned) return false;
  const auto limit = std::chrono::milliseconds(job.timeoutMs.value_or(kWinHttpReceiveTimeoutMs));
  // `sentAt` is written by this thread only (the watcher reads it).
  return Clock::now() - job.sentAt < limit / 2;
}

// Why a complete response is no usable answer; empty when it is one.
std::string FailureOf(int status, bool encoded, bool expectBody, const std::string& body,
                      const std::optional<std::string>& bodyEnd) {
  if (status < 200 || status > 299) return "status " + std::to_string(status);
  if (encoded) return "answer in a content encoding";
  if (expectBody && body.empty()) return "empty answer";
  if (bodyEnd && !ContainsIgnoringCase(body, *bodyEnd)) return "answer without its end";
  return {};
}

// One try at the exchange on the job's connection. Every WinHTTP failure
// ends it with `ok` false; nothing is reported or retried here.
Exchange RunAttempt(ExchangeJob& job) {
  const FetchArgs& args = job.args;
  Exchange result;
  RequestNotices notices;
  WinHttpHandle request = OpenJobRequest(job, notices);
  if (!request) return Exchange{.failure = "no request"};
  HINTERNET r = request.get();

  DWORD error = 0;
  if (!SendAndReceive(job, r, result.status, error) || job.abandoned) {
    // Only a GET or HEAD goes out twice; a POST may have had its effect.
    const bool repeatable = args.method.value_or(kMethodGet) != kMethodPost;
    return Exchange{.failure = error == ERROR_WINHTTP_TIMEOUT ? "no answer in time" : "no answer",
                    .resend = repeatable && BrokeBeforeAnyAnswer(job, notices, error)};
  }
  job.HeadersIn();

  const bool expectBody = HasBody(args.method, result.status);
  const bool encoded = IsEncoded(r);
  const bool success = result.status >= 200 && result.status <= 299;
  BodyRead read{.announced = expectBody ? ContentLengthOf(r) : std::optional<unsigned long long>(0),
                .maxBytes = args.maxBodyBytes.value_or(kDefaultMaxBodyBytes),
                .mustHold = args.bodyEnd,
                .accept = args.acceptBody ? &args.acceptBody : nullptr};
  if (!success || encoded || (expectBody && read.announced == 0ull)) {
    // No usable answer: the connection is closed after it rather than kept.
    CloseAfterThisAnswer(r);
    read.closed = true;
  }

  const std::optional<std::wstring> raw = QueryHeader(r, WINHTTP_QUERY_RAW_HEADERS_CRLF);
  if (raw) result.headers = HeaderLinesOf(*raw);
  switch (ReadBody(r, read, job, result.body)) {
    case BodyEnd::Whole: break;
    case BodyEnd::TooLarge: return Exchange{.failure = "answer too large"};
    case BodyEnd::Broken: return Exchange{.failure = job.abandoned ? "no answer in time" : "answer cut short"};
  }
  result.ok = true;
  result.failure = FailureOf(result.status, encoded, expectBody, result.body, args.bodyEnd);
  if (result.failure.empty() && args.acceptBody && !args.acceptBody(result.body)) {
    // An answer to some other request: the connection is out of step (and
    // was closed before its last byte, when its length was announced).
    result.failure = "answer to another request";
  }
  result.answered = result.failure.empty();
  // A chunked body ends where WinHTTP read its end, and the connection goes
  // back to the pool with it: it counts as kept only when the answer is.
  result.kept = result.answered && !read.closed && !ClosesAfter(result.headers);
  return result;
}

// The exchange, sent again while the kept connection it took broke before
// any answer. Each such try closes a dead connection of the pool, so the
// tries end at the first connection opened for it (whose failure stands),
// within the few the pool can hold.
void RunJob(ExchangeJob& job) {
  constexpr int kMaxTries = 2 + 8;  // a new connection after every kept one of the pool
  Exchange exchange = RunAttempt(job);
  for (int tries = 1; exchange.resend && !job.abandoned && tries < kMaxTries; ++tries) exchange = RunAttempt(job);
  exchange.resend = false;
  job.Finish(std::move(exchange));
}

// The helper threads that run exchanges: a job goes to a waiting thread, or
// to a new one when none waits; a thread without work for a while ends.
// Process-wide and never destroyed, like the shared client.
class ExchangeThreads {
 public:
  static ExchangeThreads& Shared() {
    static ExchangeThreads* const threads = new ExchangeThreads;
    return *threads;
  }

  // False when no thread could be had; the job is not queued then.
  bool Start(std::shared_ptr<ExchangeJob> job) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (static_cast<size_t>(idle_) >= queue_.size()) {
      wake_.WakeOne();
      return true;
    }
    try {
      std::jthread([this] { Serve(); }).detach();
    } catch (...) {
      queue_.pop_back();
      return false;
    }
    return true;
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (queue_.empty()) {
        ++idle_;
        const Clock::time_point end = Clock::now() + kIdleThreadLife;
        while (queue_.empty() && Clock::now() < end) wake_.Wait(mutex_, MillisecondsUntil(end));
        --idle_;
        if (queue_.empty()) return;
      }
      std::shared_ptr<ExchangeJob> job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      try {
        RunJob(*job);
      } catch (...) {
        job->Finish(Exchange{});
      }
      job.reset();
      lock.lock();
    }
  }

  SlimLock mutex_;  // guards everything below
  SlimCondition wake_;
  std::deque<std::shared_ptr<ExchangeJob>> queue_;
  int idle_ = 0;  // threads asleep until a job comes
};


// Runs the job on a helper thread and waits for it, giving up when the
// headers are not complete within the time-out of the request being sent,
// or when a time-out passes with less than 1 KB more of the body.
Exchange RunWatched(const std::shared_ptr<ExchangeJob>& job) {
  job->sentAt = Clock::now();
  if (!ExchangeThreads::Shared().Start(job)) {
    RunJob(*job);  // no thread to be had: run it here, unwatched
    return std::move(job->result);
  }
  const auto limit = std::chrono::milliseconds(job->timeoutMs.value_or(kWinHttpReceiveTimeoutMs));
  std::unique_lock lock(job->mutex);
  bool inBody = false;
  Clock::time_point windowStart;
  unsigned long long windowBytes = 0;
  for (;;) {
    if (job->done) return std::move(job->result);
    if (job->headersIn && !inBody) {
      inBody = true;
      windowStart = job->headersAt;  // the first window counts every body byte
      windowBytes = 0;
    }
    const Clock::time_point deadline = (inBody ? windowStart : job->sentAt) + limit;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      const unsigned long long bytes = job->bodyBytes;
      if (inBody && bytes - windowBytes >= kMinBodyBytesPerTimeout) {
        windowStart = now;
        windowBytes = bytes;
        continue;
      }
      job->abandoned = true;
      return Exchange{.failure = "no answer in time"};
    }
    job->changed.Wait(job->mutex, MillisecondsUntil(deadline));
  }
}

}  // namespace

// ---------------------------------------------------------------------------

std::optional<int> TimeoutMilliseconds(std::optional<int> seconds) {
  const int s = seconds.value_or(0);
  if (s == -1) return std::nullopt;
  if (s < 1) return kDefaultTimeoutMs;
  if (s > INT_MAX / 1000) return INT_MAX;
  return s * 1000;
}

std::optional<RequestUrl> ParseRequestUrl(std::string_view url) {
  url = UpToNul(url);
  RequestUrl out;
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  std::string scheme(url.substr(0, schemeEnd));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (scheme == "https") {
    out.secure = true;
  } else if (scheme != "http") {
    return std::nullopt;
  }

  std::string_view rest = url.substr(schemeEnd + 3);
  const size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
  if (authority.empty() || !HasNoSpaceOrControl(authority) || authority.find('@') != std::string_view::npos) {
    return std::nullopt;
  }

  std::string_view host = authority;
  std::string_view port;
  if (authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  out.host = std::string(host);
  if (port.empty()) {
    out.port = out.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  } else {
    if (!IsDigits(port) || port.size() > 5) return std::nullopt;
    out.port = std::atoi(std::string(port).c_str());
    if (out.port < 1 || out.port > 65535) return std::nullopt;
  }

  // The fragment names a place in the document; it never goes on the wire.
  rest = rest.substr(0, rest.find('#'));
  out.target = PercentEncodeUnprintable(rest);
  if (out.target.empty() || out.target.front() != '/') out.target = "/" + out.target;
  return out;
}

// ---------------------------------------------------------------------------

bool CloseWinHttpHandle::operator()(void* handle) const { return WinHttpCloseHandle(handle) != 0; }

namespace {

void* OpenSession(const std::string& proxy) {
  if (proxy.empty()) {
    return WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                       0);
  }
  const std::wstring name = ToWide(proxy);
  return WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(), WINHTTP_NO_PROXY_BYPASS, 0);
}

}  // namespace

// On its own, a session may keep several sockets to one server; with
// `oneSocket` it keeps one, so its owner knows the socket it talks on.
void* OpenSession(const std::string& proxy, bool oneSocket) {
  void* session = OpenSession(proxy);
  if (session && oneSocket) {
    DWORD one = 1;
    WinHttpSetOption(session, WINHTTP_OPTION_MAX_CONNS_PER_SERVER, &one, sizeof(one));
  }
  return session;
}

WebSessions::WebSessions(bool oneSocket) : oneSocket_(oneSocket), direct_(OpenSession({}, oneSocket)) {}

void* WebSessions::Proxied(const std::string& proxy) {
  std::lock_guard lock(mutex_);
  for (const auto& [name, session] : proxied_) {
    if (name == proxy) return session.get();
  }
  WinHttpHandle session(OpenSession(proxy, oneSocket_));
  if (!session) return nullptr;
  void* handle = session.get();
  proxied_.emplace_back(proxy, std::move(session));
  return handle;
}

std::shared_ptr<WinHttpHandle> WebSessions::Connection(void* session, const std::string& host, int port) {
  // A connection handle only names host and port; the sockets live in the
  // session's pool. Making and closing one per request costs two WinHTTP
  // calls and their allocations, so a handle serves every request to its
  // host.
  constexpr size_t kKeptConnections = 8;
  std::lock_guard lock(mutex_);
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->session == session && it->port == port && it->host == host) {
      std::shared_ptr<WinHttpHandle> handle = it->handle;
      if (it + 1 != connections_.end()) {  // the newest goes last
        KeptConnection used = std::move(*it);
        connections_.erase(it);
        connections_.push_back(std::move(used));
      }
      return handle;
    }
  }
  auto handle = std::make_shared<WinHttpHandle>(
      WinHttpConnect(session, ToWide(host).c_str(), static_cast<INTERNET_PORT>(port), 0));
  if (!*handle) return nullptr;
  if (connections_.size() >= kKeptConnections) connections_.erase(connections_.begin());
  connections_.push_back({.session = session, .host = host, .port = port, .handle = handle});
  return handle;
}

WebRequest::WebRequest() {
  // Without memory for its sessions it has none, and every call fails at
  // once (IsOpen false): a connection thread never ends on a throw here.
  try {
    sessions_ = std::make_shared<WebSessions>(true);
  } catch (...) {
  }
}
WebRequest::~WebRequest() = default;

WebClient::WebClient() : sessions_(std::make_shared<WebSessions>()) {}
WebClient::~WebClient() = default;

WebClient& WebClient::Shared() {
  // Lives until the process ends, so a request still running on another
  // thread during shut-down never meets a closed session.
  static WebClient* const client = new WebClient;
  return *client;
}

namespace {

// The job of one call, with its own copies of what goes out; every
// pointer of the caller's arguments is cleared.
std::shared_ptr<ExchangeJob> JobOf(const FetchArgs& args, const RequestUrl& url, std::string completedHeaders,
                                   std::string cookies, std::optional<int> timeoutMs) {
  auto job = std::make_shared<ExchangeJob>();
  job->args = args;
  job->args.cookies = job->args.responseCookies = job->args.headers = job->args.responseHeaders = nullptr;
  job->args.status = nullptr;
  job->args.answered = nullptr;
  job->args.failure = nullptr;
  job->args.reusedRequest = nullptr;
  job->url = url;
  job->completedHeaders = std::move(completedHeaders);
  job->cookies = std::move(cookies);
  job->timeoutMs = timeoutMs;
  return job;
}

}  // namespace

std::shared_ptr<WinHttpHandle> WebClient::ConnectionFor(WebRequest* kept, void* session, const std::string& proxy,
                                                        const RequestUrl& url) {
  if (!kept) return sessions_->Connection(session, url.host, url.port);
  // A connection handle only names host and port; the sockets live in
  // WinHTTP's pool.
  const std::string key = proxy + "\n" + url.host + ":" + std::to_string(url.port);
  if (!kept->connection_ || kept->connectionKey_ != key) {
    auto fresh = std::make_shared<WinHttpHandle>(
        WinHttpConnect(session, ToWide(url.host).c_str(), static_cast<INTERNET_PORT>(url.port), 0));
    if (!*fresh) return nullptr;
    kept->connection_ = std::move(fresh);
    kept->connectionKey_ = key;
  }
  return kept->connection_;
}

std::string WebClient::Fetch(const FetchArgs& args) {
  try {
    WebRequest* kept = args.reusedRequest;
    const std::shared_ptr<WebSessions> sessions = kept ? kept->sessions_ : sessions_;
    if (!sessions || !sessions->IsOpen()) return {};  // no request object: no out argument is touched

    std::optional<int> timeoutMs = TimeoutMilliseconds(args.timeout);
    if (kept) {
      if (timeoutMs) {
        kept->timeoutMs_ = timeoutMs;
      } else {
        timeoutMs = kept->timeoutMs_;
      }
    }

    const std::string completedHeaders = CompleteHeaders(args.headers ? *args.headers : std::string(), args.url);
    const std::string sentCookies = args.cookies ? *args.cookies : std::string();

    Exchange exchange{.failure = "no connection"};
    const std::optional<RequestUrl> url = ParseRequestUrl(args.url);
    if (!url) exchange.failure = "bad URL";
    const std::string proxy = args.proxy.value_or("");
    HINTERNET session = proxy.empty() ? sessions->Direct() : sessions->Proxied(proxy);
    if (url && session) {
      std::shared_ptr<ExchangeJob> job = JobOf(args, *url, completedHeaders, sentCookies, timeoutMs);
      job->sessions = sessions;
      job->connection = ConnectionFor(kept, session, proxy, *url);
      if (job->connection) exchange = RunWatched(job);
    }
    if (!exchange.ok) exchange = Exchange{.failure = std::move(exchange.failure)};
    if (kept && !exchange.kept) {
      // After any anomaly the request object starts afresh: new sessions,
      // no socket of the old ones.
      kept->connection_.reset();
      kept->connectionKey_.clear();
      kept->sessions_ = std::make_shared<WebSessions>(true);
    }
    Report(args, exchange, completedHeaders, sentCookies);
    return std::move(exchange.body);
  } catch (...) {
    return {};
  }
}

void WebClient::Report(const FetchArgs& args, const Exchange& exchange, const std::string& completedHeaders,
                       const std::string& sentCookies) {
  const std::string responseHeaders = NormaliseSetCookie(exchange.headers);
  const std::string responseCookies = RemoveSpaces(ExtractResponseCookies(responseHeaders));
  if (args.headers) *args.headers = completedHeaders;
  if (args.responseHeaders) *args.responseHeaders = responseHeaders;
  if (args.status) *args.status = exchange.status;
  if (args.cookies) *args.cookies = MergeCookies(sentCookies, responseCookies);
  if (args.responseCookies) *args.responseCookies = responseCookies;
  if (args.answered) *args.answered = exchange.answered;
  if (args.failure) *args.failure = exchange.answered ? std::string() : exchange.failure;
}

std::string Fetch(const FetchArgs& args) { return WebClient::Shared().Fetch(args); }

}  // namespace vb
