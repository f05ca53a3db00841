// The progress display of a run and the rules every row shares.
//
// After each record a job calls `UpdateProgress`, which sets the progress
// bar, the count label "[done/total]" and the percentage label
// "已完成：p%". The percentage is rounded halves away from zero, and values
// below 10 are raised by one, so the bar never looks empty: 0 to 9 show as
// 1 to 10, 10 and above as computed (also past 100 when more records came
// than announced). A total of 0 or less counts as 0%.
//
// The cell rules: the market flag ("1" Shanghai, "0" Shenzhen) from the
// quote list's market field or from the first digit of a code, and the
// data-number cell ("空值" for data number 1, else its decimal text).
#pragma once

#include <string>
#include <string_view>

namespace vb {

class RunDisplay;

// The value the progress bar gets for `processed` of `total` records.
int ProgressValue(int processed, double total);

// Sets bar value, count text "[" + processed + "/" + totalText + "]" and
// percentage text.
void UpdateProgress(RunDisplay& display, int processed, double total, std::string_view totalText);

// The quote list's market field as a market flag: "2" becomes "0", any
// other text stays.
std::string QuoteMarketFlag(std::string_view market);

// The market flag of a code by its first digit: 6 or 9 give "1"; 0, 2, 3 and
// anything that is not a digit (also an empty code) give "0"; 1, 4, 5, 7 and
// 8 give "".
std::string CodeMarketFlag(std::string_view code);

// The data-number cell of kinds 2 to 4.
std::string DataNumberCell(int dataNumber);

}  // namespace vb
