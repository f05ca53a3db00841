// The three jobs that read the THS basic-data pages, one page per stock.
//
//  - `MainBusinessJob` (kind 2): the company page of every stock; the cell
//    is the main business: the plain <span> after the label "主营业务：",
//    or, on a page without it, the sixth plain <span>.
//  - `ConceptThemeJob` (kind 3): the concept page of every stock; the cell
//    is every concept name followed by ",".
//  - `MainConceptJob` (kind 1): a company pass and then a concept pass over
//    a freshly fetched list, two rows per stock with the data numbers "2"
//    and "3", counted on one scale of twice the total.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "collect/job_context.h"

namespace vb {

inline constexpr char kPagesRefused[] =
    "网站拒绝访问（已连续20只股票的页面被拒绝），可能已限制本机访问，请稍后再试！";

// A page that names another stock than the one asked for counts as failed
// (page_fetcher.h). A page refused (status 403 or 401, or a verification
// page) counts as failed too; after 20 refused pages in a row the run
// stops at once with `kPagesRefused`, keeping the rows it has.
//
// Each walks the stock universe (stock_universe.h) one record after the
// other on the thread that runs it, appending one whole row per stock to
// the result table and handing its progress to the display after each
// (collect/run_frame.h), and resting `Settings::restMs` at every
// thousandth record (up to 5000, kind 1 up to 8000). Its pages come from an
// ordered page fetcher (page_fetcher.h): one after the other, or
// `Settings::connections` at once, always handed to the loop in list order
// and held at every rest. A cancel ends it at its next step. A page that
// fails (no usable answer, see FetchArgs::answered, or an empty body) still
// gets its row with an empty text. At the end of each pass its failed pages
// are asked for again (`Settings::retries` rounds, each after one rest of
// `restMs`, in list order, through a fetcher of their own); one that
// answers then fills the text of its own row. The pages still failed
// count: a run where more than a tenth of its pages failed is incomplete.
// The answered pages are tallied for the layout warning (run_frame.h). A
// stock list that fails ends the run with a message; kind 1 keeps the rows
// of its first pass when the second list fails.
RunOutcome MainBusinessJob(JobContext& context);
RunOutcome ConceptThemeJob(JobContext& context);
RunOutcome MainConceptJob(JobContext& context);

// The cell of one page from its body bytes (GBK, up to the first NUL),
// used as found (no trimming, no tag or entity removal):
//  - company page: the content of the attribute-less <span> that follows
//    the label "主营业务：" (after the label element's closing tag and any
//    spaces on the same line), up to its </span> on that line; on a page
//    without such a span, the content of the sixth plain <span> on one line;
//  - concept page: every concept name followed by ",": the names of
//    today's concept table, the cells <td ... class="gnName" ...>NAME</td>
//    holding nothing but the name (trimmed of white space), in page order;
//    on a page without such a cell, the tag value of every older entry
//    tag="NAME">...</a></li> (white space allowed before </li>), read in
//    one pass over the page (collect/concept_links.h).
// Nothing when the page could not be read to its end (the regex engine
// gave up on it): the page then counts as failed, never as one without
// text. `regex` keeps the page's matches of its last search.
std::optional<std::string> CompanyPageText(RegexObject& regex, std::string_view body);
std::optional<std::string> ConceptPageText(RegexObject& regex, std::string_view body);

// True when the page is the site's verification page in place of a
// stock's: its title (PageTitle, tags in any letter case) names no stock
// ("(CODE)") and holds one of the words "验证", "访问受限", "拒绝访问" or "访问被拒绝".
bool IsVerificationPage(std::string_view body);

// The page URL of a code: the page service's scheme and host + "/" + code
// + "/" + page.
std::string PageUrl(const Settings& settings, const std::string& code, const char* page);

}  // namespace vb
