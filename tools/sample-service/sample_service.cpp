#include "tools/sample-service/sample_service.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "base/slim_sync.h"
#include "tools/sample-service/loopback_core.h"
#include "tools/sample-service/sample_http.h"
#include "tools/sample-service/sample_pages.h"
#include "tools/sample-service/sample_words.h"

namespace vb {
namespace {

using sample::HttpRequest;

constexpr size_t kMaxHead = 64 * 1024;           // longest request head accepted, bytes
constexpr size_t kMaxRejections = 1000;          // reasons kept in the stats
constexpr size_t kDataCentrePageSize = 100000;   // the data-centre query's ps=100000
constexpr int kLaterMs = 100;                    // what follows an answer comes this much later, ms

constexpr auto SendAll = &LoopbackCore::SendAll;
constexpr const char* kJson = "application/json; charset=utf-8";

const std::string kQuotePath = "//EM_Finance2014NumericApplication/JS.aspx";
const std::string kQuoteQueryHead =
    "type=CT&cmd=C._A&sty=FCOIATA&sortType=(Code)&sortRule=1&page=1&pageSize=";
const std::string kDataCentrePath = "/em_mutisvcexpandinterface/api/js/get";
const std::string kStockListPath = "/api/qt/clist/get";
const std::string kCostPagePath = "/api/data/v1/get";
constexpr int kStockListPageSize = 100;
constexpr int kCostPageSize = 500;

std::string StockListQuery(const std::string& page, const std::string& token) {
  return "pn=" + page + "&pz=100&po=0&np=1&ut=" + token +
         "&fltt=2&invt=2&fid=f12&fs=m:0+t:6,m:0+t:80,m:1+t:2,m:1+t:23&fields=f12,f13,f14";
}

std::string CostPageQuery(const std::string& page, const std::string& token) {
  return "reportName=RPT_DMSK_TS_STOCKNEW&columns=SECURITY_CODE,TOTALSCORE,ORG_PARTICIPATE,PARTICIPATE_TYPE_CN,"
         "PRIME_COST,PRIME_COST_20DAYS,PRIME_COST_60DAYS&sortColumns=SECURITY_CODE&sortTypes=1&pageSize=500"
         "&pageNumber=" + page + "&source=WEB&client=WEB&token=" + token;
}

// The page number of a query, "pn=3&..." or "...&pageNumber=3&...": the
// digits after `name`, "" when there are none.
std::string PageNumberOf(const std::string& query, const std::string& name) {
  size_t at = query.compare(0, name.size(), name) == 0 ? 0 : query.find("&" + name);
  if (at == std::string::npos) return {};
  if (at > 0 || query[0] == '&') at += 1;
  const size_t from = at + name.size();
  size_t end = from;
  while (end < query.size() && end < from + 6 && query[end] >= '0' && query[end] <= '9') ++end;
  return query.substr(from, end - from);
}

// Page size 1 and the doubled & after it are part of the text compared. The three escaped bytes
// are the UTF-8 form of the full-width comma U+FF0C; they stand here raw because the query is
// percent-decoded before the comparison.
std::string TotalQuery(const std::string& token) {
  return kQuoteQueryHead + "1&&js=var FypozwIg={rank:[(x)]\xEF\xBC\x8Ctotal:(tot)}&token=" + token +
         "&jsName=quote_123&_g=0.628606915911589&_=1517381191240";
}

// The 100000 in this text is written out separately from kDataCentrePageSize, which limits the
// document; the two have to be changed together.
std::string DataCentreQuery(const std::string& token) {
  return "type=QGQP_LB&token=" + token + "&cmd=&st=Code&sr=1&p=1&ps=100000&filter=&rt=10248570";
}

// The value of the token parameter of a decoded query, "" when absent.
std::string TokenOf(const std::string& query, const std::string& name = "&token=") {
  const size_t at = query.find(name);
  if (at == std::string::npos) return {};
  const size_t from = at + name.size();
  return query.substr(from, query.find('&', from) - from);
}

// Compares a decoded query with the one expected; tells a wrong token apart
// from any other difference.
std::string CheckQuery(const std::string& got, const std::string& expected, const std::string& token,
                       const std::string& tokenName = "&token=") {
  if (got == expected) return {};
  const std::string sent = TokenOf(got, tokenName);
  if (sent != token) {
    std::string withToken = got;
    if (const size_t at = withToken.find(tokenName); at != std::string::npos)
      withToken.replace(at + tokenName.size(), sent.size(), token);
    if (withToken == expected) return "wrong token \"" + sent + "\"";
  }
  return "query " + sample::DescribeDifference(got, expected);
}

// A code path "/600000/company.html": the code, or "" when it is no page path.
std::string PageCode(const std::string& path, const char* page) {
  // The tail includes its slash, so "/600000/company.html" has to be 7 + 13 = 20 characters long.
  // The length is tested first, which keeps the index accesses below within the path.
  const std::string tail = std::string("/") + page;
  if (path.size() != 7 + tail.size() || path[0] != '/' || path.compare(7, tail.size(), tail) != 0) return {};
  for (size_t k = 1; k < 7; ++k)
    if (path[k] < '0' || path[k] > '9') return {};
  return path.substr(1, 6);
}

// What to send back for one request.
struct Answer {
  SampleEndpoint endpoint = SampleEndpoint::Other;
  int status = 200;
  std::string contentType;
  std::string body;
  // Lets many answers point at one document instead of copying it into each of them; the pointer
  // keeps the text alive until the answer has been sent.
  std::shared_ptr<const std::string> sharedBody;  // used instead of body when set (large, cached)
  bool reset = false;                            // drop the connection instead of answering
  // How the answer goes out when a page fails in the way it is sent: its
  // encoding, its framing, its pace, what follows it. Unset: as it is.
  std::optional<PageFailure> delivery;
  std::string surplus;                           // the unrequested answer of SurplusAnswer
  bool onPurpose = false;                        // a configured failure
  std::string reason;                            // rejection reason (status 400/404)

