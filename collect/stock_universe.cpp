#include "collect/stock_universe.h"

#include <climits>
#include <optional>

#include "collect/number_text.h"
#include "collect/progress.h"
#include "collect/run_frame.h"
#include "web/http_client.h"
#include "web/json_object.h"
#include "web/response_decoding.h"

namespace vb {
namespace {

// Ends at "pageSize=" so that each URL builder can append the size directly.
constexpr char kQuotePath[] =
    "//EM_Finance2014NumericApplication/JS.aspx?type=CT&cmd=C._A&sty=FCOIATA&sortType=(Code)&sortRule=1"
    "&page=1&pageSize=";

// The lazy group stops at the first closing brace: "total:5312}" gives "5312".
constexpr char kTotalPattern[] = "total:(.*?)}";

// A double quote, 25 lazy fields each followed by a comma, a 26th field and
// the closing quote: one row text of the list.
constexpr char kRowPattern[] =
    "\"(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),"
    "(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?),(.*?)\"";

// Today's list: Shenzhen main board and ChiNext, Shanghai main board and
// STAR, code order, code, market and name only.
constexpr char kListPath[] = "/api/qt/clist/get?pn=";
constexpr char kListQuery[] =
    "&pz=100&po=0&np=1&ut={token}&fltt=2&invt=2&fid=f12&fs=m:0+t:6,m:0+t:80,m:1+t:2,m:1+t:23&fields=f12,f13,f14";
// More pages than this are never asked for (100,000 stocks).
constexpr int kMaxListPages = 1000;

bool IsStockCode(std::string_view code) {
  if (code.size() != 6) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void ForgetList(JobContext& context) {
  context.QuoteRegex = RegexObject();
  context.quoteListText.clear();
  context.stocks.clear();
}

StockUniverse FetchClassicUniverse(JobContext& context) {
  const Settings& settings = *context.settings;
  StockUniverse universe;
  bool answered = false;
  int status = 0;
  // A list that cannot be had goes into the failure log (not after a cancel).
  auto logFailure = [&](const std::string& url, std::string_view error) {
    if (context.cancelled) return;
    LogPage(context, {.code = "stock list", .url = url, .status = status, .error = error});
  };
  std::string failure;  // why the last answer was not usable
  const std::string totalUrl = QuoteTotalUrl(settings);
  const std::string first = Utf8ToGbk(JobFetch(
      context, {.url = totalUrl, .status = &status, .timeout = settings.timeoutSeconds, .answered = &answered,
                 .maxBodyBytes = ListAnswerLimit(settings), .failure = &failure}));
  context.TotalRegex.Search(kTotalPattern, first);
  universe.totalText = context.TotalRegex.GetSubMatch(1, 1);
  // Without an answer or a count of stocks there is nothing to ask the
  // second time.
  if (!answered || !WholeNumber(universe.totalText, 1, INT_MAX)) {
    logFailure(totalUrl, answered ? "no count of stocks in the answer" : UnusableAnswerError(status, failure));
    ForgetList(context);
    return universe;
  }

  answered = false;
  status = 0;
  const std::string listUrl = QuoteListUrl(settings, universe.totalText);
  const std::string list = JobFetch(
      context, {.url = listUrl, .status = &status, .timeout = settings.timeoutSeconds, .answered = &answered,
                 .maxBodyBytes = ListAnswerLimit(settings), .failure = &failure});
  universe.count = MatchStockRows(context, list);
  universe.available = answered && universe.count > 0;
  if (!universe.available) logFailure(listUrl, answered ? "no stock rows in the answer" : UnusableAnswerError(status, failure));
  return universe;
}

// One page of today's list, asked once more after a rest when it fails;
// a page that fails both times goes into the failure log.
StockListPage FetchListPage(JobContext& context, int page) {
  const Settings& settings = *context.settings;
  const std::string url = StockListPageUrl(settings, page);
  bool answered = false;
  int status = 0;
  std::string failure;  // why the last answer was not usable
  for (int attempt = 0; attempt < 2 && !context.cancelled; ++attempt) {
    if (attempt > 0) RestWithCountdown(context, settings.restMs);
    answered = false;
    status = 0;
    const std::string body = JobFetch(
        context, {.url = url, .status = &status, .timeout = settings.timeoutSeconds, .answered = &answered,
                 .maxBodyBytes = ListAnswerLimit(settings), .failure = &failure});
    if (!answered) continue;
    StockListPage read = ReadStockListPage(body);
    if (read.read) return read;
  }
  if (!context.cancelled) {
    LogPage(context, {.code = "stock list",
                      .url = url,
                      .status = status,
                      .error = answered ? "no stock list in the answer" : UnusableAnswerError(status, failure)});
  }
  return {};
}

StockUniverse FetchCurrentUniverse(JobContext& context) {
  StockUniverse universe;
  ForgetList(context);
  int listed = 0;
  int total = 0;
  for (int page = 1; page <= kMaxListPages; ++page) {
    StockListPage read = FetchListPage(context, page);
    // A page that fails even when asked again fails the list.
    if (context.cancelled || !read.read) {
      context.stocks.clear();
      return universe;
    }
    if (page == 1) {
      // No total: the list was refused (or is empty).
      universe.totalText = read.totalText;
      const std::optional<int> number = WholeNumber(universe.totalText, 1, INT_MAX);
      if (!number) return universe;
      total = *number;
    }
    if (read.listed == 0) break;  // past the end
    listed += read.listed;
    for (StockRow& row : read.rows) context.stocks.push_back(std::move(row));
    if (listed >= total) break;
  }
  universe.count = static_cast<int>(context.stocks.size());
  universe.available = universe.count > 0;
  return universe;
}

}  // namespace

std::string QuoteTotalUrl(const Settings& settings) {
  return ServiceBase(settings, Service::Quote) + kQuotePath +
         "1&&js=var%20FypozwIg={rank:[(x)]，total:(tot)}&token=" + ServiceToken(settings, Service::Quote) +
         "&jsName=quote_123&_g=0.628606915911589&_=1517381191240";
}

std::string QuoteListUrl(const Settings& settings, std::string_view totalText) {
  return ServiceBase(settings, Service::Quote) + kQuotePath + std::string(totalText) + "&token=" +
         ServiceToken(settings, Service::Quote);
}

std::string StockListPageUrl(const Settings& settings, int page) {
  std::string query = kListQuery;
  query.replace(query.find("{token}"), 7, ServiceToken(settings, Service::Quote));
  return ServiceBase(settings, Service::Quote) + kListPath + std::to_string(page) + query;
}

StockUniverse FetchStockUniverse(JobContext& context) {
  return context.settings->services == Services::Classic ? FetchClassicUniverse(context)
                                                         : FetchCurrentUniverse(context);
}

int MatchStockRows(JobContext& context, std::string_view listBody) {
  context.quoteListText = Utf8ToGbk(listBody);
  context.QuoteRegex.Search(kRowPattern, context.quoteListText);
  const int count = context.QuoteRegex.MatchCount();
  context.stocks.clear();
  context.stocks.reserve(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) {
    context.stocks.push_back({.market = context.QuoteRegex.GetSubMatch(i, 1),
                              .code = context.QuoteRegex.GetSubMatch(i, 2),
                              .name = context.QuoteRegex.GetSubMatch(i, 3)});
  }
  return count;
}

StockListPage ReadStockListPage(std::string_view body) {
  StockListPage page;
  JsonObject json;
  // `data` is null past the end and when the query is refused; an answer
  // without it is none of the list's.
  if (!json.Parse(Utf8ToGbk(body))) return page;
  const int data = json.TypeOf({.path = "data"});
  if (data != kJsonObject && !(data == kJsonNull && json.Exists("rc"))) return page;
  page.read = true;
  page.totalText = json.GetText("data.total");
  std::vector<std::string> keys;
  page.listed = json.Keys(keys, {.path = "data.diff"});
  std::string path;
  for (const std::string& key : keys) {
    path.assign("data.diff['").append(key).append("'].");
    const size_t prefix = path.size();
    auto member = [&](const char* name) {
      path.resize(prefix);
      path += name;
      return json.GetText(path);
    };
    std::string code = member("f12");
    const std::string market = member("f13");
    if (!IsStockCode(code) || (market != "1" && market != "0")) continue;
    page.rows.push_back({.market = market, .code = std::move(code), .name = member("f14")});
  }
  return page;
}

std::string StockMarket(const JobContext& context, int i) {
  return i >= 1 && static_cast<size_t>(i) <= context.stocks.size() ? context.stocks[size_t(i - 1)].market
                                                                   : std::string();
}

std::string StockCode(const JobContext& context, int i) {
  return i >= 1 && static_cast<size_t>(i) <= context.stocks.size() ? context.stocks[size_t(i - 1)].code
                                                                   : std::string();
}

}  // namespace vb
