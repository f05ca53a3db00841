// The sample service: the three web services Vellbrook reads, imitated on
// 127.0.0.1 so that collection runs and is tested offline.
//
// One HTTP/1.1 server (keep-alive, Content-Length, one thread per
// connection, on the server core of loopback_core.h) answers both the older
// and today's requests of all three on one port (the paths are listed at
// SampleService), so the three hosts of the program's settings are all
// Host().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/sample-service/sample_pages.h"
#include "tools/sample-service/sample_universe.h"

namespace vb {

// How a failing page fails.
enum class PageFailure {
  ConnectionReset,      // the connection is reset before any answer (status 0 for the client)
  ServerError,          // SampleServiceOptions::failingPageStatus (500) with a short text body
  EmptyBody,            // HTTP 200 with Content-Length 0
  ContentEncoding,      // HTTP 200 with "Content-Encoding: gzip", which the client never asks for
  StatusLineThenClose,  // "HTTP/1.1 200 OK", then the connection closes
  TrickledHeaders,      // the page, its head sent one byte every trickleMs
  TrickledBody,         // the page, its head at once and its body one byte every trickleMs
  MalformedChunk,       // chunked, with a chunk size that is no hex number; the page follows later
  SurplusAnswer,        // the page, then a second answer nobody asked for on the same connection
  ShortLength,          // the whole page at once under a Content-Length of three quarters of it
  CutChunk,             // chunked: the first half of the page, a chunk size that is no hex number, the rest later
};

// How the quote list fails (see SampleServiceOptions::quoteFailure).
enum class QuoteFailure {
  None,
  TotalNoResponse,  // the total request (pageSize=1) is reset, no answer
  ListNoResponse,   // the list request is reset, no answer
  NoTotal,          // the total answer lacks "total:"
  NoRows,           // the list answer holds no row
};

// How the data centre fails.
enum class DataCentreFailure {
  None,
  NoResponse,     // the connection is reset, no answer
  ServerError,    // HTTP 500
  MalformedJson,  // HTTP 200, a body that is not JSON
  Empty,          // HTTP 200, a valid document without records: []
};

inline constexpr const char* kSampleQuoteToken = "e1a94f3b8d27c06e5b9a1f48d3c72e0b";
inline constexpr const char* kSampleDataCentreToken = "3d8e6b0c5a7e91d2c4b8f06a1e3d5c97";
inline constexpr const char* kSampleStockListToken = "bd1d9ddb04089700cf9c27f6f7426281";
inline constexpr const char* kSampleCostPageToken = "894050c76af8597a853f5b408b759f5d";

// How today's stock list writes its rows.
enum class ListShape {
  List,    // "diff":[{...},...]
  Object,  // "diff":{"0":{...},"1":{...},...}
};

struct SampleServiceOptions {
  int stockCount = 5000;  // stocks in the universe (both markets, code order)
  uint32_t seed = 1;      // everything generated follows from it
  int day = 0;            // the universe on this sample day (SampleUniverse); 0: no days
  uint16_t port = 0;      // 0: any free port (read it back with Port())
  int latencyMs = 0;      // wait before each answer, milliseconds

  // Pages (company and concept) that fail: a share of all pages, picked
  // deterministically from the seed, plus the pages of the listed codes.
  // IsFailingPage() tells which.
  double failingPageShare = 0;  // 0 to 1
  std::vector<std::string> failingPageCodes;  // both pages of these codes fail
  PageFailure pageFailure = PageFailure::ConnectionReset;
  int failingPageStatus = 500;  // status of PageFailure::ServerError
  int trickleMs = 1000;         // pause between two trickled bytes
  // A failing page fails this many times and then answers; 0: always.
  int failingPageTimes = 0;
  // Each connection is closed without a word after this many answers
  // ("Connection: close" is never sent): the next request on it is read
  // and meets the close, unanswered, as when a server drops a kept
  // connection just as a request leaves; 0: connections stay open.
  int dropConnectionEvery = 0;

  PageLayout pageLayout = PageLayout::Classic;  // how the pages are laid out
  ListShape listShape = ListShape::List;         // today's stock list

  // Every page request from the N-th (1-based, counted over both page
  // kinds) on is answered 403; 0: none.
  int refuseAfter = 0;
  // A share of pages (0 to 1, picked from the seed like failing pages)
  // carry the next stock's page, its title included, in place of their own.
  double wrongStockShare = 0;

  // The list changes between the two quote-list requests: the list answer
  // carries this many rows more (positive) or fewer (negative) than the
  // total answer announced. Positive: the total announces stockCount - n and
  // the list holds every stock; negative: the total announces stockCount and
  // the list leaves out the last n stocks in code order.
  int listChange = 0;
  // The list changes between passes (a pass is one total request and one
  // list request). Positive n: the first pass sees the first stockCount - n
  // stocks, later passes see all. Negative n: the first pass sees all, later
  // passes leave out the last n stocks.
  int listChangeBetweenPasses = 0;