  const std::string& Body() const { return sharedBody ? *sharedBody : body; }
};

Answer Reject(int status, std::string reason, SampleEndpoint endpoint = SampleEndpoint::Other) {
  Answer a;
  a.endpoint = endpoint;
  a.status = status;
  a.contentType = "text/plain; charset=utf-8";
  // The reason is copied into the body before the next line moves it away; swapping the two would
  // send an empty body.
  a.body = reason;
  a.reason = std::move(reason);
  return a;
}

Answer Ok(SampleEndpoint endpoint, const char* contentType, std::string body) {
  Answer a;
  a.endpoint = endpoint;
  a.contentType = contentType;
  a.body = std::move(body);
  return a;
}

// Status 0 stands for "nothing was sent". Because onPurpose is set, Record still counts the
// request under its endpoint although the status is not 200.
Answer Reset(SampleEndpoint endpoint) {
  Answer a;
  a.endpoint = endpoint;
  a.status = 0;
  a.reset = true;
  a.onPurpose = true;
  return a;
}

// The answer of a data centre that fails on purpose in the way asked for.
Answer DataCentreFailureAnswer(DataCentreFailure failure) {
  Answer a;
  switch (failure) {
    case DataCentreFailure::NoResponse: return Reset(SampleEndpoint::DataCentre);
    case DataCentreFailure::ServerError:
      a = Ok(SampleEndpoint::DataCentre, "text/html", "<html><body>500 Internal Server Error</body></html>");
      a.status = 500;
      break;
    case DataCentreFailure::MalformedJson:
      a = Ok(SampleEndpoint::DataCentre, kJson, "[{\"Code\":\"600000\",\"TotalScore\":72,\"JGCYD\":0.4");
      break;
    case DataCentreFailure::Empty: a = Ok(SampleEndpoint::DataCentre, kJson, "[]"); break;
    case DataCentreFailure::None: break;
  }
  a.onPurpose = true;
  return a;
}

}  // namespace

struct SampleService::Impl {
  explicit Impl(SampleService& service)
      : owner(service), server([this](SOCKET s, int) { return Serve(s); }) {}

  SampleService& owner;

