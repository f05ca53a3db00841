#include "collect/ths_jobs.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "collect/number_text.h"
#include "collect/progress.h"
#include "collect/run_frame.h"
#include "collect/stock_universe.h"
#include "web/http_client.h"

namespace vb {
namespace {

constexpr char kCompanyPage[] = "company.html";
constexpr char kConceptPage[] = "concept.html";

// The text between a <span> without attributes and the next </span>, on
// one line; the sixth is the main business.
constexpr char kSpanPattern[] = "\\<span>(.*?)\\</span>";
constexpr int kMainBusinessSpan = 6;
// One concept entry: group 1 is the concept name.
constexpr char kConceptPattern[] = "tag=\"(.*?)\">(.*?)</a></li>";

// What one pass over the stock list does differently.
struct PassPlan {
  const char* page = kCompanyPage;        // not owned
  bool concepts = false;                  // collect concept names, else the sixth span
  const char* fixedDataNumber = nullptr;  // kind 1: "2" or "3"; null: the data-number cell
  bool doubledScale = false;              // kind 1: progress against twice the total
  int lastRest = 5000;                    // the highest processed count that rests
};

enum class PassEnd { ListFailed, Walked, Cancelled };

struct PassResult {
  PassEnd end = PassEnd::Walked;
  double total = 0;  // the quote-list total read as a number
};

PassResult RunPass(JobContext& context, const PassPlan& plan) {
  RunDisplay& display = *context.display;
  ResultTable& table = *context.table;
  const Settings& settings = *context.settings;

  const StockUniverse universe = FetchStockUniverse(context);
  PassResult result{.total = LeadingNumber(universe.totalText)};
  // A cancel ends the pass at the next step: no further request or row.
  auto cancelled = [&] {
    const bool now = context.cancelled;
    if (now) result.end = PassEnd::Cancelled;
    return now;
  };
  if (cancelled()) return result;
  if (!universe.available) {
    result.end = PassEnd::ListFailed;
    return result;
  }

  double scale = result.total;
  std::string scaleText = universe.totalText;
  if (plan.doubledScale) {
    scale = 2 * std::trunc(result.total);
    scaleText = NumberText(scale);
  }
  context.expected = std::isfinite(scale) ? static_cast<int>(std::clamp(scale, 0.0, 2e9)) : 0;

  for (int i = 1; i <= universe.count; ++i) {
    display.ProcessPendingMessages();
    if (cancelled()) return result;
    ++context.ProcessedCount;
    const std::string code = StockCode(context, i);

    bool answered = false;
    const std::string body = JobFetch(
        context, {.url = PageUrl(settings, code, plan.page), .timeout = settings.timeoutSeconds, .answered = &answered});
    if (cancelled()) return result;
    // A failed page is not read: whatever it holds is not the stock's page.
    const bool failed = !answered || body.empty();
    if (failed) CountFailedPage(context, code);
    const std::string_view page = failed ? std::string_view() : std::string_view(body);
    const std::string text =
        plan.concepts ? ConceptPageText(context.PageRegex, page) : CompanyPageText(context.PageRegex, page);

    const int row = table.AddRow();  // the current row
    table.SetCellText(row, kColumnMarket, QuoteMarketFlag(StockMarket(context, i)));
    table.SetCellText(row, kColumnCode, code);
    table.SetCellText(row, kColumnDataNumber,
                      plan.fixedDataNumber ? std::string(plan.fixedDataNumber)
                                           : DataNumberCell(context.dataNumber));
    table.SetCellText(row, kColumnText, text);
    table.SetCellText(row, kColumnValue, "0.000");

    UpdateProgress(display, context.ProcessedCount, scale, scaleText);
    if (context.ProcessedCount % 1000 == 0 && context.ProcessedCount <= plan.lastRest) {
      display.Pause(settings.restMs);
      display.ProcessPendingMessages();
      if (cancelled()) return result;
    }
    table.EnsureVisible(row);
  }
  table.Redraw();
  return result;
}

// Kinds 2 and 3: one pass, checked against the quote-list total.
RunOutcome SinglePassJob(JobContext& context, int kind, const PassPlan& plan) {
  context.ProcessedCount = 0;
  BeginRun(context, true);
  const PassResult pass = RunPass(context, plan);
  if (pass.end == PassEnd::Cancelled) return CancelledRun();
  if (pass.end == PassEnd::ListFailed) return FailRun(context, kStockListFailed);
  return CloseRun(context, kind, pass.total);
}

}  // namespace

std::string CompanyPageText(RegexObject& regex, std::string_view body) {
  regex.SearchGbk(kSpanPattern, body);
  return regex.GetSubMatch(kMainBusinessSpan, 1);
}

std::string ConceptPageText(RegexObject& regex, std::string_view body) {
  regex.SearchGbk(kConceptPattern, body);
  std::string text;
  const int count = regex.MatchCount();
  for (int j = 1; j <= count; ++j) {
    text += regex.GetSubMatch(j, 1);
    text += ',';
  }
  return text;
}

std::string PageUrl(const Settings& settings, const std::string& code, const char* page) {
  std::string url = "http://" + settings.pageHost + "/" + code + "/";
  url += page;
  return url;
}

RunOutcome MainBusinessJob(JobContext& context) {
  return SinglePassJob(context, kKindMainBusiness, {.page = kCompanyPage});
}

RunOutcome ConceptThemeJob(JobContext& context) {
  return SinglePassJob(context, kKindConceptTheme, {.page = kConceptPage, .concepts = true});
}

RunOutcome MainConceptJob(JobContext& context) {
  // Kind 1 always writes its own data numbers, whatever entry the (disabled)
  // data-number selector kept, so its lines always carry 2 and 3.
  context.display->ProcessPendingMessages();
  if (context.cancelled) return CancelledRun();
  context.ProcessedCount = 0;

  BeginRun(context, true);
  const PassResult company = RunPass(context, {.page = kCompanyPage,
                                               .fixedDataNumber = "2",
                                               .doubledScale = true,
                                               .lastRest = 8000});
  if (company.end == PassEnd::Cancelled) return CancelledRun();
  if (company.end == PassEnd::ListFailed) return FailRun(context, kStockListFailed);
  if (!CompletionCheck(context.ProcessedCount, company.total)) return IncompleteRun(context, company.total);

  BeginRun(context, false);
  const PassResult concepts = RunPass(context, {.page = kConceptPage,
                                                .concepts = true,
                                                .fixedDataNumber = "3",
                                                .doubledScale = true,
                                                .lastRest = 8000});
  if (concepts.end == PassEnd::Cancelled) return CancelledRun();
  if (concepts.end == PassEnd::ListFailed) return FailRun(context, kStockListFailed);
  return CloseRun(context, kKindMainConcept, 2 * std::trunc(concepts.total));
}

}  // namespace vb
