#include "collect/ths_jobs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "base/gbk_codec.h"
#include "base/text.h"
#include "collect/concept_links.h"
#include "collect/number_text.h"
#include "collect/page_fetcher.h"
#include "collect/progress.h"
#include "collect/run_frame.h"
#include "collect/stock_universe.h"
#include "web/http_client.h"

namespace vb {
namespace {

constexpr char kCompanyPage[] = "company.html";
constexpr char kConceptPage[] = "concept.html";

// The main business marked by its label: the attribute-less <span> right
// after the label's closing tag (and spaces, tabs or full-width spaces on
// the same line), its content up to its </span> on that line. The pattern
// keeps to plain text and lazy groups, which are matched fast; the groups
// then tell which match is the labelled span: group 1 a tag name, group 2
// nothing but those spaces, group 3 the text.
constexpr char kLabelPattern[] = "主营业务：</(.*?)>(.*?)<span>(.*?)</span>";
// The text between a <span> without attributes and the next </span>, on
// one line; without the label, the sixth is the main business.
constexpr char kSpanPattern[] = "\\<span>(.*?)\\</span>";
constexpr int kMainBusinessSpan = 6;
// Refused pages one after the other that stop a run.
constexpr int kRefusalsThatStop = 20;
// Words of a verification page's title (the site's check for robots).
constexpr std::string_view kVerificationWords[] = {"验证", "访问受限", "拒绝访问", "访问被拒绝"};

// What one pass over the stock list does differently.
struct PassPlan {
  const char* page = kCompanyPage;        // not owned
  bool concepts = false;                  // collect concept names, else the main business
  const char* fixedDataNumber = nullptr;  // kind 1: "2" or "3"; null: the data-number cell
  bool doubledScale = false;              // kind 1: progress against twice the total
  int lastRest = 5000;                    // the highest processed count that rests
};

enum class PassEnd { ListFailed, Walked, Cancelled, Refused };

struct PassResult {
  PassEnd end = PassEnd::Walked;
  double total = 0;  // the quote-list total read as a number
};

// The first page of a pass that waits for the run's next rest, when `done`
// records of the pass are processed and the run has processed `processed`:
// the rest comes after the record that makes the count the next thousand.
int FirstPageAfterNextRest(int done, int processed, int lastRest) {
  const int next = (processed / 1000 + 1) * 1000;
  return next <= lastRest ? done + (next - processed) : INT_MAX;
}

// A page of the pass that got no usable answer, the row waiting for it,
// and how its last request ended (for the failure log).
struct FailedPage {
  std::string code;
  int row = 0;
  int status = 0;        // HTTP status; 0: no response
  bool refused = false;  // the site refused the client (403, 401, a verification page)
  std::string error;     // what went wrong
};

// Writes the pages that stayed failed (or refused) into the failure log.
void LogFailedPages(JobContext& context, const PassPlan& plan, const std::vector<FailedPage>& failed) {
  for (const FailedPage& page : failed) {
    const std::string url = PageUrl(*context.settings, page.code, plan.page);
    LogPage(context, {.code = page.code,
                      .url = url,
                      .reason = page.refused ? PageLogReason::Refused : PageLogReason::Failed,
                      .status = page.status,
                      .error = page.error});
  }
}

// The pages that stayed failed when a pass ends (or stops): those the site
// refused count in the run's refused pages, and all go into the failure log.
void SettleFailedPages(JobContext& context, const PassPlan& plan, const std::vector<FailedPage>& failed) {
  for (const FailedPage& page : failed) context.refusedPages += page.refused ? 1 : 0;
  LogFailedPages(context, plan, failed);
}

// `text` (UTF-8) without the spaces, tabs, line breaks and full-width
// spaces round it.
std::string TrimWhiteSpace(std::string_view text) {
  constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    for (std::string_view space : {std::string_view(" "), std::string_view("\t"), std::string_view("\r"),
                                   std::string_view("\n"), kFullWidthSpace}) {
      if (text.starts_with(space)) text.remove_prefix(space.size()), trimmed = true;
      if (text.ends_with(space)) text.remove_suffix(space.size()), trimmed = true;
    }
  }
  return std::string(text);
}

bool IsTagName(std::string_view text) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !letter(text.front())) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// Spaces, tabs and full-width spaces only (UTF-8), or nothing.
bool IsLineSpace(std::string_view text) {
  constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";
  while (!text.empty()) {
    if (text.front() == ' ' || text.front() == '\t') {
      text.remove_prefix(1);
    } else if (text.starts_with(kFullWidthSpace)) {
      text.remove_prefix(kFullWidthSpace.size());
    } else {
      return false;
    }
  }
  return true;
}

// How a page's request ended.
enum class PageVerdict {
  Read,     // a usable answer; its text is what the page gives (possibly empty)
  Failed,   // no usable answer (a page of another stock included)
  Refused,  // 403, 401, or a verification page in place of the stock's
};