  mutable SlimLock stateMutex;  // guards everything below
  SampleServiceStats stats;
  std::vector<SampleRequestRecord> log;
  int totalRequests = 0;          // valid total requests so far: the current pass is totalRequests - 1
  bool totalAnnounced = false;    // whether the last total request was answered with a total
  std::string announcedTotal;     // that total as text
  std::map<std::pair<std::string, bool>, int> pageFailuresSent;  // by code and concept page
  int listPasses = 0;   // first pages of today's stock list asked for: the current pass is listPasses - 1
  int pageRequests = 0; // valid page requests so far (for refuseAfter)

  std::once_flag dataCentreOnce;
  std::shared_ptr<const std::string> dataCentreBody;  // built on the first request

  // Atomic because Serve writes it and IdleMilliseconds reads it without taking stateMutex.
  std::atomic<int64_t> lastActivity{0};  // GetTickCount64 of the last request

  LoopbackCore server;  // last: its threads use everything above

  LoopbackCore::Ending Serve(SOCKET s);
  bool Send(SOCKET s, const Answer& answer, bool keepAlive);
  bool SendSlowly(SOCKET s, std::string_view bytes);
  bool Wait(int ms) { return server.Wait(ms); }
  Answer Handle(const HttpRequest& request);
  Answer HandleQuote(const HttpRequest& request);
  Answer HandlePage(const std::string& code, bool conceptPage);
  Answer HandleDataCentre(const HttpRequest& request);
  Answer HandleStockListPage(const HttpRequest& request);
  Answer HandleCostPage(const HttpRequest& request);
  void Record(const HttpRequest* request, const Answer& answer);

  // The data-centre document, built once (by Start, so that a benchmark's
  // first request does not pay for it).
  std::shared_ptr<const std::string> DataCentreBody() {
    std::call_once(dataCentreOnce, [this] {
      dataCentreBody = std::make_shared<const std::string>(sample::DataCentreDocument(owner.universe_, kDataCentrePageSize));
    });
    return dataCentreBody;
  }
};

LoopbackCore::Ending SampleService::Impl::Serve(SOCKET s) {
  using Ending = LoopbackCore::Ending;
  // The stream cannot be trusted after a malformed head: answer and close.
  const auto rejectAndClose = [&](const std::string& reason) {
    const Answer a = Reject(400, reason);
    Record(nullptr, a);
    SendAll(s, sample::ResponseHead(a.status, a.contentType, a.body.size(), false) + a.body);
    return Ending::Graceful;
  };
  std::string buffer;
  std::vector<char> chunk(64 * 1024);
  const auto receive = [&] {
    const int got = recv(s, chunk.data(), static_cast<int>(chunk.size()), 0);
    if (got > 0) buffer.append(chunk.data(), static_cast<size_t>(got));
    return got > 0;
  };
  bool open = true;
  int answered = 0;  // on this connection
  while (open && !server.Stopping()) {
    // Answer every complete request in the buffer.
    const size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
      if (buffer.size() > kMaxHead) return rejectAndClose("request head longer than 64 KB");
      if (!server.WaitReadable(s) || !receive()) break;
      continue;
    }
    HttpRequest request;
    const std::string fault = sample::ParseRequestHead(std::string_view(buffer).substr(0, headEnd), request);
    if (!fault.empty()) return rejectAndClose(fault);
    const size_t total = headEnd + 4 + request.contentLength;
    if (buffer.size() < total) {
      // Wait for the rest of the body (a GET of the program has none; read
      // it anyway so the connection stays in step, then reject it).
      if (!receive()) break;
      continue;
    }
    buffer.erase(0, total);
    lastActivity = static_cast<int64_t>(GetTickCount64());
    // A dropped connection: the request that comes after the last answer
    // meets a close, as when a server ends an idle connection just as the
    // request leaves.
    const int drop = owner.options_.dropConnectionEvery;
    if (drop > 0 && answered == drop) return Ending::Graceful;

    Answer answer = request.contentLength > 0 ? Reject(400, "a GET of the program carries no body") : Handle(request);
    Record(&request, answer);
    if (owner.options_.latencyMs > 0) Sleep(static_cast<DWORD>(owner.options_.latencyMs));
    if (answer.reset) return Ending::Reset;
    open = request.KeepAlive();
    if (!Send(s, answer, open)) break;
    ++answered;
  }
  return Ending::Graceful;
}

