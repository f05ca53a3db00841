#include "web/http_client.h"

// Winsock first: WinHTTP declares its connection addresses only after it.
#include <winsock2.h>
#include <ws2tcpip.h>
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

namespace vb {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultTimeoutMs = 15000;
// WinHTTP's own receive time-out: the watch of an exchange whose time-outs
// are left as they are (-1) on a request object that never had one set.
constexpr int kWinHttpReceiveTimeoutMs = 30000;
// A body must bring at least this many bytes within every time-out.
constexpr unsigned long long kMinBodyBytesPerTimeout = 1024;
// Connections whose latest exchange is remembered, newest last.
constexpr size_t kRememberedConnections = 16;
// A helper thread without work ends after this long.
constexpr auto kIdleThreadLife = std::chrono::seconds(30);
// Hand-overs between the caller and a helper thread. Waking a sleeping
// thread costs 0.1 to 0.4 ms under Wine, as much as the rest of our work on
// a kept-alive page from a near server; so a thread that expects the other
// side soon watches for it a short while before it sleeps. A helper that
// has finished an exchange watches this long for the next one (a job asks
// for its next page well within it):
constexpr auto kHelperWatch = std::chrono::milliseconds(2);
// and a caller watches for the end of its exchange up to twice as long as
// the one before took, when that took at most this long (from a far server
// the wake-up is lost in the answer's time, and watching would only burn
// the processor):
constexpr auto kCallerWatchUpTo = std::chrono::milliseconds(10);
// Authentication may take a few legs (a challenge, then NTLM's handshake).
constexpr int kMaxAuthRounds = 3;
// WinHTTP reports at most what its receive buffer holds as available; a
// larger figure is a dead connection reported as data.
constexpr DWORD kMaxAvailable = 256u * 1024 * 1024;
// A response's Content-Length only sizes a first reservation; a lying header
// must not make us allocate gigabytes up front.
constexpr unsigned long long kMaxReserve = 64ull * 1024 * 1024;

// What one exchange produced. `ok` is false when no complete response came.
struct Exchange {
  bool ok = false;
  bool answered = false;  // see FetchArgs::answered
  int status = 0;
  std::string headers;  // header lines, each ending in CR LF; no status line
  std::string body;
  std::string connection;  // ConnectionKey of the connection it ran on; empty when unknown or not asked
  bool resend = false;     // it was spoilt by an earlier exchange on its connection: send it again
};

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

// Both ends of the TCP connection a request runs on, as bytes; empty when
// WinHTTP does not tell.
std::string ConnectionKey(HINTERNET request) {
  WINHTTP_CONNECTION_INFO info{};
  info.cbSize = sizeof(info);
  DWORD size = sizeof(info);
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_CONNECTION_INFO, &info, &size)) return {};
  std::string key;
  for (const SOCKADDR_STORAGE* end : {&info.LocalAddress, &info.RemoteAddress}) {
    if (end->ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(end);
      key.append(reinterpret_cast<const char*>(&in->sin_port), sizeof(in->sin_port));
      key.append(reinterpret_cast<const char*>(&in->sin_addr), sizeof(in->sin_addr));
    } else if (end->ss_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(end);
      key.append(reinterpret_cast<const char*>(&in6->sin6_port), sizeof(in6->sin6_port));
      key.append(reinterpret_cast<const char*>(&in6->sin6_addr), sizeof(in6->sin6_addr));
    } else {
      return {};
    }
  }
  return key;
}

// Connections that an exchange left out of step while WinHTTP kept them
// (by ConnectionKey), each forgotten after kRememberedConnections more
// exchanges. Process-wide, as WinHTTP may share its pool of kept-alive
// connections between sessions. While it holds none, no exchange needs to
// know its connection's key.
class SpoiltConnections {
 public:
  static SpoiltConnections& Shared() {
    static SpoiltConnections* const spoilt = new SpoiltConnections;
    return *spoilt;
  }

  // An exchange starts: true when some connection is remembered (it must
  // then tell its key to Take). Ages the remembered ones.
  bool Starting() {
    if (count_.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard lock(mutex_);
    ++exchanges_;
    while (!entries_.empty() && exchanges_ - entries_.front().second > kRememberedConnections) entries_.pop_front();
    count_.store(entries_.size(), std::memory_order_release);
    return !entries_.empty();
  }

  // True when `key` was left out of step; the entry is forgotten.
  bool Take(const std::string& key) {
    if (key.empty()) return false;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        entries_.erase(it);
        count_.store(entries_.size(), std::memory_order_release);
        return true;
      }
    }
    return false;
  }

  // An exchange on `key` ended with no usable answer, its connection kept.
  void Record(std::string key) {
    if (key.empty()) return;
    std::lock_guard lock(mutex_);
    entries_.emplace_back(std::move(key), exchanges_);
    if (entries_.size() > kRememberedConnections) entries_.pop_front();
    count_.store(entries_.size(), std::memory_order_release);
  }

 private:
  std::atomic<size_t> count_{0};  // entries_.size(), read without the lock
  SlimLock mutex_;                // guards everything below
  size_t exchanges_ = 0;          // exchanges started while some entry was held
  std::deque<std::pair<std::string, size_t>> entries_;  // key, exchanges_ when recorded
};

