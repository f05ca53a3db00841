// The sample service against what the program sends and reads: requests are
// checked (a wrong header, path, query or token gets 400 with a reason), the
// two quote-list answers have the service's form, pages are GBK HTML of 30
// to 60 KB whose patterns find exactly the universe's texts, the data centre
// answers one record per stock, connections are kept alive, and each
// configured failure fails the way it says.
//
// Requests go out through WinHTTP (as the program's client sends them, with
// the full-width comma in the URL) or raw Winsock (to send what WinHTTP
// would never send).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/text.h"
#include "web/http_client.h"
#include "tools/sample-service/sample_pages.h"
#include "tools/sample-service/sample_service.h"

namespace vb {
namespace {

// Both senders use this one text: the WinHTTP session and its header block, and the raw requests.
// The service compares the header with it, so a request with another agent gets 400.
const std::string kUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The three escaped bytes are the UTF-8 form of the full-width comma; the hex escape ends at the
// "t" of "total", which is no hex digit. The double slash and the "&&" before "js" are part of the
// accepted form, and the rejection test removes each of them in turn.
std::string TotalUrl(const std::string& host, const std::string& token = kSampleQuoteToken) {
  return "http://" + host +
         "//EM_Finance2014NumericApplication/JS.aspx?type=CT&cmd=C._A&sty=FCOIATA&sortType=(Code)&sortRule=1"
         "&page=1&pageSize=1&&js=var%20FypozwIg={rank:[(x)]\xEF\xBC\x8Ctotal:(tot)}&token=" +
         token + "&jsName=quote_123&_g=0.628606915911589&_=1517381191240";
}

// `total` is the number the total answer announced, sent back as the page size so that the whole
// list comes in one answer. The service rejects any other number, so this request has to follow a
// total request.
std::string ListUrl(const std::string& host, const std::string& total, const std::string& token = kSampleQuoteToken) {
  return "http://" + host +
         "//EM_Finance2014NumericApplication/JS.aspx?type=CT&cmd=C._A&sty=FCOIATA&sortType=(Code)&sortRule=1"
         "&page=1&pageSize=" +
         total + "&token=" + token;
}

// The data centre has its own token; the quote token in this place is rejected. The page size is
// far above any universe used here, so one answer holds every stock.
std::string DataCentreUrl(const std::string& host, const std::string& token = kSampleDataCentreToken) {
  return "http://" + host + "/em_mutisvcexpandinterface/api/js/get?type=QGQP_LB&token=" + token +
         "&cmd=&st=Code&sr=1&p=1&ps=100000&filter=&rt=10248570";
}

std::string PageUrl(const std::string& host, const std::string& code, const char* page) {
  return "http://" + host + "/" + code + "/" + page;
}

// Status 0 stands for every way of getting no answer: no connection, a reset or an answer cut
// short. Tests compare with it directly instead of handling an error path.
struct Reply {
  int status = 0;  // 0: no answer
  std::string body;
};

// A WinHTTP session that fetches URLs the way the program does: GET with the
// five default headers, connections reused.
class WinHttp {
 public:
  // No proxy is used, so the machine's proxy settings cannot divert requests meant for the local
  // service. Flags of 0 make the session synchronous, which lets Get call one step after the other
  // without callbacks.
  WinHttp() : session_(WinHttpOpen(ToWide(kUserAgent).c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                   WINHTTP_NO_PROXY_BYPASS, 0)) {}

  // Splits the URL, sends it with the default headers and reads the body to its end. Each early
  // return leaves status 0, because the status is stored only after the body has been read.
  Reply Get(const std::string& url) {
    Reply reply;
    const std::wstring wideUrl = ToWide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    wchar_t host[256] = {};
    wchar_t path[4096] = {};
    // Host and path are copied into these buffers, whose lengths are in characters. A URL with a
    // longer host or path fails to split and gives status 0.
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 4096;
    // A null pointer with a nonzero length asks WinHttpCrackUrl for a pointer to the query inside
    // `wideUrl` and keeps the query out of the path buffer. `wideUrl` must therefore outlive
    // `parts`.
    parts.dwExtraInfoLength = 1;
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) return reply;
    std::wstring target(path, parts.dwUrlPathLength);
    // The path length was overwritten with the real length, so `target` starts as the bare path;
    // the query with its "?" is put back here.
    if (parts.lpszExtraInfo) target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    const WinHttpHandle connect(WinHttpConnect(session_.get(), host, parts.nPort, 0));
    // A failed connect gives a null request too, so the one check below covers both. The request
    // is declared after the connect handle and is therefore closed before it.
    const WinHttpHandle request(connect ? WinHttpOpenRequest(connect.get(), L"GET", target.c_str(), nullptr,
                                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                                        : nullptr);
    if (!request) return reply;
    // The Referer is the requested URL itself, which the service checks. WinHTTP wants a line
    // break between headers but none after the last.
    const std::wstring headers = ToWide("Accept: */*\r\nReferer: " + url +
                                        "\r\nAccept-Language: zh-cn\r\nUser-Agent: " + kUserAgent +
                                        "\r\nContent-Type: application/x-www-form-urlencoded");
    // Add with replace overwrites a header that is already there, such as the session's
    // User-Agent, instead of sending it twice; the service rejects a doubled header. The length -1
    // means the text is zero-terminated.
    WinHttpAddRequestHeaders(request.get(), headers.c_str(), static_cast<DWORD>(-1),
                             WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
      return reply;
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    // The body arrives in pieces; zero bytes available marks its end.
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request.get(), &available) || available == 0) break;
      const size_t at = reply.body.size();
      reply.body.resize(at + available);
      DWORD read = 0;
      if (!WinHttpReadData(request.get(), reply.body.data() + at, available, &read)) return {};
      // A read may deliver fewer bytes than were announced, so the body is cut back to what really
      // arrived before the next piece is appended.
      reply.body.resize(at + read);
    }
    reply.status = static_cast<int>(status);
    return reply;
  }

