// The sample stock universe: a seeded, realistic set of A-shares.
//
// The sample service answers every request from this one universe, and the
// collection tests read it to know what a job must produce: the rows of the
// quote list, the main-business text of each company page, the concept names
// of each concept page and the figures of each data-centre record.
//
// Everything is deterministic from (stock count, seed, day). Codes, markets and
// names are generated up front (they make up the quote list); the longer
// per-stock texts and figures are derived on demand from the seed and the
// code, so a universe of 100,000 stocks costs a few megabytes, not hundreds.
// All texts are UTF-8 and use only characters that GBK can represent, so a
// page encoded as GBK and decoded again gives the same text back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vb {

// One stock as the quote list shows it.
struct SampleStock {
  std::string market;  // "1" Shanghai, "2" Shenzhen (the quote list's field 1)
  std::string code;    // six digits (field 2)
  std::string name;    // company short name, UTF-8 (field 3)
};

// The members of one data-centre record, each as the exact text that
// appears in the JSON document. Numbers are written in their shortest form
// (no trailing zeros), so a JSON reader that turns a number back into
// decimal text gives this text again.
struct SampleCostRecord {
  std::string code;        // "Code", a JSON string
  std::string name;        // "Name", a JSON string (not read by the job)
  std::string totalScore;  // "TotalScore", a JSON number, e.g. "68.5" or "72"
  std::string jgcyd;       // "JGCYD", a JSON number in [0, 1], e.g. "0.4538"
  std::string jgcydType;   // "JGCYDType", a JSON string, e.g. "中度控盘"
  std::string zlcb;        // "ZLCB", a JSON number, e.g. "7.125"
  std::string zlcb20r;     // "ZLCB20R", a JSON number
  std::string zlcb60r;     // "ZLCB60R", a JSON number
};

// The share of stocks, in percent, whose main business (and, apart from
// it, whose concepts) changes from one sample day to the next.
inline constexpr int kDailyChangePercent = 3;

class SampleUniverse {
 public:
  // `count` stocks (at least 0; codes run out at 300,000), sorted by code,
  // as they stand on `day` (0: no days).
  //
  // Day 0 is the universe as it always was. Days 1, 2, ... are the same
  // universe on successive days: from day 2 on, each day a few codes join the
  // list and a few leave it (count / 500 of each, at least one), and a share
  // of the stocks (kDailyChangePercent each, for the main business and the
  // concepts apart) get a new main business or gain and lose a concept, so
  // that the run history, its fill and the change report can be shown and
  // tested offline. Day 1 lists exactly the stocks of day 0, with their texts.
  SampleUniverse(int count, uint32_t seed, int day = 0);

  size_t size() const { return stocks_.size(); }
  // 0-based, in code order (the order of the quote list).
  const SampleStock& stock(size_t i) const { return stocks_[i]; }
  const std::vector<SampleStock>& stocks() const { return stocks_; }
  uint32_t seed() const { return seed_; }
  int day() const { return day_; }

  // Index of the stock with this code, or -1.
  long Find(const std::string& code) const;

  // Industry, region and listing details shown on the company page (UTF-8).
  std::string Industry(size_t i) const;
  std::string Region(size_t i) const;

  // The main-business text: the content of the sixth plain <span> of the
  // company page, exactly what the main-business job puts in its cell.
  std::string MainBusiness(size_t i) const;

  // The concept names in page order (may be empty for a few stocks).
  std::vector<std::string> Concepts(size_t i) const;

  // The concept-theme job's cell: every concept name followed by ",".
  std::string ExpectedConceptText(size_t i) const;

  // The data-centre record of stock i.
  SampleCostRecord Cost(size_t i) const;

  // The main-force cost job's cell for stock i, worked out independently
  // from the record's texts: "行业内:" + score + "分, 机构参与度为:" + ... + "元".
  std::string ExpectedCostText(size_t i) const;

  // The market flag the main-force cost job gives a code: first digit 6 or 9
  // give "1"; 0, 2 or 3 give "0"; anything else gives "".
  static std::string CostMarketFlag(const std::string& code);

 private:
  // The days from 2 to day() on which stock i's main business (or its
  // concepts) changed.
  std::vector<int> ChangeDays(size_t i, bool concepts) const;

  uint32_t seed_ = 0;
  int day_ = 0;
  std::vector<SampleStock> stocks_;  // sorted by code
};

}  // namespace vb