// Reads the page of one stock as its request left it; `text` is what the
// page gives when read, else empty, and `failed` then tells how the
// request ended (for the failure log).
PageVerdict ReadPage(JobContext& context, const PassPlan& plan, const FetchedPage& page, std::string& text,
                     FailedPage& failed) {
  text.clear();
  failed.status = page.status;
  failed.refused = false;
  if (page.status == 403 || page.status == 401) {
    failed.refused = true;
    failed.error = "refused by the site";
    return PageVerdict::Refused;
  }
  // A failed page is not read: whatever it holds is not the stock's page.
  if (!page.answered || page.body.empty()) {
    failed.error = page.answered ? "empty body" : UnusableAnswerError(page.status, page.failure);
    return PageVerdict::Failed;
  }
  if (IsVerificationPage(page.body)) {
    failed.refused = true;
    failed.error = "a verification page in place of the stock's";
    return PageVerdict::Refused;
  }
  // A page the reader could not finish is a failed page, never an empty one.
  std::optional<std::string> read =
      plan.concepts ? ConceptPageText(context.PageRegex, page.body) : CompanyPageText(context.PageRegex, page.body);
  if (!read) {
    failed.error = "the page could not be read to its end";
    return PageVerdict::Failed;
  }
  text = std::move(*read);
  return PageVerdict::Read;
}

// Counts a refused page, or ends a row of them; true when the run is to
// stop: the site refused too many pages in a row.
bool TooManyRefusals(JobContext& context, PageVerdict verdict) {
  if (verdict != PageVerdict::Refused) {
    context.refusedInRow = 0;
    return false;
  }
  return ++context.refusedInRow >= kRefusalsThatStop;
}

// The retry pass, at the end of a pass: each round rests once (`restMs`)
// and asks for every page still failed once more, in list order (over as
// many connections as the pass); a page that answers fills its own row and
// is counted as answered. Up to `Settings::retries` rounds, none when no
// page failed. The count label says what goes on meanwhile, "重试失败的页面：
// K只", as the full bar alone would tell a finished run. Cancelled when the
// run was cancelled meanwhile, Refused when the site refused too many pages
// in a row.
PassEnd RetryFailedPages(JobContext& context, const PassPlan& plan, PageTally& tally, std::vector<FailedPage>& failed) {
  JobDisplay& display = *context.display;
  const Settings& settings = *context.settings;
  for (int round = 0; round < settings.retries && !failed.empty(); ++round) {
    if (context.cancelled) return PassEnd::Cancelled;
    display.SetCountText(RetryText(static_cast<int>(failed.size())));
    RestWithCountdown(context, settings.restMs);
    std::vector<FailedPage> still;
    {
      OrderedPageFetcher pages(context, {.count = static_cast<int>(failed.size()),
                                         .connections = settings.connections,
                                         .urlOf = [&](int k) {
                                           return PageUrl(settings, failed[static_cast<size_t>(k)].code, plan.page);
                                         },
                                         .stockOf = [&](int k) { return failed[static_cast<size_t>(k)].code; }});
      for (size_t k = 0; k < failed.size(); ++k) {
        FailedPage& page = failed[k];
        display.ProcessPendingMessages();
        if (context.cancelled) return PassEnd::Cancelled;
        std::string text;
        const PageVerdict verdict = ReadPage(context, plan, pages.Take(static_cast<int>(k)), text, page);
        if (context.cancelled) return PassEnd::Cancelled;
        if (TooManyRefusals(context, verdict)) {
          // The pages still failed, this one and those not asked again go
          // into the log.
          for (size_t rest = k; rest < failed.size(); ++rest) still.push_back(std::move(failed[rest]));
          SettleFailedPages(context, plan, still);
          return PassEnd::Refused;
        }
        if (verdict != PageVerdict::Read) {
          still.push_back(std::move(page));
          continue;
        }
        CountAnsweredPage(tally, page.code, text);
        context.table->SetCellText(page.row, kColumnText, text);
      }
    }
    failed = std::move(still);
  }
  return PassEnd::Walked;
}

