#include "tools/sample-service/sample_http.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vb::sample {
namespace {

// Header names compare without regard to case. The sizes are compared first because std::equal
// reads as many characters from `b` as `a` has.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for a negative char, which bytes above 0x7F
           // can be.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A text for a reason: printable ASCII as it is, other bytes as \xNN.
std::string Printable(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so that a \x in the result always stands for an
    // escaped byte.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

}  // namespace

// Returns every occurrence in the order sent, so callers can tell a missing header from a repeated
// one.
std::vector<std::string> HttpRequest::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [n, v] : headers)
    if (SameName(n, name)) values.push_back(v);
  return values;
}

bool HttpRequest::KeepAlive() const {
  // The version sets the default, closing for HTTP/1.0 and staying open for HTTP/1.1, and a
  // Connection header overrides it. Only a whole value of "close" or "keep-alive" counts, and the
  // last one wins.
  bool close = version == "HTTP/1.0";
  for (const std::string& value : Values("Connection")) {
    if (SameName(value, "close")) close = true;
    if (SameName(value, "keep-alive")) close = false;
  }
  return !close;
}

std::string HttpRequest::Path() const { return target.substr(0, target.find('?')); }

std::string HttpRequest::Query() const {
  const size_t at = target.find('?');
  return at == std::string::npos ? std::string() : target.substr(at + 1);
}

// Tells "/a?" from "/a", for which Query returns the same empty text.
bool HttpRequest::HasQuery() const { return target.find('?') != std::string::npos; }

// Fills `request` as it goes, so after a refusal the request is only partly set and should not be
// used.
std::string ParseRequestHead(std::string_view head, HttpRequest& request) {
  size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  const size_t sp1 = line.find(' ');
  // A missing first space carries over into sp2, so the single test below covers both. The line
  // must hold exactly two spaces.
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return "malformed request line \"" + Printable(line) + "\"";
  request.method = std::string(line.substr(0, sp1));
  request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  request.version = std::string(line.substr(sp2 + 1));
  if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0")
    return "unsupported protocol \"" + Printable(request.version) + "\"";
  request.headers.clear();
  request.contentLength = 0;
  while (lineEnd != std::string_view::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string_view header = head.substr(start, lineEnd == std::string_view::npos ? lineEnd : lineEnd - start);
    // Skips the blank line that closes the head, so the head may be passed with or without it.
    if (header.empty()) continue;
    // Only the first colon separates, so a Host value keeps the colon before its port. A line that
    // starts with a colon has no name and is refused.
    const size_t colon = header.find(':');
    if (colon == std::string_view::npos || colon == 0) return "malformed header line \"" + Printable(header) + "\"";
    request.headers.emplace_back(std::string(header.substr(0, colon)), std::string(Trim(header.substr(colon + 1))));
  }
  if (!request.Values("Transfer-Encoding").empty()) return "a request of the program carries no Transfer-Encoding";
  const std::vector<std::string> lengths = request.Values("Content-Length");
  if (lengths.size() > 1) return "Content-Length sent twice";
  if (lengths.size() == 1) {
    const std::string& text = lengths[0];
    // from_chars takes no leading blank or plus sign and reports overflow as an error; the
    // comparison of `end` refuses trailing characters, as in "12x". Without the header the length
    // stays 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), request.contentLength);
    if (error != std::errc() || end != text.data() + text.size()) return "malformed Content-Length \"" + Printable(text) + "\"";
  }
  return {};
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An incomplete or invalid escape such as "%4" or "%zz" stays as it is. Decoding is a single
    // pass, so "%2541" becomes "%41" and not "A".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string CheckDefaultHeaders(const HttpRequest& request, bool page) {
  const std::vector<std::string> hosts = request.Values("Host");
  if (hosts.size() != 1) return hosts.empty() ? "missing header Host" : "header Host sent twice";
  const std::vector<std::string> languages = request.Values("Accept-Language");
  if (page && languages.size() == 1 && languages[0] == "zh-CN,zh;q=0.9") {
    const std::vector<std::string> referers = request.Values("Referer");
    const std::vector<std::string> agents = request.Values("User-Agent");
    if (referers.size() != 1 || referers[0] != "http://" + hosts[0] + "/")
      return "header Referer of a browser's page request is not \"http://" + hosts[0] + "/\"";
    if (agents.size() != 1 || !agents[0].starts_with("Mozilla/5.0 ")) return "header User-Agent is no browser's";
    if (!request.Values("Accept-Encoding").empty()) return "header Accept-Encoding is sent, but the program sends none";
    return {};
  }
  struct Expected {
    const char* name;
    std::string value;
  };
  const Expected expected[] = {
      {"Accept", "*/*"},
      {"Referer", "http://" + hosts[0] + request.target},
      {"Accept-Language", "zh-cn"},
      {"User-Agent", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
      {"Content-Type", "application/x-www-form-urlencoded"},
  };
  for (const Expected& e : expected) {
    const std::vector<std::string> values = request.Values(e.name);
    if (values.empty()) return std::string("missing header ") + e.name;
    if (values.size() > 1) return std::string("header ") + e.name + " sent " + std::to_string(values.size()) + " times";
    // The Referer is the URL, which holds percent-encoded bytes: compare
    // what they stand for.
    const bool same = e.name == std::string_view("Referer") ? PercentDecode(values[0]) == PercentDecode(e.value)
                                                             : values[0] == e.value;
    if (!same)
      return std::string("header ") + e.name + " is \"" + Printable(values[0]) + "\", expected \"" +
             Printable(e.value) + "\"";
  }
  if (!request.Values("Accept-Encoding").empty()) return "header Accept-Encoding is sent, but the program sends none";
  return {};
}

std::string DescribeDifference(std::string_view got, std::string_view expected) {
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  // Shows up to 16 bytes before the difference and 24 from it on: a difference at byte 40 quotes
  // bytes 24 to 63. If one text is the start of the other, `at` is the shorter length and both
  // substr calls stay in range.
  const size_t from = at > 16 ? at - 16 : 0;
  return "differs at byte " + std::to_string(at) + ": got \"" + Printable(got.substr(from, at - from + 24)) +
         "\" where \"" + Printable(expected.substr(from, at - from + 24)) + "\" was expected";
}

// Without a length the answer is announced as chunked, and the caller has to send the body that
// way. A length of 0 is still a length and gives "Content-Length: 0".
std::string ResponseHead(int status, std::string_view contentType, std::optional<size_t> contentLength,
                         bool keepAlive, std::string_view extraLines) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
  if (!contentType.empty()) head += "Content-Type: " + std::string(contentType) + "\r\n";
  head += contentLength ? "Content-Length: " + std::to_string(*contentLength) + "\r\n"
                        : std::string("Transfer-Encoding: chunked\r\n");
  head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  head += "Cache-Control: no-cache\r\nServer: vellbrook-sample\r\n";
  // Inserted unchanged, so each extra line must bring its own line end; the blank line that closes
  // the head follows directly.
  head += extraLines;
  head += "\r\n";
  return head;
}

}  // namespace vb::sample