 private:
  WinHttpHandle session_;  // owned
};

// One raw TCP connection to the service, for requests WinHTTP would not send
// and for watching connection reuse.
class RawConnection {
 public:
  // Each object makes its own WSAStartup call, which Winsock counts, and the destructor pairs it
  // with WSACleanup. A failed connect leaves the socket invalid, and every later Exchange then
  // answers status 0.
  explicit RawConnection(uint16_t port) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) Close();
  }
  // The socket is closed before WSACleanup, since the cleanup may end Winsock for the process.
  ~RawConnection() {
    Close();
    WSACleanup();
  }

  // Sends a request and reads one answer; status 0 when the connection ends
  // before a whole answer arrives.
  Reply Exchange(const std::string& request) {
    if (socket_ == INVALID_SOCKET || send(socket_, request.data(), static_cast<int>(request.size()), 0) <= 0) return {};
    // The buffer lives for one exchange only, so each answer has to be read whole before the next
    // request goes out; requests cannot be sent ahead.
    std::string data;
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
      if (!Receive(data)) return {};
    const std::string head = data.substr(0, headEnd);
    const size_t lengthAt = head.find("Content-Length: ");
    // Without a length the end of the body on a kept-alive connection cannot be told, so such an
    // answer counts as none.
    if (lengthAt == std::string::npos) return {};
    // 16 is the length of "Content-Length: "; the conversion stops at the line end after the
    // digits.
    const size_t length = std::strtoul(head.c_str() + lengthAt + 16, nullptr, 10);
    // The 4 is the blank line's "\r\n\r\n". With the head ending at byte 100 and a length of 50,
    // reading goes on until 154 bytes are there.
    while (data.size() < headEnd + 4 + length)
      if (!Receive(data)) return {};
    Reply reply;
    // The status code starts after the 9 characters of "HTTP/1.1 ".
    reply.status = std::atoi(head.c_str() + 9);
    reply.body = data.substr(headEnd + 4, length);
    return reply;
  }

 private:
  // Appends whatever one recv delivers, which may be only part of an answer, so callers loop. Both
  // an orderly close (0) and an error (negative) return false.
  bool Receive(std::string& data) {
    char chunk[65536];
    const int got = recv(socket_, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    data.append(chunk, static_cast<size_t>(got));
    return true;
  }
  // Can be called twice, as happens when the constructor's connect failed and the destructor runs
  // later: the second call finds the socket invalid and does nothing.
  void Close() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  SOCKET socket_ = INVALID_SOCKET;
};

// A request with the program's five default headers; `url` is the full URL.
struct RawRequest {
  std::string method = "GET";
  std::string target;
  std::string host;
  // A list of pairs instead of a map, so that a test can send the same header twice.
  std::vector<std::pair<std::string, std::string>> headers;

  // The Referer is worked out once from the host and target given here. Changing `target`
  // afterwards would leave a Referer that no longer matches the request.
  RawRequest(const std::string& hostText, const std::string& targetText) : target(targetText), host(hostText) {
    headers = {{"Accept", "*/*"},
               {"Referer", "http://" + host + target},
               {"Accept-Language", "zh-cn"},
               {"User-Agent", kUserAgent},
               {"Content-Type", "application/x-www-form-urlencoded"}};
  }
  // HTTP/1.1 without a Connection header means the connection stays open by default, which the
  // reuse checks depend on. No body is written, whatever the method.
  std::string Text() const {
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    return text + "\r\n";
  }
};

std::string TargetOf(const std::string& url) { return url.substr(url.find('/', 7)); }

// The double-quoted row texts of a list answer.
std::vector<std::string> QuotedRows(const std::string& body) {
  std::vector<std::string> rows;
  // Quotes are taken in pairs: ["a,b","c"] gives the rows a,b and c. After each pair the search
  // resumes behind the closing quote, so the text between two rows is never taken for a row. A
  // quote without a partner ends the loop.
  for (size_t at = body.find('"'); at != std::string::npos; at = body.find('"', at)) {
    const size_t end = body.find('"', at + 1);
    if (end == std::string::npos) break;
    rows.push_back(body.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return rows;
}

// Empty fields are kept, so positions stay fixed: "1,,x" gives three fields, and an empty row
// gives one empty field.
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t comma; (comma = row.find(',', from)) != std::string::npos; from = comma + 1)
    fields.push_back(row.substr(from, comma - from));
  fields.push_back(row.substr(from));
  return fields;
}

