#include "tools/sample-service/sample_universe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "tools/sample-service/sample_words.h"

namespace vb {
namespace {

using sample::Random;
using sample::StockSeed;

// What each per-stock seed is for; a new purpose never shifts the others.
enum Purpose : uint32_t {
  kIndustry = 1 /* IndustryOf */, kName, kBusiness, kConcepts, kCost, kRegion,
  kDailyChange,    // which days a stock's texts change
  kConceptChange,  // how its concepts change on one day
  kListing,        // which codes join and leave the list on a day
};

// A seed of one purpose of one stock on one day.
uint64_t DaySeed(uint32_t seed, const std::string& code, uint32_t purpose, int day) {
  return StockSeed(seed, code, purpose) ^ (static_cast<uint64_t>(day) * 0x9E3779B97F4A7C15ull);
}

// Code blocks of the two exchanges with their share of a realistic universe.
struct CodeBlock {
  int first3;      // the first three digits of the codes, e.g. 600
  double share;    // share of the universe drawn from this block
};
constexpr CodeBlock kBlocks[] = {
    {600, 0.16}, {601, 0.05}, {603, 0.12}, {605, 0.02}, {688, 0.11},  // Shanghai
    {0, 0.09},   {1, 0.03},   {2, 0.17},   {3, 0.02},   {300, 0.20}, {301, 0.03},  // Shenzhen
};
constexpr int kBlockSize = 1000;
constexpr int kRealisticCapacity = static_cast<int>(std::size(kBlocks)) * (kBlockSize - 1);

bool IsRealisticBlock(int first3) {
  for (const CodeBlock& b : kBlocks)
    if (b.first3 == first3) return true;
  return false;
}

// Picks `k` distinct numbers of [0, n) in random order (partial shuffle).
std::vector<uint32_t> PickDistinct(uint32_t n, uint32_t k, Random& random) {
  std::vector<uint32_t> all(n);
  for (uint32_t i = 0; i < n; ++i) all[i] = i;
  k = std::min(k, n);
  for (uint32_t i = 0; i < k; ++i) std::swap(all[i], all[i + random.Below(n - i)]);
  all.resize(k);
  return all;
}

std::string CodeText(uint32_t number) {
  char text[8];
  std::snprintf(text, sizeof text, "%06u", number);
  return text;
}

// The six-digit codes of a universe of `count` stocks, unsorted. Up to the
// realistic capacity they come from the real code blocks in realistic
// proportions; beyond it from the rest of the 6xxxxx, 0xxxxx and 3xxxxx ranges.
std::vector<uint32_t> PickCodes(int count, Random& random) {
  std::vector<uint32_t> codes;
  codes.reserve(static_cast<size_t>(count));
  const int realistic = std::min(count, kRealisticCapacity);
  int quota[std::size(kBlocks)];
  int given = 0;
  for (size_t b = 0; b < std::size(kBlocks); ++b) {
    quota[b] = std::min(kBlockSize - 1, static_cast<int>(realistic * kBlocks[b].share));
    given += quota[b];
  }
  for (size_t b = 0; given < realistic; b = (b + 1) % std::size(kBlocks)) {
    if (quota[b] < kBlockSize - 1) ++quota[b], ++given;
  }
  for (size_t b = 0; b < std::size(kBlocks); ++b) {
    // Numbering starts at 1 (no 000000, 300000, 688000), except for 600000.
    const uint32_t first = kBlocks[b].first3 == 600 ? 0 : 1;
    for (uint32_t low : PickDistinct(kBlockSize - first, static_cast<uint32_t>(quota[b]), random))
      codes.push_back(static_cast<uint32_t>(kBlocks[b].first3) * kBlockSize + first + low);
  }
  if (count > kRealisticCapacity) {
    std::vector<uint32_t> blocks;
    for (int first3 = 0; first3 < 1000; ++first3) {
      const bool exchangeRange = first3 < 100 || (first3 >= 300 && first3 < 400) || (first3 >= 600 && first3 < 700);
      if (exchangeRange && !IsRealisticBlock(first3)) blocks.push_back(static_cast<uint32_t>(first3));
    }
    const uint32_t pool = static_cast<uint32_t>(blocks.size()) * kBlockSize;
    for (uint32_t n : PickDistinct(pool, static_cast<uint32_t>(count - kRealisticCapacity), random))
      codes.push_back(blocks[n / kBlockSize] * kBlockSize + n % kBlockSize);
  }
  return codes;
}

// "7125", 3 decimals -> "7.125"; "7200", 3 -> "7.2"; "8000", 3 -> "8".
std::string ScaledText(uint64_t value, int decimals) {
  uint64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  std::string text = std::to_string(value / unit);
  std::string fraction = std::to_string(value % unit);
  fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

// A non-negative decimal text as an integer mantissa and its decimal count.
struct Decimal {
  uint64_t mantissa = 0;
  int decimals = 0;
};

Decimal ParseDecimal(const std::string& text) {
  Decimal d;
  bool fraction = false;
  for (const char c : text) {
    if (c == '.') {
      fraction = true;
    } else if (c >= '0' && c <= '9') {
      d.mantissa = d.mantissa * 10 + static_cast<uint64_t>(c - '0');
      if (fraction) ++d.decimals;
    } else {
      break;
    }
  }
  return d;
}

// value * 10^shift rounded half away from zero to `places` decimals, in
// units of 10^-places. Exact decimal arithmetic, independent of binary
// floating point.
uint64_t RoundDecimal(const Decimal& d, int shift, int places) {
  int excess = d.decimals - shift - places;
  uint64_t value = d.mantissa;
  if (excess <= 0) {
    for (; excess < 0; ++excess) value *= 10;
    return value;
  }
  uint64_t unit = 1;
  for (int i = 0; i < excess; ++i) unit *= 10;
  const uint64_t rounded = value / unit;
  return rounded + ((value % unit) * 2 >= unit ? 1 : 0);
}

std::string TwoDecimals(const std::string& text) {
  const uint64_t cents = RoundDecimal(ParseDecimal(text), 0, 2);
  char out[32];
  std::snprintf(out, sizeof out, "%llu.%02llu", static_cast<unsigned long long>(cents / 100),
                static_cast<unsigned long long>(cents % 100));
  return out;
}

std::string JoinProducts(const std::vector<std::string>& items, const char* lastJoin) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? lastJoin : "、";
    text += items[i];
  }
  return text;
}

template <typename T>
bool Contains(const std::vector<T>& items, const T& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// `k` distinct entries of `pool`, in the order drawn.
std::vector<std::string> PickSome(const std::vector<std::string>& pool, size_t k, Random& random) {
  std::vector<std::string> picked;
  for (uint32_t n : PickDistinct(static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(k), random))
    picked.push_back(pool[n]);
  return picked;
}

}  // namespace

namespace {

SampleStock MakeStock(uint32_t seed, uint32_t number) {
  SampleStock stock;
  stock.code = CodeText(number);
  stock.market.assign(1, stock.code[0] == '6' ? '1' : '2');
  const sample::Industry& industry = sample::IndustryOf(seed, stock.code);
  Random names(StockSeed(seed, stock.code, kName));
  stock.name = names.Pick(sample::NameStems()) + names.Pick(industry.nameSuffixes);
  const uint32_t special = names.Below(100);
  if (special < 2) stock.name = (special == 0 ? "*ST" : "ST") + stock.name;
  return stock;
}

// The list on `day` (2 or later): `perDay` stocks of the first day leave it
// each day, and `perDay` new codes (from the 002 and 300 blocks, not taken)
// join it.
void ApplyListingDays(std::vector<uint32_t>& codes, uint32_t seed, int day) {
  const size_t perDay = std::max<size_t>(1, codes.size() / 500);
  std::vector<uint32_t> first = codes;
  std::set<uint32_t> taken(codes.begin(), codes.end());
  std::set<uint32_t> left;
  for (int d = 2; d <= day && !first.empty(); ++d) {
    Random random(DaySeed(seed, "", kListing, d));
    for (size_t k = 0; k < perDay; ++k) left.insert(first[random.Below(static_cast<uint32_t>(first.size()))]);
    for (size_t k = 0; k < perDay; ++k) {
      for (int attempt = 0; attempt < 100; ++attempt) {
        const uint32_t number = (random.Below(2) ? 2000u : 300000u) + 1 + random.Below(998);
        if (taken.insert(number).second) {
          codes.push_back(number);
          break;
        }
      }
    }
  }
  std::erase_if(codes, [&](uint32_t number) { return left.contains(number); });
}

}  // namespace

SampleUniverse::SampleUniverse(int count, uint32_t seed, int day) : seed_(seed), day_(std::max(day, 0)) {
  count = std::clamp(count, 0, 300000);
  Random random(0x5EEDull * seed + 17);
  std::vector<uint32_t> codes = PickCodes(count, random);
  if (day_ >= 2) ApplyListingDays(codes, seed, day_);
  std::sort(codes.begin(), codes.end());
  stocks_.reserve(codes.size());
  for (uint32_t number : codes) stocks_.push_back(MakeStock(seed, number));
}

std::vector<int> SampleUniverse::ChangeDays(size_t i, bool concepts) const {
  std::vector<int> days;
  for (int d = 2; d <= day_; ++d) {
    Random random(DaySeed(seed_, stocks_[i].code, kDailyChange, d));
    const uint32_t business = random.Below(100), themes = random.Below(100);
    if ((concepts ? themes : business) < static_cast<uint32_t>(kDailyChangePercent)) days.push_back(d);
  }
  return days;
}

long SampleUniverse::Find(const std::string& code) const {
  const auto it = std::lower_bound(stocks_.begin(), stocks_.end(), code,
                                   [](const SampleStock& s, const std::string& c) { return s.code < c; });
  return it != stocks_.end() && it->code == code ? static_cast<long>(it - stocks_.begin()) : -1;
}

std::string SampleUniverse::Industry(size_t i) const {
  return sample::IndustryOf(seed_, stocks_[i].code).name;
}

std::string SampleUniverse::Region(size_t i) const {
  Random random(StockSeed(seed_, stocks_[i].code, kRegion));
  return random.Pick(sample::Regions());
}

std::string SampleUniverse::MainBusiness(size_t i) const {
  const sample::Industry& industry = sample::IndustryOf(seed_, stocks_[i].code);
  // Each day the main business changed gives it a new draw.
  const uint64_t version = ChangeDays(i, false).size();
  Random random(StockSeed(seed_, stocks_[i].code, kBusiness) + version * 0x2545F4914F6CDD1Dull);
  const std::vector<std::string> products = PickSome(industry.products, random.Between(2, 4), random);
  const bool finance = industry.name.find("金融") != std::string::npos || industry.name.find("银行") == 0;
  if (finance) return "提供" + JoinProducts(products, "及") + "等金融服务。";
  if (industry.services) {
    switch (random.Below(3)) {
      case 0: return "公司主要从事" + JoinProducts(products, "及") + "等业务。";
      case 1: return JoinProducts(products, "、") + "；相关业务的咨询与管理服务。";
      default:
        return "提供" + JoinProducts(products, "和") + "，业务覆盖" +
               JoinProducts(PickSome(sample::Regions(), 3, random), "、") + "等地区。";
    }
  }
  static const std::vector<std::string> fields = {"新能源汽车", "消费电子", "工业控制", "通信", "医疗健康",
                                                  "航空航天",   "轨道交通", "家用电器", "数据中心", "电力电网"};
  const std::string verb = random.Pick(sample::BusinessVerbs());
  switch (random.Below(3)) {
    case 0:
      return JoinProducts(products, "和") + verb;
    case 1:
      return "公司主要从事" + JoinProducts(products, "及") + verb + "，产品广泛应用于" +
             JoinProducts(PickSome(fields, 2, random), "、") + "等领域。";
    default:
      return JoinProducts(products, "、") + verb + "；相关产品的技术咨询与售后服务（依法须经批准的项目除外）。";
  }
}

std::vector<std::string> SampleUniverse::Concepts(size_t i) const {
  const SampleStock& stock = stocks_[i];
  const sample::Industry& industry = sample::IndustryOf(seed_, stock.code);
  Random random(StockSeed(seed_, stock.code, kConcepts));
  if (random.Below(50) == 0) return {};  // a few stocks have no concept at all
  std::vector<std::string> concepts = PickSome(industry.concepts, random.Between(1, 4), random);
  for (std::string& extra : PickSome(sample::CommonConcepts(), random.Between(1, 7), random))
    if (!Contains(concepts, extra)) concepts.push_back(std::move(extra));
  if (random.Below(5) < 2) concepts.push_back(stock.market == "1" ? "沪股通" : "深股通");
  if (stock.name.find("ST") != std::string::npos) concepts.push_back("ST板块");
  for (size_t k = concepts.size(); k > 2; --k)  // mix the industry themes in, the first stays first
    std::swap(concepts[k - 1], concepts[1 + random.Below(static_cast<uint32_t>(k - 1))]);
  // Each day the concepts changed, the stock gains a common theme it lacks
  // and, every other time, loses one of the others.
  for (const int d : ChangeDays(i, true)) {
    Random day(DaySeed(seed_, stock.code, kConceptChange, d));
    const std::string& gained = day.Pick(sample::CommonConcepts());
    if (concepts.size() > 1 && day.Below(2) == 0) {
      concepts.erase(concepts.begin() + 1 + day.Below(static_cast<uint32_t>(concepts.size() - 1)));
    }
    if (!Contains(concepts, gained)) concepts.push_back(gained);
  }
  return concepts;
}

std::string SampleUniverse::ExpectedConceptText(size_t i) const {
  std::string text;
  for (const std::string& name : Concepts(i)) text += name + ",";
  return text;
}

SampleCostRecord SampleUniverse::Cost(size_t i) const {
  const SampleStock& stock = stocks_[i];
  Random random(StockSeed(seed_, stock.code, kCost));
  SampleCostRecord record;
  record.code = stock.code;
  record.name = stock.name;
  record.totalScore = random.Below(2) ? std::to_string(random.Between(20, 98)) : ScaledText(random.Between(200, 985), 1);

  // Institutional participation in units of 1e-5; a share of them ends in a
  // half at the fourth decimal (0.12345), the case where rounding matters.
  uint64_t participation = static_cast<uint64_t>(random.Between(5000, 75000));
  switch (random.Below(5)) {
    case 0: participation = participation / 1000 * 1000; break;  // two decimals
    case 1: participation = participation / 10 * 10; break;      // four decimals
    case 2: participation = participation / 10 * 10 + 5; break;  // five, ending in 5
    default: break;
  }
  record.jgcyd = ScaledText(participation, 5);
  record.jgcydType = participation > 50000 ? "完全控盘" : participation > 35000 ? "中度控盘"
                   : participation > 20000 ? "轻度控盘" : "不控盘";

  // Costs around one price level, in units of 1e-4, written with two to four
  // decimals; some three-decimal ones end in 5 (7.125 rounds to 7.13).
  const double price = sample::PriceLevel(seed_, stock.code) * (0.85 + random.Unit() * 0.3);
  const auto cost = [&](double factor) {
    uint64_t value = static_cast<uint64_t>(price * factor * 10000.0);
    switch (random.Below(6)) {
      case 0: case 1: case 2: value = value / 100 * 100; break;  // two decimals
      case 3: value = value / 100 * 100 + 50; break;             // x.xx5
      case 4: value = value / 10 * 10; break;                    // three decimals
      default: break;                                            // four decimals
    }
    return ScaledText(std::max<uint64_t>(value, 100), 4);
  };
  record.zlcb = cost(1.0);
  record.zlcb20r = cost(0.92 + random.Unit() * 0.16);
  record.zlcb60r = cost(0.85 + random.Unit() * 0.3);
  return record;
}

std::string SampleUniverse::ExpectedCostText(size_t i) const {
  const SampleCostRecord r = Cost(i);
  // The participation share: the fraction times 100, rounded to 2 decimals,
  // without trailing zeros.
  const uint64_t hundredths = RoundDecimal(ParseDecimal(r.jgcyd), 2, 2);
  const std::string share = ScaledText(hundredths, 2);
  return "行业内:" + r.totalScore + "分, 机构参与度为:" + share + "%, 属于[" + r.jgcydType +
         "], 最近1日主力成本:" + TwoDecimals(r.zlcb) + "元, 最近20日成本" + TwoDecimals(r.zlcb20r) +
         "元, 最近60日成本" + TwoDecimals(r.zlcb60r) + "元";
}

std::string SampleUniverse::CostMarketFlag(const std::string& code) {
  const char first = code.empty() ? '0' : code[0];
  if (first == '6' || first == '9') return "1";
  if (first == '0' || first == '2' || first == '3' || first < '0' || first > '9') return "0";
  return "";
}

}  // namespace vb
