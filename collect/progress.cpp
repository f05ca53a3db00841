#include "collect/progress.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "collect/job_context.h"
#include "collect/number_text.h"
#include "collect/run_display.h"

namespace vb {
namespace {

// The estimate waits for this many records or this much time.
constexpr int kEstimateAfterRecords = 20;
constexpr double kEstimateAfterSeconds = 5;

}  // namespace

std::optional<int64_t> SecondsLeft(double remaining, int processed, double elapsedSeconds, double recentRecords,
                                   double recentSeconds, double restSecondsAhead) {
  if (!(remaining > 0) || !std::isfinite(remaining)) return std::nullopt;
  if (processed < kEstimateAfterRecords && elapsedSeconds < kEstimateAfterSeconds) return std::nullopt;
  if (!(recentRecords > 0) || !(recentSeconds > 0)) return std::nullopt;
  const double seconds = std::ceil(remaining * recentSeconds / recentRecords + std::max(0.0, restSecondsAhead) - 1e-9);
  if (!std::isfinite(seconds) || seconds > 1e9) return std::nullopt;
  return std::max<int64_t>(1, int64_t(seconds));
}

std::string TimeLeftText(int64_t seconds) {
  if (seconds < 60) return "剩余约" + std::to_string(std::max<int64_t>(seconds, 1)) + "秒";
  if (seconds < 3600) {
    const int64_t tens = (seconds + 9) / 10 * 10;  // to the next 10 s
    // 3595 s rounds up to 3600, which would read as 60 minutes, so it falls through and becomes
    // 1小时0分.
    if (tens < 3600) return "剩余约" + std::to_string(tens / 60) + "分" + std::to_string(tens % 60) + "秒";
  }
  const int64_t minutes = (seconds + 59) / 60;
  return "剩余约" + std::to_string(minutes / 60) + "小时" + std::to_string(minutes % 60) + "分";
}

int RestsAhead(int processed, double total, int lastRest) {
  const double last = std::min(total, double(lastRest));
  if (!(last >= 1000) || !std::isfinite(last)) return 0;
  const int first = std::max(1, (std::max(processed, 0) + 999) / 1000);  // the first thousand at or after processed
  const int end = int(last / 1000);
  return std::max(0, end - first + 1);
}

uint64_t SteadyMs() { return GetTickCount64(); }

void RunClock::Start(uint64_t nowMs) {
  startMs_ = nowMs;
  processed_ = 0;
  samples_.assign(1, Sample{nowMs, 0});
  rests_.clear();
  restsAhead_ = 0;
  restMs_ = 0;
  lastPercentText.clear();
}

void RunClock::Rested(uint64_t fromMs, uint64_t toMs) {
  if (toMs > fromMs) rests_.push_back({fromMs, toMs});
}

void RunClock::SetRestsAhead(int count, int restMs) {
  restsAhead_ = std::max(0, count);
  restMs_ = std::max(0, restMs);
}

void RunClock::Record(int processed, uint64_t nowMs) {
  processed_ = processed;
  // Records done within the same millisecond share one sample: a fast run
  // (a hundred thousand records in a fraction of a second) keeps a sample
  // per millisecond, not one per record.
  if (samples_.size() > 1 && samples_.back().ms == nowMs) {
    samples_.back().processed = processed;
  } else {
    samples_.push_back({nowMs, processed});
  }
  // Keep one sample at or before the window's start, so the window spans
  // the whole last minute.
  while (samples_.size() > 2 && nowMs - samples_[1].ms >= kRecentMs) samples_.pop_front();
  while (!rests_.empty() && rests_.front().toMs <= samples_.front().ms) rests_.pop_front();
}

std::optional<int64_t> RunClock::SecondsLeft(double total, uint64_t nowMs) const {
  if (samples_.empty()) return std::nullopt;
  const Sample& oldest = samples_.front();
  const uint64_t window = nowMs > oldest.ms ? nowMs - oldest.ms : 0;
  uint64_t rested = 0;
  for (const Rest& rest : rests_) {
    const uint64_t from = std::max(rest.fromMs, oldest.ms), to = std::min(rest.toMs, nowMs);
    if (to > from) rested += to - from;
  }
  const double working = double(window - std::min(rested, window)) / 1000.0;
  return vb::SecondsLeft(total - processed_, processed_, double(nowMs - startMs_) / 1000.0,
                         double(processed_ - oldest.processed), working, restsAhead_ * (restMs_ / 1000.0));
}

int ProgressValue(int processed, double total) {
  double percent = 0;
  if (total > 0 && std::isfinite(total)) percent = RoundHalfAway(processed / total * 100.0, 0);
  // Bounded before the cast, because converting a double outside int's range is undefined.
  int value = percent >= INT_MAX ? INT_MAX : percent <= INT_MIN ? INT_MIN : static_cast<int>(percent);
  // Below 10 the bar runs one ahead: 0 shows 1, and 9 shows 10 just as 10 does.
  if (value < 10) ++value;
  return value;
}

std::string PercentText(int value, std::optional<int64_t> secondsLeft) {
  std::string text = "已完成：";
  text += std::to_string(value);
  text += "%";
  if (secondsLeft) text.append(" ").append(TimeLeftText(*secondsLeft));
  return text;
}

void UpdateProgress(JobDisplay& display, int processed, double total, std::string_view totalText, RunClock* clock) {
  const int value = ProgressValue(processed, total);
  display.SetProgressValue(value);
  std::string count = "[";
  count += std::to_string(processed);
  count += '/';
  count += totalText;
  count += ']';
  display.SetCountText(count);
  std::optional<int64_t> left;
  if (clock) {
    const uint64_t now = SteadyMs();
    clock->Record(processed, now);
    left = clock->SecondsLeft(total, now);
  }
  const std::string percent = PercentText(value, left);
  if (clock) clock->lastPercentText = percent;
  display.SetPercentText(percent);
}

std::string RestText(int millisecondsLeft) {
  // Rounds up and never shows 0: 4001 ms reads 5, 0 ms reads 1.
  return "休息" + std::to_string((std::max(millisecondsLeft, 1) + 999) / 1000) + "秒…";
}

std::string RetryText(int pages) { return "重试失败的页面：" + std::to_string(pages) + "只"; }

void RestWithCountdown(JobContext& context, int milliseconds) {
  JobDisplay& display = *context.display;
  const uint64_t from = SteadyMs();
  for (int left = milliseconds; left > 0 && !context.cancelled;) {
    display.SetPercentText(RestText(left));
    // Rest down to the next whole second, so the label counts 5, 4, ... 1.
    const int step = std::min(left, (left - 1) % 1000 + 1);
    display.Pause(step);
    left -= step;
  }
  context.clock.Rested(from, SteadyMs());
  if (!context.cancelled && milliseconds > 0 && !context.clock.lastPercentText.empty()) {
    display.SetPercentText(context.clock.lastPercentText);
  }
}

std::string QuoteMarketFlag(std::string_view market) {
  if (market == "2") return "0";
  return std::string(market);
}

std::string_view CodeMarketFlag(std::string_view code) {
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