PassResult RunPass(JobContext& context, const PassPlan& plan) {
  JobDisplay& display = *context.display;
  ResultTable& table = *context.table;
  const Settings& settings = *context.settings;
  PageTally& tally = plan.concepts ? context.conceptPages : context.companyPages;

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

  // Page k of the pass is the page of stock k + 1; the rests hold every
  // connection.
  OrderedPageFetcher pages(context, {.count = universe.count,
                                     .connections = settings.connections,
                                     .urlOf = [&](int k) { return PageUrl(settings, StockCode(context, k + 1), plan.page); },
                                     .stockOf = [&](int k) { return StockCode(context, k + 1); }});
  pages.HoldFrom(FirstPageAfterNextRest(0, context.ProcessedCount, plan.lastRest));
  std::vector<FailedPage> failed;
  std::string text;
  for (int i = 1; i <= universe.count; ++i) {
    display.ProcessPendingMessages();
    if (cancelled()) return result;
    ++context.ProcessedCount;
    const std::string code = StockCode(context, i);

    FailedPage failure{.code = code};
    const PageVerdict verdict = ReadPage(context, plan, pages.Take(i - 1), text, failure);
    if (cancelled()) return result;
    if (TooManyRefusals(context, verdict)) {
      failed.push_back(std::move(failure));  // the failed pages so far and this one go into the log
      SettleFailedPages(context, plan, failed);
      result.end = PassEnd::Refused;
      return result;
    }

    const int row = table.AppendRow(MakeResultRow(QuoteMarketFlag(StockMarket(context, i)), code,
                                                  plan.fixedDataNumber ? std::string(plan.fixedDataNumber)
                                                                       : DataNumberCell(context.dataNumber),
                                                  text));
    if (verdict == PageVerdict::Read) {
      CountAnsweredPage(tally, code, text);
    } else {
      failure.row = row;
      failed.push_back(std::move(failure));
    }

    // The rests still to come count in the time left, so it does not rise
    // after each of them.
    context.clock.SetRestsAhead(RestsAhead(context.ProcessedCount, scale, plan.lastRest), settings.restMs);
    UpdateProgress(display, context.ProcessedCount, scale, scaleText, &context.clock);
    if (context.ProcessedCount % 1000 == 0 && context.ProcessedCount <= plan.lastRest) {
      RestWithCountdown(context, settings.restMs);
      display.ProcessPendingMessages();
      if (cancelled()) return result;
      pages.HoldFrom(FirstPageAfterNextRest(i, context.ProcessedCount, plan.lastRest));
    }
  }
  if (const PassEnd end = RetryFailedPages(context, plan, tally, failed); end != PassEnd::Walked) {
    result.end = end;
    return result;
  }
  for (const FailedPage& page : failed) CountFailedPage(context, page.code, page.row);
  SettleFailedPages(context, plan, failed);
  return result;
}

// Kinds 2 and 3: one pass, checked against the quote-list total.
RunOutcome SinglePassJob(JobContext& context, int kind, const PassPlan& plan) {
  context.ProcessedCount = 0;
  BeginRun(context, true);
  const PassResult pass = RunPass(context, plan);
  if (pass.end == PassEnd::Cancelled) return CancelledRun();
  if (pass.end == PassEnd::ListFailed) return FailRun(context, kStockListFailed);
  if (pass.end == PassEnd::Refused) return FailRun(context, kPagesRefused);
  return CloseRun(context, kind, pass.total);
}

}  // namespace

std::optional<std::string> CompanyPageText(RegexObject& regex, std::string_view body) {
  if (!regex.SearchGbk(kLabelPattern, body)) return std::nullopt;
  for (int m = 1, count = regex.MatchCount(); m <= count; ++m) {
    if (IsTagName(regex.GetSubMatch(m, 1)) && IsLineSpace(regex.GetSubMatch(m, 2))) return regex.GetSubMatch(m, 3);
  }
  if (!regex.SearchAgain(kSpanPattern)) return std::nullopt;  // the page decoded once
  return regex.GetSubMatch(kMainBusinessSpan, 1);
}

std::optional<std::string> ConceptPageText(RegexObject& /*regex*/, std::string_view body) {
  // Both readers scan the page decoded once into UTF-16, in one pass each
  // (collect/concept_links.h).
  std::wstring page(body.size(), L'\0');  // never more units than bytes
  page.resize(DecodeGbk(PlatformGbkDecodeTable(), body, page.data()));
  const std::vector<std::string> cells = ConceptCellTexts(page);
  if (cells.empty()) return ConceptLinkNames(page);  // the older link entries
  std::string text;
  for (const std::string& cell : cells) {
    text += TrimWhiteSpace(cell);
    text += ',';
  }
  return text;
}

bool IsVerificationPage(std::string_view body) {
  const std::string_view tag = PageTitle(body);
  if (tag.empty() || !PageStockCode(tag).empty()) return false;
  const std::string title = FromGbk(tag);
  return std::any_of(std::begin(kVerificationWords), std::end(kVerificationWords),
                     [&](std::string_view word) { return title.find(word) != std::string::npos; });
}

std::string PageUrl(const Settings& settings, const std::string& code, const char* page) {
  std::string url = ServiceBase(settings, Service::Pages) + "/" + code + "/";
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
  if (company.end == PassEnd::Refused) return FailRun(context, kPagesRefused);
  if (!CompletionCheck(context.ProcessedCount, company.total)) return IncompleteRun(context, company.total);

  BeginRun(context, false);
  const PassResult concepts = RunPass(context, {.page = kConceptPage,
                                                .concepts = true,
                                                .fixedDataNumber = "3",
                                                .doubledScale = true,
                                                .lastRest = 8000});
  if (concepts.end == PassEnd::Cancelled) return CancelledRun();
  // The company rows of the first pass stay (the run fails all the same).
  if (concepts.end == PassEnd::ListFailed) return FailRun(context, kStockListFailed);
  if (concepts.end == PassEnd::Refused) return FailRun(context, kPagesRefused);
  return CloseRun(context, kKindMainConcept, 2 * std::trunc(concepts.total));
}

}  // namespace vb
