// The small piece of HTTP/1.1 the sample service speaks: reading a request
// head, percent-decoding, and the checks every request of the program must
// pass (the five default headers).
//
// Free functions over plain structs; the socket work lives in
// sample_service.cpp.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vb::sample {

struct HttpRequest {
  std::string method;   // "GET"
  std::string target;   // path and query as sent, e.g. "/600000/company.html"
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in order; values trimmed
  size_t contentLength = 0;  // from Content-Length, 0 when absent

  // Values of every header of this name (names compare case-insensitively).
  std::vector<std::string> Values(std::string_view name) const;
  // Whether the connection stays open after the answer.
  bool KeepAlive() const;
  std::string Path() const;   // target up to "?"
  std::string Query() const;  // target after "?", "" when there is none
  bool HasQuery() const;
};

// Parses a request head: the request line and the header lines, without the
// blank line that ends them. Returns "" on success, else what is wrong.
std::string ParseRequestHead(std::string_view head, HttpRequest& request);

// "%EF%BC%8C" -> the bytes EF BC 8C. A "%" not followed by two hex digits
// stays as it is; "+" stays "+" (the program's queries hold no spaces).
std::string PercentDecode(std::string_view text);

// Checks the five headers every request of the program carries: Accept,
// Referer (equal to the URL: "http://" + Host + target), Accept-Language,
// User-Agent and Content-Type, each once with its exact value, and no
// Accept-Encoding. Returns "" when all is right, else the first fault.
// A page request (`page`) may instead carry a browser's headers: a
// "User-Agent" starting "Mozilla/5.0 ", "Referer" the root of the host
// ("http://HOST/") and "Accept-Language: zh-CN,zh;q=0.9".
std::string CheckDefaultHeaders(const HttpRequest& request, bool page = false);

// Where two texts first differ, for a rejection reason:
// "differs at byte 12: got \"...\" where \"...\" was expected".
std::string DescribeDifference(std::string_view got, std::string_view expected);

// The status line and headers of an answer: Content-Length, or chunked
// transfer coding when there is no length; `extraLines` (each ending in
// CR LF) go before the blank line.
std::string ResponseHead(int status, std::string_view contentType, std::optional<size_t> contentLength,
                         bool keepAlive, std::string_view extraLines = {});

}  // namespace vb::sample
