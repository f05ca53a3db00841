// The stock universe: market and code of every A-share, from the quote list.
//
// Two requests: the first asks for one row only and serves to learn the
// total (its answer fills the request's `js` template, "...，total:NNNN}");
// the second asks for a page exactly that large. The universe is not copied
// anywhere: it stays as the row matches of `JobContext::QuoteRegex`, and
// stock i is match i (market = group 1, code = group 2).
#pragma once

#include <string>
#include <string_view>

#include "collect/job_context.h"

namespace vb {

struct StockUniverse {
  bool available = false;  // false: the list could not be had (see below)
  std::string totalText;   // the total as the quote list wrote it
  int count = 0;           // row matches: the stocks the job walks
};

// The two request URLs (UTF-8; the template holds a full-width comma).
std::string QuoteTotalUrl(const Settings& settings);
std::string QuoteListUrl(const Settings& settings, std::string_view totalText);

// Fetches both pages of the quote list and matches their rows. Not
// available when a request got no usable answer (see FetchArgs::answered),
// when the first answer's total is no positive whole number ("abc", "0",
// "-5", "" or no "total:" at all), or when the second holds no row.
StockUniverse FetchStockUniverse(JobContext& context);

// The rows of the list answer's body (UTF-8), matched into `QuoteRegex`;
// returns how many.
int MatchStockRows(JobContext& context, std::string_view listBody);

// Market and code of stock i (from 1) of the last fetch.
std::string StockMarket(const JobContext& context, int i);
std::string StockCode(const JobContext& context, int i);

}  // namespace vb