// One byte at a time, `trickleMs` apart.
bool SampleService::Impl::SendSlowly(SOCKET s, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if ((i > 0 && !Wait(owner.options_.trickleMs)) || !SendAll(s, bytes.substr(i, 1))) return false;
  }
  return true;
}

// False when the connection is to end after it.
bool SampleService::Impl::Send(SOCKET s, const Answer& answer, bool keepAlive) {
  const std::string& body = answer.Body();
  const std::string head = sample::ResponseHead(answer.status, answer.contentType, body.size(), keepAlive);
  auto sendWhole = [&] {
    if (body.size() >= 256 * 1024) return SendAll(s, head) && SendAll(s, body);
    const std::string bytes = head + body;
    return SendAll(s, bytes);
  };
  if (!answer.delivery) return sendWhole() && keepAlive;
  switch (*answer.delivery) {
    case PageFailure::ContentEncoding: {
      const std::string bytes =
          sample::ResponseHead(answer.status, answer.contentType, body.size(), keepAlive, "Content-Encoding: gzip\r\n") +
          body;
      return SendAll(s, bytes) && keepAlive;
    }
    case PageFailure::StatusLineThenClose: {
      const std::string line = head.substr(0, head.find("\r\n") + 2);
      SendAll(s, line);
      return false;
    }
    case PageFailure::TrickledHeaders:
      return SendSlowly(s, head) && SendAll(s, body) && keepAlive;
    case PageFailure::TrickledBody:
      return SendAll(s, head) && SendSlowly(s, body) && keepAlive;
    case PageFailure::MalformedChunk: {
      // The first chunk size is no hex number; the page follows as a proper
      // chunk a moment later.
      const std::string first = sample::ResponseHead(answer.status, answer.contentType, std::nullopt, keepAlive) + "zz\r\n";
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", body.size());
      const std::string rest = size + body + "\r\n0\r\n\r\n";
      return SendAll(s, first) && Wait(kLaterMs) && SendAll(s, rest) &&
             keepAlive;
    }
    case PageFailure::SurplusAnswer:
      return sendWhole() && Wait(kLaterMs) && SendAll(s, answer.surplus) && keepAlive;
    case PageFailure::ShortLength: {
      // The rest of the page stays on the connection after the announced end.
      const std::string bytes =
          sample::ResponseHead(answer.status, answer.contentType, body.size() * 3 / 4, keepAlive) + body;
      return SendAll(s, bytes) && keepAlive;
    }
    case PageFailure::CutChunk: {
      const size_t half = body.size() / 2;
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", half);
      const std::string first = sample::ResponseHead(answer.status, answer.contentType, std::nullopt, keepAlive) +
                                size + body.substr(0, half) + "\r\nzz\r\n";
      std::snprintf(size, sizeof size, "%zx\r\n", body.size() - half);
      const std::string rest = size + body.substr(half) + "\r\n0\r\n\r\n";
      return SendAll(s, first) && Wait(kLaterMs) && SendAll(s, rest) && keepAlive;
    }
    default: return sendWhole() && keepAlive;
  }
}

void SampleService::Impl::Record(const HttpRequest* request, const Answer& answer) {
  std::lock_guard lock(stateMutex);
  ++stats.requests;
  switch (answer.status == 200 || answer.onPurpose || answer.status == 500 ? answer.endpoint : SampleEndpoint::Other) {
    case SampleEndpoint::QuoteTotal: ++stats.quoteTotal; break;
    case SampleEndpoint::QuoteList: ++stats.quoteList; break;
    case SampleEndpoint::CompanyPage: ++stats.companyPages; break;
    case SampleEndpoint::ConceptPage: ++stats.conceptPages; break;
    case SampleEndpoint::DataCentre: ++stats.dataCentre; break;
    case SampleEndpoint::StockListPage: ++stats.stockListPages; break;
    case SampleEndpoint::CostPage: ++stats.costPages; break;
    case SampleEndpoint::Other: break;
  }
  if (answer.onPurpose) ++stats.failedOnPurpose;
  if (!answer.reason.empty()) {
    ++stats.rejected;
    if (stats.rejections.size() < kMaxRejections)
      stats.rejections.push_back((request ? request->target + ": " : std::string()) + answer.reason);
  }
  log.push_back({answer.endpoint, request ? request->target : std::string(), answer.reset ? 0 : answer.status,
                 answer.reason});
}