  // The total answer writes this text after "total:" instead of the number
  // of stocks (a total that is no positive whole number: "abc", "0", "-5", "").
  std::optional<std::string> totalText;

  QuoteFailure quoteFailure = QuoteFailure::None;
  int quoteFailureFromPass = 0;  // 0-based pass from which quoteFailure applies

  DataCentreFailure dataCentreFailure = DataCentreFailure::None;

  std::string quoteToken = kSampleQuoteToken;
  std::string dataCentreToken = kSampleDataCentreToken;
  std::string stockListToken = kSampleStockListToken;  // today's list (its ut parameter)
  std::string costPageToken = kSampleCostPageToken;    // today's data centre
};

enum class SampleEndpoint { QuoteTotal, QuoteList, CompanyPage, ConceptPage, DataCentre, StockListPage, CostPage, Other };

// One answered (or dropped) request.
struct SampleRequestRecord {
  SampleEndpoint endpoint = SampleEndpoint::Other;
  std::string target;  // request target as received (path and query)
  int status = 0;      // status sent; 0 when the connection was reset instead
  std::string reason;  // why it was rejected (status 400/404/405), else empty
};

// Counters since Start() (a snapshot; see SampleService::Stats()).
struct SampleServiceStats {
  int64_t connections = 0;     // connections accepted
  int64_t requests = 0;        // requests read (answered, rejected or reset)
  int64_t quoteTotal = 0;      // valid total requests
  int64_t quoteList = 0;       // valid list requests
  int64_t companyPages = 0;    // valid company-page requests
  int64_t conceptPages = 0;    // valid concept-page requests
  int64_t dataCentre = 0;      // valid data-centre requests
  int64_t stockListPages = 0;  // valid requests of today's stock list
  int64_t costPages = 0;       // valid requests of today's data centre
  int64_t refused = 0;         // pages answered 403 (refuseAfter)
  int64_t failedOnPurpose = 0; // answers replaced by a configured failure
  int64_t rejected = 0;        // answered 400/404/405
  std::vector<std::string> rejections;  // reasons, in order (the first 1,000)
};

// Every request is checked against what the program must send: method GET,
// the exact path and query (percent-encoding decoded before comparing), the
// tokens, and the five default headers with a Referer equal to the URL (a
// page request may instead carry a browser's User-Agent, the site's root as
// Referer and "Accept-Language: zh-CN,zh;q=0.9"). A
// request that differs gets 400 with the reason as the body, and the reason
// is kept in the rejection list so a test can show it.
//
// Tests and benchmarks link the library and start the service in-process;
// the program sample-service.exe (main.cpp) wraps it for the command line.
// The answers come from a SampleUniverse, which tests read to know the
// expected rows.
//
// What it answers:
//   - today's stock list "/api/qt/clist/get?pn=P&pz=100...", JSON pages of
//     100 rows (`diff` a list, or an object with ListShape::Object);
//   - today's data centre "/api/data/v1/get?reportName=RPT_DMSK_TS_STOCKNEW...",
//     JSON pages of 500 records;
//   - the quote list  "//EM_Finance2014NumericApplication/JS.aspx?..."
//     (the total request with pageSize=1 and the js template, then the list
//     request with pageSize=<total>), UTF-8;
//   - the basic-data pages "/<code>/company.html" and "/<code>/concept.html",
//     GBK HTML of 30 to 60 KB, in one of three layouts (sample_pages.h);
//   - the data centre "/em_mutisvcexpandinterface/api/js/get?type=QGQP_LB...",
//     a UTF-8 JSON array with one record per stock (at most 100,000, the page
//     size the query asks for).
class SampleService {
 public:
  explicit SampleService(SampleServiceOptions options = {});
  ~SampleService();  // stops
  SampleService(const SampleService&) = delete;
  SampleService& operator=(const SampleService&) = delete;

  // Listens on 127.0.0.1 and serves on background threads. False when the
  // port cannot be bound (or Start was already called).
  bool Start();
  // Closes the listener and every connection and joins the threads.
  void Stop();

  uint16_t Port() const;
  std::string Host() const;  // "127.0.0.1:<port>", the host of all three services

  const SampleServiceOptions& options() const { return options_; }
  const SampleUniverse& universe() const { return universe_; }

  // True when the page of this code fails on purpose. `conceptPage` picks the
  // concept page, else the company page.
  bool IsFailingPage(const std::string& code, bool conceptPage) const;
  // True when the page of this code carries another stock's (wrongStockShare).
  bool IsWrongStockPage(const std::string& code, bool conceptPage) const;

  // How many stocks the total request of `pass` (0-based) announces, and how
  // many rows its list request returns: the first that many of the universe
  // in code order.
  int AnnouncedTotal(int pass) const;
  int ListedCount(int pass) const;

  SampleServiceStats Stats() const;
  std::vector<SampleRequestRecord> RequestLog() const;  // every request, in order
  // Milliseconds since the last request was read (or since Start).
  int64_t IdleMilliseconds() const;

 private:
  struct Impl;
  SampleServiceOptions options_;
  SampleUniverse universe_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vb