// The sub-matches 1 of every match, searched as the program searches:
// case-insensitive (written into the pattern: every letter as a class), "."
// not matching a line feed.
std::vector<std::string> FirstGroups(const std::string& text, const std::string& pattern, bool icase = true,
                                     bool dotMatchesNewline = false) {
  std::string written;
  for (const char c : pattern) {
    // "<span>" becomes "<[sS][pP][aA][nN]>". The letter of an escape would be rewritten as well,
    // turning "\s" into "\[sS]" with another meaning, so a pattern with such escapes has to be
    // passed with `icase` false.
    if (icase && std::isalpha(static_cast<unsigned char>(c))) {
      written += std::string("[") + static_cast<char>(std::tolower(c)) + static_cast<char>(std::toupper(c)) + "]";
    } else {
      written += c;
    }
  }
  const boost::regex re(written, boost::regex::perl);
  // Boost lets "." match a line feed unless this flag is set, so the flag is what keeps a lazy
  // group from running over a line end.
  const auto flags = dotMatchesNewline ? boost::match_default : boost::match_default | boost::match_not_dot_newline;
  std::vector<std::string> groups;
  // A default-constructed iterator marks the end of the matches.
  for (boost::sregex_iterator it(text.begin(), text.end(), re, flags), end; it != end; ++it)
    groups.push_back((*it)[1].str());
  return groups;
}

// The job's pattern "\\<span>(.*?)\\</span>" with its escapes resolved: the
// backslashes only escape the "<".
const char* const kSpanPattern = "<span>(.*?)</span>";
// Group 1, the tag attribute, is the name the tests read; the link text is group 2. The closing
// "</a></li>" must follow without a gap, which is why this pattern finds nothing once a line break
// stands between the two.
const char* const kConceptPattern = "tag=\"(.*?)\">(.*?)</a></li>";

// The seed is fixed so that the checks on counts and ranges meet the same data in each run. The
// default of 120 stocks is the number the quote-list expectations are written for.
SampleServiceOptions Small(int stocks = 120) {
  SampleServiceOptions o;
  o.stockCount = stocks;
  o.seed = 7;
  return o;
}

// Follows the program's order: first the total, then a list with that total as its page size,
// compared row by row with the universe the service was built from.
TEST(SampleService, QuoteListAnswersInTheServiceFormAndFollowsTheUniverse) {
  SampleService service(Small());
  ASSERT_TRUE(service.Start());
  WinHttp http;
  const Reply total = http.Get(TotalUrl(service.Host()));
  ASSERT_EQ(total.status, 200) << total.body;
  const std::string firstRow = sample::QuoteRow(service.universe(), 0);
  EXPECT_EQ(total.body, "var FypozwIg={rank:[\"" + firstRow + "\"]\xEF\xBC\x8Ctotal:120}");

  const Reply list = http.Get(ListUrl(service.Host(), "120"));
  ASSERT_EQ(list.status, 200) << list.body;
  const std::vector<std::string> rows = QuotedRows(list.body);
  ASSERT_EQ(rows.size(), 120u);
  const SampleUniverse& universe = service.universe();
  int shanghai = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> f = Fields(rows[i]);
    // Stops the test before a short row is indexed; the columns compared below are the first
    // three.
    ASSERT_GE(f.size(), 26u) << rows[i];
    EXPECT_EQ(f[0], universe.stock(i).market);
    EXPECT_EQ(f[1], universe.stock(i).code);
    EXPECT_EQ(f[2], universe.stock(i).name);
    // A code starting with 6 belongs to market "1", every other code to "2". The cost data uses
    // other flags, checked in the data-centre test.
    EXPECT_EQ(f[0], f[1][0] == '6' ? "1" : "2") << f[1];
    // Bytes that are not valid UTF-8 would not survive the way to UTF-16 and back unchanged.
    EXPECT_EQ(ToAnsi(ToWide(f[2])), f[2]) << "name is valid UTF-8";
    if (i > 0) {
      // Strictly less: the list is sorted by code and holds no code twice.
      EXPECT_LT(universe.stock(i - 1).code, universe.stock(i).code);
    }
    shanghai += f[0] == "1";
  }
  // Wide limits, only to make sure that both markets are well represented among the 120 stocks.
  EXPECT_GT(shanghai, 20);
  EXPECT_LT(shanghai, 100);

  // A list asked for with another page size than the total announced is a
  // fault of the caller.
  const Reply wrongSize = http.Get(ListUrl(service.Host(), "121"));
  EXPECT_EQ(wrongSize.status, 400);
  EXPECT_NE(wrongSize.body.find("pageSize=121"), std::string::npos) << wrongSize.body;
  // Only the request with the wrong page size counts; the two accepted ones before it do not.
  EXPECT_EQ(service.Stats().rejected, 1);
}


