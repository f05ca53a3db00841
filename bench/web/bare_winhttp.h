// The bare WinHTTP loop the HTTP benchmarks hold our client against.
//
// It does what our client must do for a job's GET and nothing more: one
// session in the same proxy mode as ours (the machine's WinHTTP proxy
// configuration) and one connection kept for the whole run; per request
// the target sent unescaped, WinHTTP's cookie jar off, the four time-outs
// and the response-header wait set, the same header lines added in one
// call, the response received, the status and Content-Length read, the
// body read with the same QueryDataAvailable / ReadData loop into a buffer
// reserved to the announced length, and the request closed. What it leaves
// out is what makes ours a client: the time-out watch on the trickle of
// headers and body, the check of the connection's previous exchange, the
// response header text and the cookies.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstdlib>
#include <string>

#include "base/text.h"
#include "web/header_text.h"
#include "web/http_client.h"

namespace vb::bench {

class BareWinHttp {
 public:
  // A loop on the host and port of `url`.
  explicit BareWinHttp(const RequestUrl& url)
      : session_(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0)),
        connection_(session_ ? WinHttpConnect(session_.get(), ToWide(url.host).c_str(),
                                              static_cast<INTERNET_PORT>(url.port), 0)
                             : nullptr) {}

  // One request as it goes out: the target in its wire form and the header
  // lines as WinHTTP takes them (the five defaults, Referer the URL).
  struct Request {
    std::wstring target;
    std::wstring headers;
  };
  static Request RequestOf(const std::string& url) {
    const std::optional<RequestUrl> parsed = ParseRequestUrl(url);
    std::string lines;
    const std::string completed = CompleteHeaders("", url);
    for (size_t start = 0; start < completed.size();) {
      size_t end = completed.find("\r\n", start);
      if (end == std::string::npos) end = completed.size();
      const HeaderField field = SplitHeaderLine(std::string_view(completed).substr(start, end - start));
      lines.append(field.name).append(": ").append(field.value).append("\r\n");
      start = end + 2;
    }
    return {.target = ToWide(parsed ? parsed->target : "/"), .headers = ToWide(lines)};
  }

  // The body length of a 200 answer, or 0 on any failure.
  size_t Get(const Request& request, std::string& body, DWORD timeoutMs = 15000) {
    WinHttpHandle r(WinHttpOpenRequest(connection_.get(), L"GET", request.target.c_str(), nullptr,
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
    if (!r) return 0;
    DWORD features = WINHTTP_DISABLE_COOKIES;
    WinHttpSetOption(r.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof(features));
    const int ms = static_cast<int>(timeoutMs);
    WinHttpSetTimeouts(r.get(), ms, ms, ms, ms);
    WinHttpSetOption(r.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &timeoutMs, sizeof(timeoutMs));
    constexpr DWORD kFlags = WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE;
    WinHttpAddRequestHeaders(r.get(), request.headers.c_str(), static_cast<DWORD>(request.headers.size()), kFlags);
    if (!WinHttpSendRequest(r.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(r.get(), nullptr)) {
      return 0;
    }
    DWORD status = 0, size = sizeof(status);
    WinHttpQueryHeaders(r.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                        &status, &size, WINHTTP_NO_HEADER_INDEX);
    wchar_t length[32];
    DWORD lengthBytes = sizeof(length);
    body.clear();
    if (WinHttpQueryHeaders(r.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length,
                            &lengthBytes, WINHTTP_NO_HEADER_INDEX)) {
      body.reserve(static_cast<size_t>(std::wcstoull(length, nullptr, 10)));
    }
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(r.get(), &available) || available == 0) break;
      const size_t used = body.size();
      body.resize(used + available);
      DWORD read = 0;
      if (!WinHttpReadData(r.get(), body.data() + used, available, &read)) return 0;
      body.resize(used + read);
      if (read == 0) break;
    }
    return status == 200 ? body.size() : 0;
  }

 private:
  WinHttpHandle session_;     // owned
  WinHttpHandle connection_;  // owned; closed before the session
};

}  // namespace vb::bench
