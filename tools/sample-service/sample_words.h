// Word pools the sample universe draws its names and texts from, and the
// small seeded random generator it draws with.
//
// Every word is UTF-8 and uses only characters that GBK can represent; none
// holds a double quote, a comma of the quote list, "<", ">" or "&", so the
// texts can go into a quote-list row, an HTML page or a JSON string as they
// are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vb::sample {

// splitmix64: small, fast and good enough for test data; the same seed
// always gives the same sequence on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound) (bound > 0).
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
  // Uniform in [lo, hi].
  int Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1))); }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  template <typename T>
  const T& Pick(const std::vector<T>& items) { return items[Below(static_cast<uint32_t>(items.size()))]; }

 private:
  uint64_t state_;
};

// A seed for one purpose of one stock: mixes the universe seed, the code and
// a purpose tag so that texts of one stock do not depend on other stocks.
uint64_t StockSeed(uint32_t seed, const std::string& code, uint32_t purpose);

// The price level of a stock in yuan (2 to 260), shared by its quote row
// and its main-force costs so the two look alike.
double PriceLevel(uint32_t seed, const std::string& code);

struct Industry {
  std::string name;                       // "电子-半导体及元件"
  std::vector<std::string> nameSuffixes;  // endings of company short names
  std::vector<std::string> products;      // main products and services
  std::vector<std::string> concepts;      // themes typical of the industry
  bool services = false;                  // sells services rather than goods (wording of its main business)
};

const std::vector<Industry>& Industries();
// The industry of a stock, fixed by the seed and the code.
const Industry& IndustryOf(uint32_t seed, const std::string& code);
const std::vector<std::string>& NameStems();       // two-character name beginnings
const std::vector<std::string>& Regions();         // provinces and cities
const std::vector<std::string>& CommonConcepts();  // themes of any industry
const std::vector<std::string>& BusinessVerbs();   // "研发、生产和销售" and the like
const std::vector<std::string>& PersonSurnames();
const std::vector<std::string>& PersonGivenNames();

}  // namespace vb::sample
