// The progress display of a run and the rules every row shares.
//
// After each record a job calls `UpdateProgress`: the bar, the count label
// "[done/total]" and the percentage "已完成：p%", which with the job's
// `RunClock` adds the time left ("已完成：40% 剩余约3分10秒", the rate of
// the last minute outside its rests plus the rests still to come, so it
// does not rise after a rest). `RestWithCountdown` is the rest at every
// thousand records ("休息5秒…", counting down). The window and the console
// twin show the same texts. Below them, the market flag and data-number
// cells of a row.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace vb {

class JobDisplay;
struct JobContext;

// The time left of a run: `remaining` records at the rate of `recentRecords`
// over `recentSeconds`, and `restSecondsAhead` of rests still to come.
// Nothing (nullopt) before the run has done 20 records and before it has
// run 5 s (`elapsedSeconds`), while the recent time shows no progress, or
// when nothing remains. Whole seconds, rounded up.
std::optional<int64_t> SecondsLeft(double remaining, int processed, double elapsedSeconds, double recentRecords,
                                   double recentSeconds, double restSecondsAhead = 0);

// The rests at every thousand records still to come when `processed`
// records are done and the rest after the last of them has not been taken:
// the thousands from `processed` up to `total` and `lastRest`.
int RestsAhead(int processed, double total, int lastRest);

// "剩余约40秒" under a minute, "剩余约3分10秒" (to the next 10 s) under an
// hour, "剩余约1小时25分" beyond.
std::string TimeLeftText(int64_t seconds);

// The rate of a run: when each record was done, over the last minute.
class RunClock {
 public:
  // A new run starts now (ms of a steady clock, GetTickCount64 by default).
  void Start(uint64_t nowMs);
  // `processed` records are done now.
  void Record(int processed, uint64_t nowMs);
  // The run rested from `fromMs` to `toMs`: the rate leaves that time out.
  void Rested(uint64_t fromMs, uint64_t toMs);
  // `count` rests of `restMs` each are still to come.
  void SetRestsAhead(int count, int restMs);
  // The time left for `total` records, as SecondsLeft tells it: the rate
  // of the last minute outside its rests, and the rests to come.
  std::optional<int64_t> SecondsLeft(double total, uint64_t nowMs) const;
  // The percentage text last shown (what a rest puts back).
  std::string lastPercentText;

  static constexpr uint64_t kRecentMs = 60000;  // the rate's window

 private:
  struct Sample {
    uint64_t ms = 0;
    int processed = 0;
  };
  uint64_t startMs_ = 0;
  int processed_ = 0;
  std::deque<Sample> samples_;  // oldest first; the first one at most kRecentMs old or the start
  struct Rest {
    uint64_t fromMs = 0, toMs = 0;
  };
  std::deque<Rest> rests_;  // the rests since the oldest sample, oldest first
  int restsAhead_ = 0;
  int restMs_ = 0;
};

// The steady clock the jobs' RunClock reads (ms).
uint64_t SteadyMs();

// The value the progress bar gets for `processed` of `total` records: the
// percentage rounded halves away from zero, values below 10 raised by one
// so the bar never looks empty (0 to 9 show as 1 to 10), past 100 when more
// records came than announced; a total of 0 or less counts as 0%.
int ProgressValue(int processed, double total);

// Sets bar value, count text "[" + processed + "/" + totalText + "]" and
// percentage text; with a clock (not owned) the text tells the time left.
void UpdateProgress(JobDisplay& display, int processed, double total, std::string_view totalText,
                    RunClock* clock = nullptr);

// The percentage text of a value, with the time left when known.
std::string PercentText(int value, std::optional<int64_t> secondsLeft = std::nullopt);

// The rest of `milliseconds` at a thousand records, counted down on the
// percentage label second by second; ends early when the run is cancelled.
void RestWithCountdown(JobContext& context, int milliseconds);
// "休息5秒…" for the whole seconds (rounded up) still to rest.
std::string RestText(int millisecondsLeft);
// The count label during a retry round of `pages` failed pages:
// "重试失败的页面：12只".
std::string RetryText(int pages);

// The quote list's market field as a market flag: "2" becomes "0", any
// other text stays.
std::string QuoteMarketFlag(std::string_view market);

// The market flag of a code by its first digit: 6 or 9 give "1"; 0, 2, 3 and
// anything that is not a digit (also an empty code) give "0"; 1, 4, 5, 7 and
// 8 give "".
std::string_view CodeMarketFlag(std::string_view code);

// The data-number cell of kinds 2 to 4: "空值" for data number 1, else its
// decimal text.
std::string DataNumberCell(int dataNumber);

}  // namespace vb