// Kept-alive connections waiting in WinHTTP's pool after a usable answer,
// counted by proxy, host and port: a request that starts while one waits
// goes out on a reused connection. A failed exchange clears the count (the
// server may have dropped the others too). Process-wide, like the pool.
class CleanConnections {
 public:
  static CleanConnections& Shared() {
    static CleanConnections* const clean = new CleanConnections;
    return *clean;
  }

  // A request to `target` starts: true when it takes a waiting connection.
  bool Take(const std::string& target) {
    std::lock_guard lock(mutex_);
    for (auto& [name, waiting] : counts_) {
      if (name != target) continue;
      if (waiting == 0) return false;
      --waiting;
      return true;
    }
    return false;
  }
  // An exchange to `target` ended with a usable answer, its connection kept.
  void Put(const std::string& target) {
    std::lock_guard lock(mutex_);
    for (auto& [name, waiting] : counts_) {
      if (name == target) {
        ++waiting;
        return;
      }
    }
    if (counts_.size() >= kRememberedConnections) counts_.erase(counts_.begin());
    counts_.emplace_back(target, 1);
  }
  void Clear(const std::string& target) {
    std::lock_guard lock(mutex_);
    for (auto& [name, waiting] : counts_) {
      if (name == target) waiting = 0;
    }
  }

 private:
  SlimLock mutex_;  // guards counts_
  std::vector<std::pair<std::string, size_t>> counts_;  // target, connections waiting
};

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
  std::string target;  // proxy, host and port: what WinHTTP pools connections by
  std::string completedHeaders;
  std::string cookies;
  std::optional<int> timeoutMs;
  HINTERNET connection = nullptr;  // not owned (a WebRequest's), unless it is sharedConnection
  std::shared_ptr<WinHttpHandle> sharedConnection;  // a kept connection of the sessions, while the job runs

  std::atomic<bool> abandoned{false};           // the caller gave up
  std::atomic<unsigned long long> bodyBytes{0}; // body bytes read so far

  std::atomic<bool> finished{false};  // `done`, for a caller that watches without the lock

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
    finished.store(true, std::memory_order_release);
    changed.WakeAll();
  }
};

// `announced`: the body length the response announced (0 when it has no
// body), nothing when it announced none.
bool ReadBody(HINTERNET request, std::optional<unsigned long long> announced, ExchangeJob& job, std::string& body) {
  if (announced) body.reserve(static_cast<size_t>(std::min(*announced, kMaxReserve)));
  for (;;) {
    if (job.abandoned.load(std::memory_order_relaxed)) return false;
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) return false;
    if (available == 0) break;
    if (available > kMaxAvailable) return false;
    const size_t used = body.size();
    body.resize(used + available);
    DWORD read = 0;
    if (!WinHttpReadData(request, body.data() + used, available, &read)) return false;
    body.resize(used + read);
    job.bodyBytes.store(body.size(), std::memory_order_relaxed);
    if (read == 0) break;
  }
  // A connection that closed early ends the read quietly; a short body is
  // still a broken response.
  return !announced || body.size() == *announced;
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