TEST(SampleService, RejectsRequestsThatDifferFromWhatTheProgramSends) {
  SampleService service(Small());
  ASSERT_TRUE(service.Start());
  const std::string host = service.Host();
  const std::string code = service.universe().stock(0).code;
  const std::string page = TargetOf(PageUrl(host, code, "company.html"));
  const std::string total = TargetOf(TotalUrl(host));
  // Returns a reference so that a case can overwrite the value in place. A name that is not in the
  // list throws, so a misspelt case cannot send an unchanged request unnoticed.
  const auto header = [](RawRequest& r, const char* name) -> std::string& {
    for (auto& h : r.headers)
      if (h.first == name) return h.second;
    throw std::logic_error(name);
  };
  const auto drop = [](RawRequest& r, const char* name) {
    std::erase_if(r.headers, [&](const auto& h) { return h.first == name; });
  };
  // Each case differs from an accepted request in one point: either `target` is already altered or
  // `change` alters the finished request. A null `change` sends it as built, with a Referer that
  // matches the altered target. Only the unknown stock expects something other than 400.
  struct Case {
    const char* what;
    std::string target;
    std::function<void(RawRequest&)> change;
    const char* reason;  // part of the reason expected in the body
    int status = 400;
  };
  const Case cases[] = {
      {"POST", page, [](RawRequest& r) { r.method = "POST"; }, "method POST"},
      {"no Accept", page, [&](RawRequest& r) { drop(r, "Accept"); }, "missing header Accept"},
      {"other Accept", page, [&](RawRequest& r) { header(r, "Accept") = "text/html"; }, "header Accept is"},
      {"Accept twice", page, [](RawRequest& r) { r.headers.push_back({"Accept", "*/*"}); }, "Accept sent 2 times"},
      {"Referer of another URL", page,
       [&](RawRequest& r) { header(r, "Referer") = "http://" + host + "/" + code + "/concept.html"; }, "header Referer is"},
      {"Accept-Language zh-CN", page, [&](RawRequest& r) { header(r, "Accept-Language") = "zh-CN"; },
       "header Accept-Language is"},
      {"other User-Agent", page, [&](RawRequest& r) { header(r, "User-Agent") = "curl/8.0"; }, "header User-Agent is"},
      {"no Content-Type", page, [&](RawRequest& r) { drop(r, "Content-Type"); }, "missing header Content-Type"},
      {"Accept-Encoding", page, [](RawRequest& r) { r.headers.push_back({"Accept-Encoding", "gzip"}); },
       "Accept-Encoding"},
      {"page with a query", page + "?x=1", nullptr, "carries no query"},
      {"unknown code", "/999999/company.html", nullptr, "no stock 999999", 404},
      {"unknown path", "/favicon.ico", nullptr, "unknown path"},
      {"single slash", total.substr(1), nullptr, "doubled slash"},
      {"single & after pageSize=1", [&] {
         // Removes one of the two ampersands, so "pageSize=1&&js" becomes "pageSize=1&js".
         std::string t = total;
         t.erase(t.find("&&js"), 1);
         return t;
       }(), nullptr, "query differs"},
      {"total without _=", total.substr(0, total.rfind("&_=")), nullptr, "query differs"},
      {"wrong quote token", TargetOf(TotalUrl(host, "00000000000000000000000000000000")), nullptr,
       "wrong token \"00000000000000000000000000000000\""},
      {"wrong data-centre token", TargetOf(DataCentreUrl(host, kSampleQuoteToken)), nullptr, "wrong token"},
      {"data centre with ps=1000", [&] {
         std::string t = TargetOf(DataCentreUrl(host));
         // Replaces the 9 characters of "ps=100000". The service compares the whole query, so a
         // smaller page is refused instead of being answered with fewer records.
         t.replace(t.find("ps=100000"), 9, "ps=1000");
         return t;
       }(), nullptr, "query differs"},
  };
  // All on one connection: a rejection keeps the connection alive.
  RawConnection connection(service.Port());
  // The reason is checked together with the status, because nearly all cases give 400 and the
  // status alone would not show which check caught the request.
  for (const Case& c : cases) {
    RawRequest request(host, c.target);
    if (c.change) c.change(request);
    const Reply reply = connection.Exchange(request.Text());
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_NE(reply.body.find(c.reason), std::string::npos) << c.what << ": " << reply.body;
  }
  // The same requests as the program sends them pass.
  for (const std::string& target : {page, total, TargetOf(DataCentreUrl(host))}) {
    const Reply reply = connection.Exchange(RawRequest(host, target).Text());
    EXPECT_EQ(reply.status, 200) << target << ": " << reply.body.substr(0, 200);
  }
  const SampleServiceStats stats = service.Stats();
  // The 404 for the unknown code counts as a rejection too, so the number equals the number of
  // cases.
  EXPECT_EQ(stats.rejected, static_cast<int64_t>(std::size(cases)));
  EXPECT_EQ(stats.rejections.size(), std::size(cases));
  // One connection for all cases and the accepted requests shows that no rejection closed it.
  EXPECT_EQ(stats.connections, 1);
  // Page and list counters rise only for answered requests: many cases asked for the company page,
  // yet the count is 1.
  EXPECT_EQ(stats.companyPages, 1);
  EXPECT_EQ(stats.quoteTotal, 1);
  EXPECT_EQ(stats.dataCentre, 1);
}

