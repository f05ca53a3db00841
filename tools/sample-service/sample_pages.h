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
// Everything is deterministic from the universe's seed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/sample-service/sample_universe.h"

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
std::string CompanyPage(const SampleUniverse& universe, size_t i);
std::string ConceptPage(const SampleUniverse& universe, size_t i);

// The data-centre document: a JSON array of the first `maxRecords` records.
std::string DataCentreDocument(const SampleUniverse& universe, size_t maxRecords);

}  // namespace vb::sample