Answer SampleService::Impl::Handle(const HttpRequest& request) {
  if (request.method != "GET") return Reject(400, "method " + request.method + ", the program only sends GET");
  const std::string path = request.Path();
  const std::string company = PageCode(path, "company.html");
  const std::string conceptPage = PageCode(path, "concept.html");
  SampleEndpoint endpoint = SampleEndpoint::Other;
  if (path == kQuotePath) {
    endpoint = SampleEndpoint::QuoteList;
  } else if (path == kStockListPath) {
    endpoint = SampleEndpoint::StockListPage;
  } else if (path == kCostPagePath) {
    endpoint = SampleEndpoint::CostPage;
  } else if (path == kDataCentrePath) {
    endpoint = SampleEndpoint::DataCentre;
  } else if (!company.empty() || !conceptPage.empty()) {
    endpoint = company.empty() ? SampleEndpoint::ConceptPage : SampleEndpoint::CompanyPage;
    if (request.HasQuery()) return Reject(400, "a page request carries no query", endpoint);
  } else if (path == kQuotePath.substr(1)) {
    return Reject(400, "the quote-list path begins with a doubled slash: " + kQuotePath);
  } else {
    return Reject(400, "unknown path " + path);
  }
  const bool page = endpoint == SampleEndpoint::CompanyPage || endpoint == SampleEndpoint::ConceptPage;
  if (std::string fault = sample::CheckDefaultHeaders(request, page); !fault.empty()) return Reject(400, fault, endpoint);
  switch (endpoint) {
    case SampleEndpoint::DataCentre: return HandleDataCentre(request);
    case SampleEndpoint::StockListPage: return HandleStockListPage(request);
    case SampleEndpoint::CostPage: return HandleCostPage(request);
    case SampleEndpoint::CompanyPage: return HandlePage(company, false);
    case SampleEndpoint::ConceptPage: return HandlePage(conceptPage, true);
    default: return HandleQuote(request);
  }
}