TEST(SampleService, PagesAreGbkHtmlWhosePatternsFindTheUniverseTexts) {
  SampleService service(Small(300));
  ASSERT_TRUE(service.Start());
  const SampleUniverse& universe = service.universe();
  std::vector<size_t> stocks;
  // The first 30 stocks are tested whatever they hold; the loop after this adds the first later
  // stock without concepts, whose expected text is empty. If there is none, the count of 31 fails
  // and says so.
  for (size_t i = 0; i < 30; ++i) stocks.push_back(i);
  for (size_t i = 30; i < universe.size(); ++i) {
    if (universe.Concepts(i).empty()) {
      stocks.push_back(i);  // a stock without concepts
      break;
    }
  }
  ASSERT_EQ(stocks.size(), 31u) << "the universe has a stock without concepts";

  RawConnection connection(service.Port());
  for (const size_t i : stocks) {
    const std::string& code = universe.stock(i).code;
    for (const char* page : {"company.html", "concept.html"}) {
      const Reply reply = connection.Exchange(RawRequest(service.Host(), "/" + code + "/" + page).Text());
      ASSERT_EQ(reply.status, 200) << code << page << reply.body;
      EXPECT_GE(reply.body.size(), 30u * 1024) << code << page;
      EXPECT_LE(reply.body.size(), 60u * 1024) << code << page;
      EXPECT_NE(reply.body.find("charset=gbk"), std::string::npos);
      // Compares bytes: a sequence that is not valid GBK would come back from the conversion
      // changed.
      EXPECT_EQ(ToGbk(FromGbk(reply.body)), reply.body) << code << page << " is not clean GBK";
      // The comparison with a std::string compares the characters, not the two pointers.
      if (page == std::string("company.html")) {
        const std::vector<std::string> spans = FirstGroups(reply.body, kSpanPattern);
        // Guards the index below: the main business is the sixth span, index 5.
        ASSERT_GE(spans.size(), 6u) << code;
        // The universe holds UTF-8 and the page GBK bytes, so the expected text is converted, not
        // the page.
        EXPECT_EQ(spans[5], ToGbk(universe.MainBusiness(i))) << code;
        EXPECT_FALSE(universe.MainBusiness(i).empty());
        // The page tells a right search from a wrong one: letter case and
        // line breaks decide which span is the sixth.
        EXPECT_NE(FirstGroups(reply.body, kSpanPattern, false)[5], spans[5]) << "case-sensitive search";
        EXPECT_NE(FirstGroups(reply.body, kSpanPattern, true, true)[5], spans[5]) << "dot matching line feeds";
      } else {
        std::string text;
        // Each name is followed by a comma, the last one too: A and B give "A,B,", and a stock
        // without concepts gives an empty text.
        for (const std::string& name : FirstGroups(reply.body, kConceptPattern)) text += name + ",";
        EXPECT_EQ(text, ToGbk(universe.ExpectedConceptText(i))) << code;
      }
    }
  }
  const SampleServiceStats stats = service.Stats();
  // All 62 requests, two pages for each of 31 stocks, went over a single connection.
  EXPECT_EQ(stats.connections, 1) << "keep-alive";
  EXPECT_EQ(stats.companyPages, 31);
  EXPECT_EQ(stats.conceptPages, 31);
  EXPECT_EQ(stats.rejected, 0);
}

