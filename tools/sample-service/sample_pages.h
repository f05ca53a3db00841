// The bodies the sample service answers with, built from the universe.
//
// Quote-list answers and the data-centre document are UTF-8; the company
// and concept pages are GBK HTML of 30 to 60 KB, laid out (CompanyPage) so
// that the collection jobs' patterns find exactly the intended texts.
// Everything is deterministic from the universe's seed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/sample-service/sample_universe.h"

namespace vb {

// How the sample service lays out its company and concept pages.
enum class PageLayout { Classic, Label, Table, Empty };

}  // namespace vb

namespace vb::sample {

// The text of stock i's quote-list row (without the enclosing quotes): 28
// comma-separated fields, market, code, name and then figures.
std::string QuoteRow(const SampleUniverse& universe, size_t i);

// The total answer: `jsTemplate` (the decoded js parameter) with "(x)"
// replaced by the first row in quotes (none when `total` is 0) and "(tot)"
// by `totalText`.
std::string TotalAnswer(const std::string& jsTemplate, const SampleUniverse& universe, int total,
                        std::string_view totalText);

// The list answer: the first `rows` rows, each in double quotes, between
// "([" and "])".
std::string ListAnswer(const SampleUniverse& universe, int rows);

// GBK HTML pages of stock i, laid out so that the jobs' patterns find
// exactly the intended texts:
//   - company page: the main-business text is the content of the sixth
//     <span> written without attributes; before it come five such spans (one
//     of them in upper case), one plain span whose content runs over a line
//     break (which the pattern does not count) and many spans with
//     attributes (which it does not count either);
//   - concept page: one entry tag="NAME">NAME(n)</a></li> per concept, in
//     the universe's order, some of them sharing a line; the link text
//     differs from the tag value, and nothing else on the page has tag=".
// Those are the pages of `PageLayout::Classic`, the older site. `Label` lays
// them out as today's company pages: the web address is a plain span too
// (so the sixth plain span is the link and the labelled main business the
// seventh), and every concept entry ends with a line break before its
// </li>. `Table` is `Label` with today's concept page: no concept entries,
// the names in the cells <td class="gnName" clid="...">  NAME  </td> of a
// gnContent table, white space round them, explanation cells beside.
// `Empty` pages hold neither the label nor a plain span nor a concept entry.
// Every page names its stock in its title, "NAME(CODE) ...".
std::string CompanyPage(const SampleUniverse& universe, size_t i, PageLayout layout = PageLayout::Classic);
std::string ConceptPage(const SampleUniverse& universe, size_t i, PageLayout layout = PageLayout::Classic);

// The data-centre document: a JSON array of the first `maxRecords` records.
std::string DataCentreDocument(const SampleUniverse& universe, size_t maxRecords);

// A page of today's stock list: {"rc":0,...,"data":{"total":N,"diff":...}}
// with the rows `from` to `from + rows - 1`, `diff` a list or (`asObject`)
// an object of members "0", "1", ...; `data` null when `rows` is 0 or less.
std::string StockListPageAnswer(const SampleUniverse& universe, size_t from, int rows, int total, bool asObject);

// A page of today's data centre: the records `from` to `from + rows - 1`
// under today's member names, with `pages` and `count`; `result` null and
// `success` false when `rows` is 0 or less.
std::string CostPageAnswer(const SampleUniverse& universe, size_t from, int rows, int pages, int count);

// The site's verification page, shown in place of a stock's page.
std::string VerificationPage();

}  // namespace vb::sample