Answer SampleService::Impl::HandleQuote(const HttpRequest& request) {
  const SampleServiceOptions& o = owner.options_;
  const std::string query = sample::PercentDecode(request.Query());
  // After this test the query is at least as long as the common head, which the offsets used
  // further down rely on.
  if (query.compare(0, kQuoteQueryHead.size(), kQuoteQueryHead) != 0)
    return Reject(400, "query " + sample::DescribeDifference(query, kQuoteQueryHead), SampleEndpoint::QuoteList);
  const bool totalRequest = query.find("&js=") != std::string::npos;
  // Held to the end so that the pass number, the announced total and the answer belong together
  // when several connections ask at once. Record locks the same non-recursive mutex, so it must
  // not be called from in here.
  std::lock_guard lock(stateMutex);
  if (totalRequest) {
    if (std::string fault = CheckQuery(query, TotalQuery(o.quoteToken), o.quoteToken); !fault.empty())
      return Reject(400, fault, SampleEndpoint::QuoteTotal);
    // Only a request that passed the check starts a new pass; a rejected one leaves both the count
    // and the last announced total as they were.
    const int pass = totalRequests++;
    const bool failing = o.quoteFailure != QuoteFailure::None && pass >= o.quoteFailureFromPass;
    // Withdrawn before the failure cases return, so after a failed total request a list request is
    // rejected instead of being matched against the total of an earlier pass.
    totalAnnounced = false;
    if (failing && o.quoteFailure == QuoteFailure::TotalNoResponse) return Reset(SampleEndpoint::QuoteTotal);
    if (failing && o.quoteFailure == QuoteFailure::NoTotal) {
      Answer a = Ok(SampleEndpoint::QuoteTotal, "text/javascript; charset=utf-8", "var FypozwIg={rank:[]}");
      a.onPurpose = true;
      return a;
    }
    const int total = owner.AnnouncedTotal(pass);
    totalAnnounced = true;
    announcedTotal = o.totalText.value_or(std::to_string(total));
    // Cuts out the template between "&js=", whose length is the 4, and "&token=". Both are certain
    // to be there because the whole query has just been compared.
    const std::string js = query.substr(query.find("&js=") + 4, query.find("&token=") - query.find("&js=") - 4);
    Answer a = Ok(SampleEndpoint::QuoteTotal, "text/javascript; charset=utf-8",
                  sample::TotalAnswer(js, owner.universe_, total, announcedTotal));
    a.onPurpose = o.totalText.has_value();
    return a;
  }
  const size_t sizeEnd = query.find('&', kQuoteQueryHead.size());
  const std::string pageSize = query.substr(kQuoteQueryHead.size(), sizeEnd - kQuoteQueryHead.size());
  // The page size is taken from the query itself, so this comparison covers everything but that
  // number. The number is compared below, as text: with totalText "abc" the list request has to
  // ask for pageSize=abc.
  if (std::string fault = CheckQuery(query, kQuoteQueryHead + pageSize + "&token=" + o.quoteToken, o.quoteToken);
      !fault.empty())
    return Reject(400, fault, SampleEndpoint::QuoteList);
  if (!totalAnnounced) return Reject(400, "list requested (pageSize=" + pageSize + ") without a total announced before", SampleEndpoint::QuoteList);
  if (pageSize != announcedTotal)
    return Reject(400, "pageSize=" + pageSize + " is not the total " + announcedTotal + " announced", SampleEndpoint::QuoteList);
  // totalAnnounced implies at least one total request, so this is 0 or more and names the pass
  // that request started.
  const int pass = totalRequests - 1;
  const bool failing = o.quoteFailure != QuoteFailure::None && pass >= o.quoteFailureFromPass;
  if (failing && o.quoteFailure == QuoteFailure::ListNoResponse) return Reset(SampleEndpoint::QuoteList);
  Answer a = Ok(SampleEndpoint::QuoteList, "text/javascript; charset=utf-8",
                sample::ListAnswer(owner.universe_, failing && o.quoteFailure == QuoteFailure::NoRows ? 0 : owner.ListedCount(pass)));
  a.onPurpose = failing && o.quoteFailure == QuoteFailure::NoRows;
  return a;
}

Answer SampleService::Impl::HandlePage(const std::string& code, bool conceptPage) {
  const SampleEndpoint endpoint = conceptPage ? SampleEndpoint::ConceptPage : SampleEndpoint::CompanyPage;
  const long index = owner.universe_.Find(code);
  if (index < 0) return Reject(404, "no stock " + code + " in the sample universe", endpoint);
  const size_t i = static_cast<size_t>(index);
  const SampleServiceOptions& o = owner.options_;
  auto page = [&](size_t k) {
    return conceptPage ? sample::ConceptPage(owner.universe_, k, o.pageLayout)
                       : sample::CompanyPage(owner.universe_, k, o.pageLayout);
  };
  const char* html = "text/html; charset=gbk";
  if (o.refuseAfter > 0) {
    std::lock_guard lock(stateMutex);
    if (++pageRequests >= o.refuseAfter) {
      ++stats.refused;
      Answer a = Ok(endpoint, html, "<html><head><title>403 Forbidden</title></head><body>Forbidden</body></html>");
      a.status = 403;
      a.onPurpose = true;
      return a;
    }
  }
  if (owner.IsWrongStockPage(code, conceptPage)) {
    Answer a = Ok(endpoint, html, page((i + 1) % owner.universe_.size()));
    a.onPurpose = true;
    return a;
  }
  if (!owner.IsFailingPage(code, conceptPage)) return Ok(endpoint, html, page(i));
  if (o.failingPageTimes > 0) {
    std::lock_guard lock(stateMutex);
    int& sent = pageFailuresSent[{code, conceptPage}];
    if (sent >= o.failingPageTimes) return Ok(endpoint, html, page(i));
    ++sent;
  }
  Answer a;
  switch (o.pageFailure) {
    case PageFailure::ConnectionReset: return Reset(endpoint);
    case PageFailure::ServerError: {
      const std::string status = std::to_string(o.failingPageStatus);
      a = Ok(endpoint, html, "<html><body><h1>" + status + " " + "Error</h1></body></html>");
      a.status = o.failingPageStatus;
      break;
    }
    case PageFailure::EmptyBody: a = Ok(endpoint, html, ""); break;
    case PageFailure::SurplusAnswer: {
      // The next stock's page, as if it had been asked for.
      a = Ok(endpoint, html, page(i));
      const std::string next = page((i + 1) % owner.universe_.size());
      a.surplus = sample::ResponseHead(200, html, next.size(), true) + next;
      break;
    }
    default: a = Ok(endpoint, html, page(i)); break;
  }
  if (o.pageFailure != PageFailure::ServerError && o.pageFailure != PageFailure::EmptyBody) a.delivery = o.pageFailure;
  a.onPurpose = true;
  return a;
}