// The current layout moves the main business to the seventh plain span,
// after a plain web-address span, and breaks the line before each
// concept's </li>; the empty layout holds none of what the jobs look for.
TEST(SampleService, PageLayoutsMoveWhatThePatternsFind) {
  // Both layouts go through the same size checks and differ only in what the patterns find.
  for (const PageLayout layout : {PageLayout::Label, PageLayout::Empty}) {
    SCOPED_TRACE(static_cast<int>(layout));
    SampleService service({.stockCount = 40, .pageLayout = layout});
    ASSERT_TRUE(service.Start());
    const SampleUniverse& universe = service.universe();
    RawConnection connection(service.Port());
    for (size_t i = 0; i < 40; ++i) {
      const std::string& code = universe.stock(i).code;
      const Reply company = connection.Exchange(RawRequest(service.Host(), "/" + code + "/company.html").Text());
      const Reply themes = connection.Exchange(RawRequest(service.Host(), "/" + code + "/concept.html").Text());
      ASSERT_EQ(company.status, 200);
      ASSERT_EQ(themes.status, 200);
      for (const Reply* page : {&company, &themes}) {
        // The size range holds for the empty layout as well, so a page without any data cannot be
        // told by its size.
        EXPECT_GE(page->body.size(), 30u * 1024) << code;
        EXPECT_LE(page->body.size(), 60u * 1024) << code;
      }
      const std::vector<std::string> spans = FirstGroups(company.body, kSpanPattern);
      std::string concepts;
      // The "\s*" accepts the line break before "</li>", which "." would not match. The search is
      // case-sensitive because FirstGroups would otherwise rewrite the "s" of that escape.
      for (const std::string& name : FirstGroups(themes.body, "tag=\"(.*?)\">(.*?)</a>\\s*</li>", false)) {
        concepts += name + ",";
      }
      if (layout == PageLayout::Empty) {
        EXPECT_TRUE(spans.empty()) << code;
        EXPECT_EQ(company.body.find(ToGbk("主营业务：")), std::string::npos) << code;
        // No tag attribute at all, so both the older and the tolerant concept pattern come back
        // empty.
        EXPECT_EQ(themes.body.find("tag=\""), std::string::npos) << code;
        continue;
      }
      ASSERT_GE(spans.size(), 7u) << code;
      // rfind with position 0 tests for a prefix. The sixth span now holds a link, so taking the
      // sixth span by position would give a web address in place of the main business.
      EXPECT_EQ(spans[5].rfind("<a href=\"http://www.", 0), 0u) << code << ": " << spans[5];
      EXPECT_EQ(spans[6], ToGbk(universe.MainBusiness(i))) << code;
      // The label stands directly before its span, so the text can also be found by label,
      // whatever its position.
      EXPECT_NE(company.body.find(ToGbk("主营业务：</strong><span>" + universe.MainBusiness(i) + "</span>")),
                std::string::npos);
      EXPECT_EQ(concepts, ToGbk(universe.ExpectedConceptText(i))) << code;
      // The older pattern finds none of the entries.
      EXPECT_TRUE(FirstGroups(themes.body, kConceptPattern).empty()) << code;
    }
    EXPECT_EQ(service.Stats().rejected, 0);
  }
}

// The share and the costs as the main-force cost job works them out: read as
// numbers, rounded half away from zero after adding 1e-12 to the magnitude.
std::string RoundedText(double value, bool fixedTwo) {
  // 1.005 is stored slightly below its decimal value, and 1.005 * 100 + 0.5 would floor to 100.
  // With 1e-12 added it reaches 101, giving 1.01. Working on the magnitude and restoring the sign
  // afterwards turns -1.005 into -1.01.
  const double rounded = std::floor((std::fabs(value) + 1e-12) * 100 + 0.5) / 100 * (value < 0 ? -1 : 1);
  char text[64];
  // Costs keep two decimals, so 12.5 becomes "12.50"; the share drops trailing zeros and stays
  // "12.5".
  std::snprintf(text, sizeof text, fixedTwo ? "%.2f" : "%.13g", rounded);
  return text;
}

TEST(SampleService, DataCentreAnswersOneRecordPerStockWithTheMembersTheJobReads) {
  SampleService service(Small(400));
  ASSERT_TRUE(service.Start());
  WinHttp http;
  const Reply reply = http.Get(DataCentreUrl(service.Host()));
  ASSERT_EQ(reply.status, 200) << reply.body.substr(0, 300);
  // With exceptions off, bad JSON gives a discarded value, which is no array, so the next check
  // ends the test.
  const nlohmann::json document = nlohmann::json::parse(reply.body, nullptr, false);
  ASSERT_TRUE(document.is_array());
  const SampleUniverse& universe = service.universe();
  ASSERT_EQ(document.size(), universe.size());
  int halves = 0;
  for (size_t i = 0; i < universe.size(); ++i) {
    const nlohmann::json& record = document[i];
    const SampleCostRecord cost = universe.Cost(i);
    // The code has to be a string: as a number it would lose its leading zeros.
    ASSERT_TRUE(record["Code"].is_string());
    EXPECT_EQ(record["Code"].get<std::string>(), universe.stock(i).code);
    EXPECT_EQ(record["JGCYDType"].get<std::string>(), cost.jgcydType);
    EXPECT_GE(record.size(), 10u) << "the seven members and a few others";
    // Numbers read back as decimal text give the record's texts.
    EXPECT_EQ(record["TotalScore"].dump(), cost.totalScore);
    // dump() writes the shortest decimal text that reads back as the same number, so this equality
    // also requires the record's texts to carry no superfluous zeros.
    EXPECT_EQ(record["JGCYD"].dump(), cost.jgcyd);
    EXPECT_EQ(record["ZLCB"].dump(), cost.zlcb);
    EXPECT_EQ(record["ZLCB20R"].dump(), cost.zlcb20r);
    EXPECT_EQ(record["ZLCB60R"].dump(), cost.zlcb60r);
    // The expected cell, worked out in decimal, agrees with the job's
    // floating-point rule.
    const std::string expected = "行业内:" + cost.totalScore + "分, 机构参与度为:" +
                                 RoundedText(std::atof(cost.jgcyd.c_str()) * 100, false) + "%, 属于[" +
                                 cost.jgcydType + "], 最近1日主力成本:" + RoundedText(std::atof(cost.zlcb.c_str()), true) +
                                 "元, 最近20日成本" + RoundedText(std::atof(cost.zlcb20r.c_str()), true) +
                                 "元, 最近60日成本" + RoundedText(std::atof(cost.zlcb60r.c_str()), true) + "元";
    EXPECT_EQ(universe.ExpectedCostText(i), expected) << cost.code;
    // True for a text with exactly `decimals` digits after the point, the last one a 5, so that
    // rounding one digit earlier meets a tie. 12.345 is a tie for a cost with two decimals.
    const auto half = [](const std::string& t, size_t decimals) {
      const size_t dot = t.find('.');
      return dot != std::string::npos && t.size() - dot - 1 == decimals && t.back() == '5';
    };
    // The share is a fraction multiplied by 100 before rounding, so its ties have five decimals:
    // 0.34565 becomes 34.565 percent and rounds to 34.57. Each stock can add up to 2.
    halves += half(cost.zlcb, 3) + half(cost.jgcyd, 5);
  }
  EXPECT_GT(halves, 20) << "halves where rounding matters are common";
  EXPECT_EQ(SampleUniverse::CostMarketFlag("600000"), "1");
  // Here the flag for a code starting with 3 is "0", while the quote list gives "2" for it. A code
  // outside both markets gets an empty flag.
  EXPECT_EQ(SampleUniverse::CostMarketFlag("300001"), "0");
  EXPECT_EQ(SampleUniverse::CostMarketFlag("830001"), "");
}

