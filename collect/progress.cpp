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
                                   double recentSeconds) {
  if (!(remaining > 0) || !std::isfinite(remaining)) return std::nullopt;
  if (processed < kEstimateAfterRecords && elapsedSeconds < kEstimateAfterSeconds) return std::nullopt;
  if (!(recentRecords > 0) || !(recentSeconds > 0)) return std::nullopt;
  const double seconds = std::ceil(remaining * recentSeconds / recentRecords - 1e-9);
  if (!std::isfinite(seconds) || seconds > 1e9) return std::nullopt;
  return std::max<int64_t>(1, int64_t(seconds));
}

std::string TimeLeftText(int64_t seconds) {
  if (seconds < 60) return "剩余约" + std::to_string(std::max<int64_t>(seconds, 1)) + "秒";
  if (seconds < 3600) {
    const int64_t tens = (seconds + 9) / 10 * 10;  // to the next 10 s
    if (tens < 3600) return "剩余约" + std::to_string(tens / 60) + "分" + std::to_string(tens % 60) + "秒";
  }
  const int64_t minutes = (seconds + 59) / 60;
  return "剩余约" + std::to_string(minutes / 60) + "小时" + std::to_string(minutes % 60) + "分";
}

uint64_t SteadyMs() { return GetTickCount64(); }

void RunClock::Start(uint64_t nowMs) {
  startMs_ = nowMs;
  processed_ = 0;
  samples_.assign(1, Sample{nowMs, 0});
  lastPercentText.clear();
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
}

std::optional<int64_t> RunClock::SecondsLeft(double total, uint64_t nowMs) const {
  if (samples_.empty()) return std::nullopt;
  const Sample& oldest = samples_.front();
  return vb::SecondsLeft(total - processed_, processed_, double(nowMs - startMs_) / 1000.0,
                         double(processed_ - oldest.processed), double(nowMs - oldest.ms) / 1000.0);
}

int ProgressValue(int processed, double total) {
  double percent = 0;
  if (total > 0 && std::isfinite(total)) percent = RoundHalfAway(processed / total * 100.0, 0);
  int value = percent >= INT_MAX ? INT_MAX : percent <= INT_MIN ? INT_MIN : static_cast<int>(percent);
  if (value < 10) ++value;
  return value;
}

std::string PercentText(int value, std::optional<int64_t> secondsLeft) {
  std::string text = "已完成：" + std::to_string(value) + "%";
  if (secondsLeft) text += " " + TimeLeftText(*secondsLeft);
  return text;
}

void UpdateProgress(RunDisplay& display, int processed, double total, std::string_view totalText, RunClock* clock) {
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
  return "休息" + std::to_string((std::max(millisecondsLeft, 1) + 999) / 1000) + "秒…";
}

void RestWithCountdown(JobContext& context, int milliseconds) {
  RunDisplay& display = *context.display;
  for (int left = milliseconds; left > 0 && !context.cancelled;) {
    display.SetPercentText(RestText(left));
    // Rest down to the next whole second, so the label counts 5, 4, ... 1.
    const int step = std::min(left, (left - 1) % 1000 + 1);
    display.Pause(step);
    left -= step;
  }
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