Answer SampleService::Impl::HandleDataCentre(const HttpRequest& request) {
  const SampleServiceOptions& o = owner.options_;
  const std::string query = sample::PercentDecode(request.Query());
  if (std::string fault = CheckQuery(query, DataCentreQuery(o.dataCentreToken), o.dataCentreToken); !fault.empty())
    return Reject(400, fault, SampleEndpoint::DataCentre);
  // Tested after the query, so a wrong request still gets its 400 while a failure is configured.
  if (o.dataCentreFailure != DataCentreFailure::None) return DataCentreFailureAnswer(o.dataCentreFailure);
  Answer a = Ok(SampleEndpoint::DataCentre, kJson, {});
  a.sharedBody = DataCentreBody();
  return a;
}

Answer SampleService::Impl::HandleStockListPage(const HttpRequest& request) {
  const SampleServiceOptions& o = owner.options_;
  const std::string query = sample::PercentDecode(request.Query());
  const std::string number = PageNumberOf(query, "pn=");
  if (std::string fault = CheckQuery(query, StockListQuery(number, o.stockListToken), o.stockListToken, "&ut=");
      !fault.empty() || number.empty() || number[0] == '0')
    return Reject(400, fault.empty() ? "page number pn=" + number : fault, SampleEndpoint::StockListPage);
  const int page = std::stoi(number);
  std::lock_guard lock(stateMutex);
  if (page == 1) ++listPasses;
  const int pass = std::max(0, listPasses - 1);
  const bool failing = o.quoteFailure != QuoteFailure::None && pass >= o.quoteFailureFromPass;
  if (failing && (o.quoteFailure == QuoteFailure::TotalNoResponse || o.quoteFailure == QuoteFailure::ListNoResponse))
    return Reset(SampleEndpoint::StockListPage);
  const int listed = failing && o.quoteFailure == QuoteFailure::NoRows ? 0 : owner.ListedCount(pass);
  const long long from = static_cast<long long>(page - 1) * kStockListPageSize;
  const int rows = static_cast<int>(std::clamp<long long>(listed - from, 0, kStockListPageSize));
  std::string body = sample::StockListPageAnswer(owner.universe_, static_cast<size_t>(from), rows,
                                                 owner.AnnouncedTotal(pass), o.listShape == ListShape::Object);
  if (failing && o.quoteFailure == QuoteFailure::NoTotal) {
    const size_t at = body.find("\"total\":");
    if (at != std::string::npos) body.erase(at, body.find(',', at) + 1 - at);
  }
  Answer a = Ok(SampleEndpoint::StockListPage, kJson, std::move(body));
  a.onPurpose = failing;
  return a;
}

Answer SampleService::Impl::HandleCostPage(const HttpRequest& request) {
  const SampleServiceOptions& o = owner.options_;
  const std::string query = sample::PercentDecode(request.Query());
  const std::string number = PageNumberOf(query, "pageNumber=");
  if (std::string fault = CheckQuery(query, CostPageQuery(number, o.costPageToken), o.costPageToken); !fault.empty() ||
      number.empty() || number[0] == '0')
    return Reject(400, fault.empty() ? "page number pageNumber=" + number : fault, SampleEndpoint::CostPage);
  if (o.dataCentreFailure != DataCentreFailure::None) {
    Answer a = DataCentreFailureAnswer(o.dataCentreFailure);
    a.endpoint = SampleEndpoint::CostPage;
    if (o.dataCentreFailure == DataCentreFailure::Empty) a.body = sample::CostPageAnswer(owner.universe_, 0, 0, 0, 0);
    return a;
  }
  const int count = static_cast<int>(std::min(owner.universe_.size(), kDataCentrePageSize));
  const int pages = (count + kCostPageSize - 1) / kCostPageSize;
  const long long from = static_cast<long long>(std::stoi(number) - 1) * kCostPageSize;
  const int rows = static_cast<int>(std::clamp<long long>(count - from, 0, kCostPageSize));
  return Ok(SampleEndpoint::CostPage, kJson,
            sample::CostPageAnswer(owner.universe_, static_cast<size_t>(from), rows, pages, count));
}

