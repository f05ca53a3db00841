#include "web/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "base/text.h"

namespace vb {
namespace {

constexpr int kDefaultTimeoutMs = 15000;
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
  int status = 0;
  std::string headers;  // header lines, each ending in CR LF; no status line
  std::string body;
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
  DWORD bytes = 0;
  WinHttpQueryHeaders(request, level, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, WINHTTP_NO_HEADER_INDEX);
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

bool ReadBody(HINTERNET request, bool expectBody, std::string& body) {
  const std::optional<unsigned long long> announced =
      expectBody ? ContentLengthOf(request) : std::optional<unsigned long long>(0);
  if (announced) body.reserve(static_cast<size_t>(std::min(*announced, kMaxReserve)));
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) return false;
    if (available == 0) break;
    if (available > kMaxAvailable) return false;
    const size_t used = body.size();
    body.resize(used + available);
    DWORD read = 0;
    if (!WinHttpReadData(request, body.data() + used, available, &read)) return false;
    body.resize(used + read);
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

// Sets one header, replacing a header of that name that is already set.
void SetRequestHeader(HINTERNET request, std::string_view name, std::string_view value) {
  if (name.empty()) return;
  std::string line(name);
  line += ": ";
  line += value;
  const std::wstring wide = ToWide(line);
  WinHttpAddRequestHeaders(request, wide.c_str(), static_cast<DWORD>(wide.size()),
                           WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
}

void SetHeaderLines(HINTERNET request, std::string_view headers) {
  size_t start = 0;
  while (start <= headers.size()) {
    size_t end = headers.find("\r\n", start);
    if (end == std::string_view::npos) end = headers.size();
    const std::string_view line = headers.substr(start, end - start);
    if (!line.empty()) {
      const HeaderField field = SplitHeaderLine(line);
      SetRequestHeader(request, field.name, field.value);
    }
    start = end + 2;
  }
}

// The exchange itself, on an open connection. Every WinHTTP failure ends it
// with `ok` false; nothing is reported or retried.
Exchange RunExchange(HINTERNET connection, const RequestUrl& url, const FetchArgs& args,
                     std::optional<int> timeoutMs, std::string_view completedHeaders, std::string_view cookies) {
  Exchange result;
  const std::wstring target = ToWide(url.target);
  // The target is already in its wire form: WinHTTP must neither escape nor
  // re-encode any of it.
  DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  if (url.secure) flags |= WINHTTP_FLAG_SECURE;
  WinHttpHandle request(WinHttpOpenRequest(connection, VerbOf(args.method), target.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) return result;
  HINTERNET r = request.Get();

  // The caller's cookie text is the one cookie mechanism; WinHTTP's own jar
  // would resend cookies the caller never passed.
  DWORD features = WINHTTP_DISABLE_COOKIES;
  if (args.noRedirect.value_or(false)) features |= WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(r, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof(features));

  if (timeoutMs) {
    // The wait for the response headers has its own option; it belongs to
    // the receive phase.
    DWORD ms = static_cast<DWORD>(*timeoutMs);
    WinHttpSetTimeouts(r, *timeoutMs, *timeoutMs, *timeoutMs, *timeoutMs);
    WinHttpSetOption(r, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof(ms));
  }

  const std::optional<Credentials> credentials = CredentialsOf(args);

  if (!cookies.empty()) SetRequestHeader(r, "Cookie", cookies);
  SetHeaderLines(r, completedHeaders);

  // Bytes go as they are; a text ends at its first NUL.
  std::string_view body = args.postBytes ? std::string_view(*args.postBytes) : std::string_view();
  if (body.empty() && args.postText) body = UpToNul(*args.postText);
  void* data = body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data());
  const DWORD size = static_cast<DWORD>(body.size());

  for (int round = 0;; ++round) {
    if (!WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, size, size, 0)) return result;
    if (!WinHttpReceiveResponse(r, nullptr)) return result;
    result.status = StatusOf(r);
    if (!credentials || result.status != credentials->challengeStatus || round == kMaxAuthRounds) break;
    if (!SetCredentialsForChallenge(r, credentials->target, credentials->user, credentials->password)) break;
  }

  const std::optional<std::wstring> raw = QueryHeader(r, WINHTTP_QUERY_RAW_HEADERS_CRLF);
  if (raw) result.headers = HeaderLinesOf(*raw);
  if (!ReadBody(r, HasBody(args.method, result.status), result.body)) return Exchange{};
  result.ok = true;
  return result;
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

WinHttpHandle& WinHttpHandle::operator=(WinHttpHandle&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

void* WinHttpHandle::Release() {
  void* h = handle_;
  handle_ = nullptr;
  return h;
}

void WinHttpHandle::Reset(void* handle) {
  if (handle_) WinHttpCloseHandle(handle_);
  handle_ = handle;
}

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
    if (name == proxy) return session.Get();
  }
  WinHttpHandle session(OpenSession(proxy));
  if (!session) return nullptr;
  void* handle = session.Get();
  proxied_.emplace_back(proxy, std::move(session));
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
      // A connection handle only names host and port; the sockets live in the
      // session's pool and are reused across handles.
      const std::string key = proxy + "\n" + url->host + ":" + std::to_string(url->port);
      WinHttpHandle ownConnection;
      HINTERNET connection = nullptr;
      if (kept && kept->connection_ && kept->connectionKey_ == key) {
        connection = kept->connection_.Get();
      } else {
        WinHttpHandle fresh(
            WinHttpConnect(session, ToWide(url->host).c_str(), static_cast<INTERNET_PORT>(url->port), 0));
        if (kept && fresh) {
          kept->connection_ = std::move(fresh);
          kept->connectionKey_ = key;
          connection = kept->connection_.Get();
        } else {
          ownConnection = std::move(fresh);
          connection = ownConnection.Get();
        }
      }
      if (connection) exchange = RunExchange(connection, *url, args, timeoutMs, completedHeaders, sentCookies);
    }
    if (!exchange.ok) exchange = Exchange{};

    const std::string responseHeaders = NormaliseSetCookie(exchange.headers);
    const std::string responseCookies = RemoveSpaces(ExtractResponseCookies(responseHeaders));
    if (args.headers) *args.headers = completedHeaders;
    if (args.responseHeaders) *args.responseHeaders = responseHeaders;
    if (args.status) *args.status = exchange.status;
    if (args.cookies) *args.cookies = MergeCookies(sentCookies, responseCookies);
    if (args.responseCookies) *args.responseCookies = responseCookies;
    return std::move(exchange.body);
  } catch (...) {
    return {};
  }
}

std::string Fetch(const FetchArgs& args) { return WebClient::Shared().Fetch(args); }

}  // namespace vb
