#include "collect/progress.h"

#include <climits>
#include <cmath>

#include "collect/number_text.h"
#include "collect/run_display.h"

namespace vb {

int ProgressValue(int processed, double total) {
  double percent = 0;
  if (total > 0 && std::isfinite(total)) percent = RoundHalfAway(processed / total * 100.0, 0);
  int value = percent >= INT_MAX ? INT_MAX : percent <= INT_MIN ? INT_MIN : static_cast<int>(percent);
  if (value < 10) ++value;
  return value;
}

void UpdateProgress(RunDisplay& display, int processed, double total, std::string_view totalText) {
  const int value = ProgressValue(processed, total);
  display.SetProgressValue(value);
  std::string count = "[";
  count += std::to_string(processed);
  count += '/';
  count += totalText;
  count += ']';
  display.SetCountText(count);
  display.SetPercentText("已完成：" + std::to_string(value) + "%");
}

std::string QuoteMarketFlag(std::string_view market) {
  if (market == "2") return "0";
  return std::string(market);
}

std::string CodeMarketFlag(std::string_view code) {
  const char first = code.empty() ? '0' : code.front();
  switch (first) {
    case '6':
    case '9': return "1";
    case '1':
    case '4':
    case '5':
    case '7':
    case '8': return "";
    default: return "0";  // 0, 2, 3, and a character that reads as no number
  }
}

std::string DataNumberCell(int dataNumber) {
  if (dataNumber == 1) return "空值";
  return std::to_string(dataNumber);
}

}  // namespace vb