SampleService::SampleService(SampleServiceOptions options)
    : options_(std::move(options)), universe_(options_.stockCount, options_.seed, options_.day), impl_(std::make_unique<Impl>(*this)) {}

SampleService::~SampleService() { Stop(); }

bool SampleService::Start() {
  Impl& m = *impl_;
  if (options_.dataCentreFailure == DataCentreFailure::None) m.DataCentreBody();
  // Set before the server starts, so the idle time counts from here and a first request cannot
  // have its own time overwritten by this one.
  m.lastActivity = static_cast<int64_t>(GetTickCount64());
  return m.server.Start(options_.port);
}

void SampleService::Stop() { impl_->server.Stop(); }

uint16_t SampleService::Port() const { return impl_->server.Port(); }

std::string SampleService::Host() const { return "127.0.0.1:" + std::to_string(Port()); }

// Listed codes fail for both pages. Otherwise a generator seeded from the seed, the code and the
// kind of page is drawn once, so the result is the same on each call and does not depend on the
// order of requests.
bool SampleService::IsFailingPage(const std::string& code, bool conceptPage) const {
  if (std::find(options_.failingPageCodes.begin(), options_.failingPageCodes.end(), code) !=
      options_.failingPageCodes.end())
    return true;
  if (options_.failingPageShare <= 0) return false;
  sample::Random random(sample::StockSeed(options_.seed, code, conceptPage ? 201 : 202));
  return random.Unit() < options_.failingPageShare;
}

bool SampleService::IsWrongStockPage(const std::string& code, bool conceptPage) const {
  if (options_.wrongStockShare <= 0 || universe_.size() < 2) return false;
  sample::Random random(sample::StockSeed(options_.seed, code, conceptPage ? 203 : 204));
  return random.Unit() < options_.wrongStockShare;
}

// With 5000 stocks, a change of 10 between passes announces 4990 in pass 0 and 5000 from pass 1
// on; with -10 it is 5000 first and 4990 later. Only a positive listChange is subtracted here, so
// 3 turns the 4990 into 4987; a negative one takes effect in ListedCount.
int SampleService::AnnouncedTotal(int pass) const {
  const int size = static_cast<int>(universe_.size());
  const int between = options_.listChangeBetweenPasses;
  int visible = size;
  if (between > 0 && pass == 0) visible = size - between;
  if (between < 0 && pass > 0) visible = size + between;
  return std::max(0, visible - std::max(0, options_.listChange));
}

// Applies listChange to the announced number: 4997 + 3 gives 5000 rows, 5000 - 3 gives 4997. The
// clamp matters for small universes: with 5 stocks and a change of 8 the total is 0 and the sum 8,
// but 5 rows are listed.
int SampleService::ListedCount(int pass) const {
  const int change = options_.listChange;
  const int announced = AnnouncedTotal(pass);
  return std::clamp(announced + change, 0, static_cast<int>(universe_.size()));
}

SampleServiceStats SampleService::Stats() const {
  std::lock_guard lock(impl_->stateMutex);
  SampleServiceStats stats = impl_->stats;
  // The server core keeps the connection count, so it is filled into the copy here and not
  // maintained in the shared stats.
  stats.connections = impl_->server.ConnectionCount();
  return stats;
}

// Returns a copy made under the lock, since connection threads may go on appending to the log.
std::vector<SampleRequestRecord> SampleService::RequestLog() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->log;
}

int64_t SampleService::IdleMilliseconds() const {
  return static_cast<int64_t>(GetTickCount64()) - impl_->lastActivity;
}

}  // namespace vb
