// The stock universe: market, code and name of every A-share, from the
// stock-list service of the chosen services (settings.h), today's paged
// list or the older quote list (FetchStockUniverse tells both). Either way
// the rows land in `JobContext::stocks`, and stock i is row i.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collect/job_context.h"

namespace vb {

struct StockUniverse {
  bool available = false;  // false: the list could not be had (see below)
  std::string totalText;   // the total as the list wrote it
  int count = 0;           // rows: the stocks the job walks
};

// The two request URLs of the older list (UTF-8; the template holds a
// full-width comma).
std::string QuoteTotalUrl(const Settings& settings);
std::string QuoteListUrl(const Settings& settings, std::string_view totalText);
// Page `page` (from 1) of today's list.
std::string StockListPageUrl(const Settings& settings, int page);

// Fetches the list of the chosen services:
//  - current: today's paged list, "/api/qt/clist/get?pn=P&pz=100...", a JSON
//    answer {"data":{"total":N,"diff":[{"f12":code,"f13":market,"f14":name},
//    ...]}} of at most 100 rows, `diff` a list or an object of members "0",
//    "1", ...; pages 1, 2, ... in code order until the rows reach the total
//    or a page brings none (`data` null: past the end). A page that fails
//    is asked once more after a rest of `restMs`; one that fails again
//    fails the list, and so does a first page without a total (refused).
//  - classic: the older quote list in two requests: the first asks for one
//    row only and serves to learn the total (its answer fills the request's
//    `js` template, "...，total:NNNN}"); the second asks for a page exactly
//    that large, whose rows `JobContext::QuoteRegex` matches (market = group
//    1, code = group 2, name = group 3).
// Not available when a request got no usable answer (see
// FetchArgs::answered; today's pages after their one retry), when the
// total is no positive whole number ("abc", "0", "-5", "" or none at all),
// or when no row came.
StockUniverse FetchStockUniverse(JobContext& context);

// The rows of the older list answer's body (UTF-8), matched into
// `QuoteRegex` and kept in `stocks`; returns how many.
int MatchStockRows(JobContext& context, std::string_view listBody);

// One page of today's list as read from its body (UTF-8 JSON).
struct StockListPage {
  bool read = false;      // a JSON answer of the list: a `data` object, or null beside "rc"
  std::string totalText;  // data.total
  int listed = 0;         // rows the page brought, those left out included
  std::vector<StockRow> rows;  // its rows with a six-digit code and market 1 or 0, in order
};
StockListPage ReadStockListPage(std::string_view body);

// Market and code of stock i (from 1) of the last fetch.
std::string StockMarket(const JobContext& context, int i);
std::string StockCode(const JobContext& context, int i);

}  // namespace vb
