// Memory of a result table with 10,000 rows of each kind's texts (heap
// bytes the table holds), and the time to build their export lines.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/text.h"
#include "bench_support.h"
#include "collect/export.h"
#include "collect/result_table.h"
#include "collect/progress.h"
#include "tools/sample-service/sample_universe.h"

// Live heap bytes, counted by the global allocation functions of this
// program (the process counters of Wine do not follow the heap).
namespace {
// Measures how many heap bytes a filled result table holds by replacing the global allocation
// functions with counting ones. Each allocation adds its requested size here and each release
// takes the same size off, so the difference between two readings is what was allocated in between
// and is still held. The main function takes such a difference around filling a table for each
// kind of text, then times the building of the export lines. The counter is atomic because
// allocations may come from more than one thread.
std::atomic<long long> gLiveBytes{0};
}  // namespace

void* operator new(size_t size) {
  // The 16 extra bytes in front hold the size for the later delete and keep the returned pointer
  // 16-byte aligned when malloc's is. A request for 100 bytes takes 116 from malloc but counts as
  // 100.
  void* block = std::malloc(size + 16);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  gLiveBytes += static_cast<long long>(size);
  return static_cast<char*>(block) + 16;
}
void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - 16;
  gLiveBytes -= static_cast<long long>(*static_cast<size_t*>(block));
  std::free(block);
}
// The size passed in is not needed, since the header already records it.
void operator delete(void* pointer, size_t) noexcept { operator delete(pointer); }

int main() {
  constexpr int kRows = 10000;
  const vb::SampleUniverse universe(kRows, 1);
  struct Kind {
    const char* name;
    std::string (*text)(const vb::SampleUniverse&, size_t);
  } kinds[] = {
      {"main business", [](const vb::SampleUniverse& u, size_t i) { return u.MainBusiness(i); }},
      {"concept theme", [](const vb::SampleUniverse& u, size_t i) { return u.ExpectedConceptText(i); }},
      {"main-force cost", [](const vb::SampleUniverse& u, size_t i) { return u.ExpectedCostText(i); }},
  };
  std::printf("result table with %d rows:\n", kRows);
  for (const Kind& kind : kinds) {
    std::vector<std::string> texts;
    size_t textBytes = 0;
    for (int i = 0; i < kRows; ++i) {
      texts.push_back(kind.text(universe, i));
      textBytes += texts.back().size();
    }
    // Read once texts is complete, so the source strings are not charged to the table.
    const long long before = gLiveBytes;
    {
      vb::ResultTable table;
      for (int i = 0; i < kRows; ++i) {
        table.AppendRow(vb::MakeResultRow(vb::QuoteMarketFlag(universe.stock(i).market), universe.stock(i).code,
                                          vb::DataNumberCell(1), texts[i]));
      }
      // Taken before the export lines are built, so their temporary strings stay out of the
      // table's figure.
      const long long after = gLiveBytes;
      const double start = vb::bench::Seconds();
      size_t fileBytes = 0;
      for (const vb::ResultRow& row : table.Rows()) fileBytes += vb::ToGbk(vb::ExportLine(row, 2, 1)).size() + 2;
      const double lines = vb::bench::Seconds() - start;
      std::printf("  %-16s %6.2f MB on the heap (texts %5.2f MB UTF-8, %4.0f bytes per row); lines %.1f ms, %.2f MB GBK\n",
                  kind.name, (after - before) / 1048576.0, textBytes / 1048576.0,
                  static_cast<double>(after - before) / kRows, lines * 1000, fileBytes / 1048576.0);
    }
  }
  return 0;
}