// One try at the exchange on the job's connection. Every WinHTTP failure
// ends it with `ok` false; nothing is reported or retried here.
Exchange RunAttempt(ExchangeJob& job) {
  const FetchArgs& args = job.args;
  Exchange result;
  const std::wstring target = ToWide(job.url.target);
  // The target is already in its wire form: WinHTTP must neither escape nor
  // re-encode any of it.
  DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  if (job.url.secure) flags |= WINHTTP_FLAG_SECURE;
  WinHttpHandle request(WinHttpOpenRequest(job.connection, VerbOf(args.method), target.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) return result;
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

  const std::optional<Credentials> credentials = CredentialsOf(args);

  SetRequestHeaders(r, job.cookies, job.completedHeaders);

  // Bytes go as they are; a text ends at its first NUL.
  std::string_view body = args.postBytes ? std::string_view(*args.postBytes) : std::string_view();
  if (body.empty() && args.postText) body = UpToNul(*args.postText);
  void* data = body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data());
  const DWORD size = static_cast<DWORD>(body.size());

  // Whether the request goes out on a connection kept from an earlier
  // exchange, by the count of kept ones.
  const bool reused = CleanConnections::Shared().Take(job.target);
  bool received = false;
  for (int round = 0;; ++round) {
    job.Sent();
    received = WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, size, size, 0) &&
               WinHttpReceiveResponse(r, nullptr);
    if (!received) break;
    result.status = StatusOf(r);
    if (!credentials || result.status != credentials->challengeStatus || round == kMaxAuthRounds) break;
    if (!SetCredentialsForChallenge(r, credentials->target, credentials->user, credentials->password)) break;
  }
  // A connection that WinHTTP kept after an exchange that left it out of
  // step may still hold that exchange's bytes, which would be read as this
  // answer: drop the request unread (which closes the connection) and send
  // it again. So too when a reused connection breaks before any answer.
  // Only a GET or HEAD goes out twice; a POST may have had its effect.
  // The key of the connection is asked for (a round trip to the system
  // under Wine) only while such a connection is remembered, or when this
  // answer could leave its own connection out of step.
  const bool repeatable = args.method.value_or(kMethodGet) != kMethodPost;
  if (SpoiltConnections::Shared().Starting()) {
    result.connection = ConnectionKey(r);
    if (SpoiltConnections::Shared().Take(result.connection)) return Exchange{.resend = repeatable};
  }
  if (!received || job.abandoned) {
    CleanConnections::Shared().Clear(job.target);
    return Exchange{.resend = repeatable && !received && reused};
  }
  job.HeadersIn();

  const bool expectBody = HasBody(args.method, result.status);
  const bool encoded = IsEncoded(r);
  const bool success = result.status >= 200 && result.status <= 299;
  const std::optional<unsigned long long> announced =
      expectBody ? ContentLengthOf(r) : std::optional<unsigned long long>(0);
  const bool kept = success && !encoded && !(expectBody && announced == 0ull);
  if (!kept) {
    // No usable answer: the connection is closed after it rather than kept.
    DWORD close = WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(r, WINHTTP_OPTION_DISABLE_FEATURE, &close, sizeof(close));
  } else if (!announced && result.connection.empty()) {
    // A body of no announced length (chunked) may end early and stay kept.
    result.connection = ConnectionKey(r);
  }

  const std::optional<std::wstring> raw = QueryHeader(r, WINHTTP_QUERY_RAW_HEADERS_CRLF);
  if (raw) result.headers = HeaderLinesOf(*raw);
  if (!ReadBody(r, announced, job, result.body)) {
    CleanConnections::Shared().Clear(job.target);
    return Exchange{};
  }
  result.ok = true;
  result.answered = success && !encoded && (!expectBody || !result.body.empty());
  if (result.answered && args.acceptBody && !args.acceptBody(result.body)) {
    // An answer to some other request: the connection is out of step.
    result.answered = false;
    if (kept && result.connection.empty()) result.connection = ConnectionKey(r);
  }
  if (!result.answered) {
    if (kept) SpoiltConnections::Shared().Record(result.connection);
  } else if (!ClosesAfter(result.headers)) {
    CleanConnections::Shared().Put(job.target);
  }
  return result;
}

// The exchange, sent once more on a fresh connection when an earlier
// exchange spoilt the one it got.
void RunJob(ExchangeJob& job) {
  Exchange exchange = RunAttempt(job);
  if (exchange.resend && !job.abandoned) exchange = RunAttempt(job);
  if (exchange.resend) exchange = Exchange{};
  job.Finish(std::move(exchange));
}

// Watching is for machines where the watcher does not take the processor
// from the thread it waits for.
const bool kWatching = std::thread::hardware_concurrency() > 1;

