// OrderedPageFetcher: the pages of one pass of a job, fetched over up to
// `Settings::connections` connections at once and handed back in list order.
//
// The job takes the next page (`Take`) for each record and fills its row as
// before. With one connection `Take` makes the request then and there on
// the job's thread; with more, helper threads fetch at most `connections`
// pages ahead, so rows, progress and the export keep the order and bytes of
// a one-connection run. Each connection is a `WebRequest` of its own
// (web/http_client.h), and each request goes through `JobFetch`
// (run_frame.h) with the job's time-out, so failures and a cancel are those
// of one request. Only the job's thread reads the stock list (`urlOf`).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "collect/job_context.h"

namespace vb {

// One page as a request left it.
struct FetchedPage {
  std::string body;       // the body bytes; empty when the request failed
  bool answered = false;  // FetchArgs::answered
  int status = 0;         // HTTP status; 0 when there was no response
  std::string failure;    // FetchArgs::failure: why the answer is not usable
};

struct PageFetcherArgs {
  int count = 0;        // pages of the pass, indexes 0 to count - 1
  int connections = 1;  // pages fetched at once, 1 to 8; 1: each on `Take`, inline
  // The URL of page i; called on the job's thread only (from `Take`).
  std::function<std::string(int)> urlOf;
  // The code of the stock page i must be, when it names one; called with
  // `urlOf`. Unset: no check. A page naming another stock is no usable
  // answer, and its connection is not used again (FetchArgs::acceptBody).
  std::function<std::string(int)> stockOf;
};

// The request header lines of a page (FetchArgs::headers): with today's
// services those of a browser coming from the site, "User-Agent" of a
// current browser, "Referer" the site's root and "Accept-Language:
// zh-CN,zh;q=0.9"; with the older ones none (the default headers).
std::string PageRequestHeaders(const Settings& settings);

// The title of a page: its bytes from "<title" (any letter case) up to the
// next "</title", or 300 bytes when that is missing; empty when the page
// has none. `body` is the page's bytes (GBK), read up to the first NUL.
std::string_view PageTitle(std::string_view body);

// The code of the stock a page names: the "(CODE)" of its title, else the
// value of a "stockCode"/"stockcode" (in double or single quotes); empty
// when it names none. `body` is the page's bytes (GBK); only ASCII is
// looked at.
std::string PageStockCode(std::string_view body);

// `HoldFrom` keeps the fetcher from asking for pages from a given index on,
// until lifted: a job's rest at every thousand records pauses every
// connection, since by the rest every page before it is taken and none
// after it has been asked for.
//
// A page that names a stock (PageStockCode) other than the one asked for
// is no usable answer: it is what a connection out of step hands back.
//
// The destructor stops the helper threads; a request still out ends by its
// own time-out first. With several connections the context's RequestWait
// (request_wait.h) is called from the helper threads, several at once.
class OrderedPageFetcher {
 public:
  OrderedPageFetcher(JobContext& context, PageFetcherArgs args);
  ~OrderedPageFetcher();
  OrderedPageFetcher(const OrderedPageFetcher&) = delete;
  OrderedPageFetcher& operator=(const OrderedPageFetcher&) = delete;

  // Page i; every page is taken once, in order (0, 1, 2, ...). Waits until
  // its request has ended; after a cancel returns at once with no answer.
  // Taking a page lifts a hold that would keep it from being asked for.
  // A page is answered only when its document ends ("</html>") within the
  // bound of a page (Settings::maxAnswerMb), and asked for only once its URL
  // was handed out; a cancelled run sends nothing more.
  FetchedPage Take(int i);

  // Pages from index `first` on are not asked for until the next call
  // (pass `count` or more to lift the hold).
  void HoldFrom(int first);

 private:
  struct Shared;
  JobContext& context_;
  PageFetcherArgs args_;
  std::shared_ptr<Shared> shared_;  // null with one connection
  std::unique_ptr<WebRequest> connection_;  // the one connection, when there is no Shared
};

}  // namespace vb
