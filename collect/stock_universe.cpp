#include "collect/stock_universe.h"

#include <climits>

#include "collect/number_text.h"
#include "collect/run_frame.h"
#include "web/http_client.h"
#include "web/response_decoding.h"

namespace vb {
namespace {

constexpr char kQuotePath[] =
    "//EM_Finance2014NumericApplication/JS.aspx?type=CT&cmd=C._A&sty=FCOIATA&sortType=(Code)&sortRule=1"
    "&page=1&pageSize=";

constexpr char kTotalPattern[] = "total:(.*?)}";

// A double quote, 25 lazy fields each followed by a comma, a 26th field and
// the closing quote: one row text of the list.
constexpr char kRowPattern[] =
    "\"(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),"
    "(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?)\"";

}  // namespace

std::string QuoteTotalUrl(const Settings& settings) {
  return "http://" + settings.quoteHost + kQuotePath +
         "1&&js=var%20FypozwIg={rank:[(x)]，total:(tot)}&token=" + settings.quoteToken +
         "&jsName=quote_123&_g=0.628606915911589&_=1517381191240";
}

std::string QuoteListUrl(const Settings& settings, std::string_view totalText) {
  return "http://" + settings.quoteHost + kQuotePath + std::string(totalText) + "&token=" + settings.quoteToken;
}

StockUniverse FetchStockUniverse(JobContext& context) {
  const Settings& settings = *context.settings;
  StockUniverse universe;
  bool answered = false;
  const std::string first = Utf8ToGbk(
      JobFetch(context, {.url = QuoteTotalUrl(settings),
                         .timeout = settings.timeoutSeconds,
                         .answered = &answered,
                         .maxBodyBytes = ListAnswerLimit(settings)}));
  context.TotalRegex.Search(kTotalPattern, first);
  universe.totalText = context.TotalRegex.GetSubMatch(1, 1);
  // Without an answer or a count of stocks there is nothing to ask the
  // second time.
  if (!answered || !WholeNumber(universe.totalText, 1, INT_MAX)) {
    context.QuoteRegex = RegexObject();
    context.quoteListText.clear();
    return universe;
  }

  answered = false;
  const std::string list = JobFetch(
      context,
      {.url = QuoteListUrl(settings, universe.totalText),
       .timeout = settings.timeoutSeconds,
       .answered = &answered,
       .maxBodyBytes = ListAnswerLimit(settings)});
  universe.count = MatchStockRows(context, list);
  universe.available = answered && universe.count > 0;
  return universe;
}

int MatchStockRows(JobContext& context, std::string_view listBody) {
  context.quoteListText = Utf8ToGbk(listBody);
  context.QuoteRegex.Search(kRowPattern, context.quoteListText);
  return context.QuoteRegex.MatchCount();
}

std::string StockMarket(const JobContext& context, int i) { return context.QuoteRegex.GetSubMatch(i, 1); }
std::string StockCode(const JobContext& context, int i) { return context.QuoteRegex.GetSubMatch(i, 2); }

}  // namespace vb