TEST(SampleService, ConfiguredFailuresFailAsTheySay) {
  WinHttp http;
  // Pages: a failing code fails in the chosen way, its neighbour does not.
  const struct {
    PageFailure failure;
    int status;
  } pageCases[] = {{PageFailure::ConnectionReset, 0}, {PageFailure::ServerError, 500}, {PageFailure::EmptyBody, 200}};
  for (const auto& c : pageCases) {
    SampleServiceOptions o = Small();
    // This service is never started; it only supplies the code of stock 3. The same options and
    // seed give the second service the same universe, so the chosen code names one of its stocks.
    SampleService probe(o);
    o.failingPageCodes = {probe.universe().stock(3).code};
    o.pageFailure = c.failure;
    SampleService service(o);
    ASSERT_TRUE(service.Start());
    const std::string& code = service.universe().stock(3).code;
    const Reply failing = http.Get(PageUrl(service.Host(), code, "company.html"));
    EXPECT_EQ(failing.status, c.status);
    // A failing page carries at most a short text, also with status 200, where only the body tells
    // it from a real page of more than 30000 bytes.
    EXPECT_LT(failing.body.size(), 100u);
    EXPECT_TRUE(service.IsFailingPage(code, true));
    const Reply fine = http.Get(PageUrl(service.Host(), service.universe().stock(4).code, "concept.html"));
    EXPECT_EQ(fine.status, 200);
    EXPECT_GT(fine.body.size(), 30000u);
    EXPECT_EQ(service.Stats().failedOnPurpose, 1);
  }
  {
    SampleServiceOptions o = Small(2000);
    o.failingPageShare = 0.25;
    SampleService service(o);
    int failing = 0;
    // Failing pages are decided without starting the service. A quarter of 2000 codes is 500, and
    // the limits accept a share between 20 and 30 percent.
    for (const SampleStock& s : service.universe().stocks()) failing += service.IsFailingPage(s.code, false);
    EXPECT_GT(failing, 400);
    EXPECT_LT(failing, 600);
  }

  // The quote list: each failure, and the list changing within and between
  // passes. Each case runs two passes.
  struct QuoteCase {
    const char* what;
    std::function<void(SampleServiceOptions&)> set;
    int totals[2];  // total announced per pass; -1: no total (reset or missing)
    int rows[2];    // rows of the list per pass; -1: no answer
  };
  // The larger of two list sizes is the full universe of 120. A growth of 3 within a pass
  // announces 117 and then lists 120 rows; a shrink of 2 announces 120 and lists 118. Changes
  // between passes keep total and list equal within each pass: 115, then 120.
  const QuoteCase quoteCases[] = {
      {"unchanged", [](SampleServiceOptions&) {}, {120, 120}, {120, 120}},
      {"list grows within a pass", [](SampleServiceOptions& o) { o.listChange = 3; }, {117, 117}, {120, 120}},
      {"list shrinks within a pass", [](SampleServiceOptions& o) { o.listChange = -2; }, {120, 120}, {118, 118}},
      {"list grows after the first pass", [](SampleServiceOptions& o) { o.listChangeBetweenPasses = 5; }, {115, 120},
       {115, 120}},
      {"list shrinks after the first pass", [](SampleServiceOptions& o) { o.listChangeBetweenPasses = -4; },
       {120, 116}, {120, 116}},
      {"total without answer", [](SampleServiceOptions& o) { o.quoteFailure = QuoteFailure::TotalNoResponse; },
       {-1, -1}, {-1, -1}},
      {"total without total:", [](SampleServiceOptions& o) { o.quoteFailure = QuoteFailure::NoTotal; }, {-1, -1},
       {-1, -1}},
      {"list without answer", [](SampleServiceOptions& o) { o.quoteFailure = QuoteFailure::ListNoResponse; },
       {120, 120}, {-1, -1}},
      {"list without rows from the second pass",
       [](SampleServiceOptions& o) {
         o.quoteFailure = QuoteFailure::NoRows;
         // Passes are counted from 0, so 1 leaves the first pass whole and empties the list of the
         // second.
         o.quoteFailureFromPass = 1;
       },
       {120, 120}, {120, 0}},
      {"total written as -5", [](SampleServiceOptions& o) { o.totalText = "-5"; }, {-5, -5}, {-1, -1}},
  };
  for (const QuoteCase& c : quoteCases) {
    SampleServiceOptions o = Small();
    c.set(o);
    SampleService service(o);
    ASSERT_TRUE(service.Start());
    // Both passes use the same service object, which has to remember how many passes it has
    // answered; a new service per pass would always show the first one.
    for (int pass = 0; pass < 2; ++pass) {
      const Reply total = http.Get(TotalUrl(service.Host()));
      const size_t at = total.body.find("total:");
      // The number starts after the 6 characters of "total:". An answer without that text, or no
      // answer at all, gives -1, while a written "-5" is read as -5.
      const int announced = at == std::string::npos ? -1 : std::atoi(total.body.c_str() + at + 6);
      EXPECT_EQ(announced, c.totals[pass]) << c.what << " pass " << pass << ": " << total.status;
      if (announced < 0) continue;  // the program stops here
      // The announced total is sent back even where the list has changed since, so the request is
      // accepted and only the number of rows differs.
      const Reply list = http.Get(ListUrl(service.Host(), std::to_string(announced)));
      // -1 for no usable answer is kept apart from 0, an answer that arrives without rows.
      EXPECT_EQ(list.status == 200 ? static_cast<int>(QuotedRows(list.body).size()) : -1, c.rows[pass])
          << c.what << " pass " << pass << ": " << list.status << " " << list.body.substr(0, 100);
    }
    // Configured failures are not counted as rejections, so a nonzero count would mean that the
    // test's own requests were wrong.
    EXPECT_EQ(service.Stats().rejected, 0) << c.what;
  }

  // The data centre.
  const struct {
    DataCentreFailure failure;
    int status;
    bool parses;
    size_t records;
  } centreCases[] = {{DataCentreFailure::NoResponse, 0, false, 0},
                     {DataCentreFailure::ServerError, 500, false, 0},
                     {DataCentreFailure::MalformedJson, 200, false, 0},
                     {DataCentreFailure::Empty, 200, true, 0},
                     {DataCentreFailure::None, 200, true, 120}};
  for (const auto& c : centreCases) {
    SampleServiceOptions o = Small();
    o.dataCentreFailure = c.failure;
    SampleService service(o);
    ASSERT_TRUE(service.Start());
    const Reply reply = http.Get(DataCentreUrl(service.Host()));
    EXPECT_EQ(reply.status, c.status) << static_cast<int>(c.failure);
    // An empty body, as left by a missing answer, does not parse either, so those cases need no
    // branch of their own.
    const nlohmann::json document = nlohmann::json::parse(reply.body, nullptr, false);
    EXPECT_EQ(!document.is_discarded(), c.parses) << static_cast<int>(c.failure);
    // The record count is compared only for a parsed document. The empty answer is valid JSON
    // without records, which sets it apart from the malformed one.
    if (c.parses) {
      EXPECT_EQ(document.size(), c.records);
    }
  }
}

TEST(SampleService, ChosenTokensAndPortAreUsed) {
  SampleServiceOptions o = Small();
  o.quoteToken = "0123456789abcdef0123456789abcdef";
  o.dataCentreToken = "fedcba9876543210fedcba9876543210";
  SampleService first(o);
  ASSERT_TRUE(first.Start());
  // The port the first service really listens on is written into the options, so the second and
  // third service ask for exactly that one.
  o.port = first.Port();
  SampleService second(o);
  EXPECT_FALSE(second.Start()) << "the port is taken";
  WinHttp http;
  // Once another token is configured, the built-in one is refused like any wrong token.
  EXPECT_EQ(http.Get(TotalUrl(first.Host())).status, 400);
  EXPECT_EQ(http.Get(TotalUrl(first.Host(), o.quoteToken)).status, 200);
  EXPECT_EQ(http.Get(DataCentreUrl(first.Host(), o.dataCentreToken)).status, 200);
  // The third service can start only after this call: as long as the first one holds the port,
  // Start fails as it did for the second.
  first.Stop();
  SampleService third(o);
  EXPECT_TRUE(third.Start()) << "the port is free again after Stop";
  EXPECT_EQ(third.Port(), o.port);
}

}  // namespace
}  // namespace vb