// How long the latest exchange took, microseconds: how long the next
// caller may watch for the end of its own.
std::atomic<long long> latestExchangeMicroseconds{LLONG_MAX};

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
    queued_.store(queue_.size(), std::memory_order_release);
    // A watching thread sees the job by itself; a sleeping one is woken.
    if (static_cast<size_t>(idle_ + watching_) >= queue_.size()) {
      if (idle_ > 0) wake_.WakeOne();
      return true;
    }
    try {
      std::thread([this] { Serve(); }).detach();
    } catch (...) {
      queue_.pop_back();
      queued_.store(queue_.size(), std::memory_order_release);
      return false;
    }
    return true;
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    bool served = false;  // this thread has just finished an exchange
    for (;;) {
      if (queue_.empty() && served && kWatching) {
        ++watching_;
        lock.unlock();
        const Clock::time_point end = Clock::now() + kHelperWatch;
        while (queued_.load(std::memory_order_acquire) == 0 && Clock::now() < end) YieldProcessor();
        lock.lock();
        --watching_;
      }
      if (queue_.empty()) {
        ++idle_;
        const Clock::time_point end = Clock::now() + kIdleThreadLife;
        while (queue_.empty() && Clock::now() < end) wake_.Wait(mutex_, MillisecondsUntil(end));
        --idle_;
        if (queue_.empty()) return;
      }
      std::shared_ptr<ExchangeJob> job = std::move(queue_.front());
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_release);
      lock.unlock();
      try {
        RunJob(*job);
      } catch (...) {
        job->Finish(Exchange{});
      }
      job.reset();
      served = true;
      lock.lock();
    }
  }

  std::atomic<size_t> queued_{0};  // queue_.size(), for watching threads
  SlimLock mutex_;  // guards everything below
  SlimCondition wake_;
  std::deque<std::shared_ptr<ExchangeJob>> queue_;
  int idle_ = 0;      // threads asleep until a job comes
  int watching_ = 0;  // threads watching for a job before they sleep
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
  const Clock::time_point started = job->sentAt;
  auto took = [&] {
    latestExchangeMicroseconds.store(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count(),
        std::memory_order_relaxed);
  };
  const auto latest = std::chrono::microseconds(latestExchangeMicroseconds.load(std::memory_order_relaxed));
  if (kWatching && latest <= kCallerWatchUpTo) {
    const Clock::time_point end = started + 2 * latest;
    while (!job->finished.load(std::memory_order_acquire) && Clock::now() < end) YieldProcessor();
  }
  std::unique_lock lock(job->mutex);
  bool inBody = false;
  Clock::time_point windowStart;
  unsigned long long windowBytes = 0;
  for (;;) {
    if (job->done) {
      took();
      return std::move(job->result);
    }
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
      return Exchange{};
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

WebSessions::WebSessions() : direct_(OpenSession({})) {}

void* WebSessions::Proxied(const std::string& proxy) {
  std::lock_guard lock(mutex_);
  for (const auto& [name, session] : proxied_) {
    if (name == proxy) return session.get();
  }
  WinHttpHandle session(OpenSession(proxy));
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

WebRequest::WebRequest() = default;
WebRequest::~WebRequest() = default;

WebClient::WebClient() = default;
WebClient::~WebClient() = default;

WebClient& WebClient::Shared() {
  // Lives until the process ends, so a request still running on another
  // thread during shut-down never meets a closed session.
  static WebClient* const client = new WebClient;
  return *client;
}

std::string WebClient::Fetch(const FetchArgs& args) {
  try {
    WebRequest* kept = args.reusedRequest;
    WebSessions& sessions = kept ? kept->sessions_ : sessions_;
    if (!sessions.IsOpen()) return {};  // no request object: no out argument is touched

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

    Exchange exchange;
    const std::optional<RequestUrl> url = ParseRequestUrl(args.url);
    const std::string proxy = args.proxy.value_or("");
    HINTERNET session = proxy.empty() ? sessions.Direct() : sessions.Proxied(proxy);
    if (url && session) {
      auto job = std::make_shared<ExchangeJob>();
      job->args = args;
      job->args.cookies = job->args.responseCookies = job->args.headers = job->args.responseHeaders = nullptr;
      job->args.status = nullptr;
      job->args.answered = nullptr;
      job->args.reusedRequest = nullptr;
      job->url = *url;
      job->completedHeaders = completedHeaders;
      job->cookies = sentCookies;
      job->timeoutMs = timeoutMs;
      // A connection handle only names host and port; the sockets live in
      // WinHTTP's pool and are reused across handles.
      const std::string key = proxy + "\n" + url->host + ":" + std::to_string(url->port);
      job->target = key;
      if (kept && kept->connection_ && kept->connectionKey_ == key) {
        job->connection = kept->connection_.get();
      } else if (kept) {
        WinHttpHandle fresh(
            WinHttpConnect(session, ToWide(url->host).c_str(), static_cast<INTERNET_PORT>(url->port), 0));
        if (fresh) {
          kept->connection_ = std::move(fresh);
          kept->connectionKey_ = key;
          job->connection = kept->connection_.get();
        }
      } else {
        job->sharedConnection = sessions.Connection(session, url->host, url->port);
        if (job->sharedConnection) job->connection = job->sharedConnection->get();
      }
      if (job->connection) exchange = RunWatched(job);
    }
    if (!exchange.ok) exchange = Exchange{};

    const std::string responseHeaders = NormaliseSetCookie(exchange.headers);
    const std::string responseCookies = RemoveSpaces(ExtractResponseCookies(responseHeaders));
    if (args.headers) *args.headers = completedHeaders;
    if (args.responseHeaders) *args.responseHeaders = responseHeaders;
    if (args.status) *args.status = exchange.status;
    if (args.cookies) *args.cookies = MergeCookies(sentCookies, responseCookies);
    if (args.responseCookies) *args.responseCookies = responseCookies;
    if (args.answered) *args.answered = exchange.answered;
    return std::move(exchange.body);
  } catch (...) {
    return {};
  }
}

std::string Fetch(const FetchArgs& args) { return WebClient::Shared().Fetch(args); }

}  // namespace vb
