// The bodies the sample service answers with, built from the universe.
//
// Quote-list answers and the data-centre document are UTF-8; the company
// and concept pages are GBK HTML of 30 to 60 KB, laid out so that the
// collection jobs' patterns find exactly the intended texts:
//   - company page: the main-business text is the content of the sixth
//     <span> written without attributes; before it come five such spans (one
//     of them in upper case), one plain span whose content runs over a line
//     break (which the pattern does not count) and many spans with
//     attributes (which it does not count either);
//   - concept page: one entry tag="NAME">NAME(n)</a></li> per concept, in
//     the universe's order, some of them sharing a line; the link text
//     differs from the tag value, and nothing else on the page has tag=".
// Those are the pages of `PageLayout::Design`. `Current` lays them out as the
// site does now: the company page's web address is a plain span too (so the
// sixth plain span is the link and the labelled main business the seventh),
// and every concept entry ends with a line break before its </li>. `Empty`
// pages hold neither the label nor a plain span nor a concept entry.
// Everything is deterministic from the universe's seed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/sample-service/sample_universe.h"

namespace vb {

// How the sample service lays out its company and concept pages.
enum class PageLayout { Design, Current, Empty };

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

// GBK HTML pages of stock i.
std::string CompanyPage(const SampleUniverse& universe, size_t i, PageLayout layout = PageLayout::Design);
std::string ConceptPage(const SampleUniverse& universe, size_t i, PageLayout layout = PageLayout::Design);

// The data-centre document: a JSON array of the first `maxRecords` records.
std::string DataCentreDocument(const SampleUniverse& universe, size_t maxRecords);

}  // namespace vb::sample
