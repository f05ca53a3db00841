// bench-history: the run history's figures on a real database file.
//
//  - recording a 5,000-stock run of kind 1 (main business and concepts of
//    every stock, and the stock list) into a history that holds the day
//    before: goal at most 100 ms;
//  - the change report of that run: goal at most 50 ms;
//  - 250 simulated daily runs with 2 % of the texts changing each day: the
//    file's size (goal at most 20 MB) and the last day's recording (still
//    at most 100 ms).
// The texts are the sample universe's; a changed text gets the day's mark.
// Options: --stocks N (5000), --days N (250), --rounds N (5).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/collect/bench_support.h"
#include "base/text.h"
#include "collect/history_store.h"
#include "tools/sample-service/sample_universe.h"

namespace {

using vb::bench::Seconds;

struct Universe {
  std::vector<vb::ListedStock> listing;
  std::vector<std::string> business, concepts;
};

Universe MakeUniverse(int stocks) {
  const vb::SampleUniverse sample(stocks, 1);
  Universe u;
  for (size_t i = 0; i < sample.size(); ++i) {
    u.listing.push_back({sample.stock(i).code, sample.stock(i).name});
    u.business.push_back(sample.MainBusiness(i));
    u.concepts.push_back(sample.ExpectedConceptText(i));
  }
  return u;
}

// Day `day`'s run: 2 % of the stocks (a different share each day) changed
// their main business and 2 % their concepts since the day before.
vb::RunRecord DayRun(Universe& u, int day) {
  char date[16];
  std::snprintf(date, sizeof date, "2027-%02d-%02d", 1 + (day / 28) % 12, 1 + day % 28);
  vb::RunRecord run{.kind = 1, .day = date, .started = std::string(date) + " 18:30:00",
                    .ended = std::string(date) + " 18:50:00", .outcome = "completed"};
  const size_t n = u.listing.size();
  for (size_t i = 0; i < n; ++i) {
    const uint64_t h = (i * 2654435761u + static_cast<uint64_t>(day) * 40503u) % 100;
    if (day > 0 && h < 2) u.business[i] = u.business[i].substr(0, u.business[i].find("（第")) + "（第" + std::to_string(day) + "版）";
    if (day > 0 && h >= 50 && h < 52) u.concepts[i] += "新题材" + std::to_string(day) + ",";
    run.texts.push_back({u.listing[i].code, vb::TextField::MainBusiness, u.business[i]});
    run.texts.push_back({u.listing[i].code, vb::TextField::Concepts, u.concepts[i]});
  }
  run.listing = u.listing;
  run.expected = run.answered = static_cast<int>(2 * n);
  return run;
}

double FileMiB(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  double total = 0;
  for (const char* suffix : {"", "-wal"}) {
    if (GetFileAttributesExW(vb::ToWide(path + suffix).c_str(), GetFileExInfoStandard, &data)) {
      total += static_cast<double>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    }
  }
  return total / 1048576.0;
}

std::string TempFile(const char* name) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  const std::string path = vb::ToAnsi(base) + "vb-bench-" + std::to_string(GetCurrentProcessId()) + "-" + name;
  for (const char* suffix : {"", "-wal", "-shm"}) DeleteFileW(vb::ToWide(path + suffix).c_str());
  return path;
}

void Remove(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) DeleteFileW(vb::ToWide(path + suffix).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int stocks = 5000, days = 250, rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (option == "--stocks") stocks = value;
    if (option == "--days") days = value;
    if (option == "--rounds") rounds = value;
  }
  Universe base = MakeUniverse(stocks);

  // One run recorded over the day before, and its report, in fresh files.
  std::vector<double> record, report;
  size_t changes = 0;
  for (int r = 0; r < rounds; ++r) {
    const std::string path = TempFile("one.db");
    Universe u = base;
    {
      auto store = std::move(vb::HistoryStore::Open(path).store);
      if (!store) return 1;
      store->Record(DayRun(u, 0));
      const vb::RunRecord next = DayRun(u, 1);
      double t = Seconds();
      const auto id = store->Record(next);
      record.push_back((Seconds() - t) * 1000);
      t = Seconds();
      changes = store->ChangesOfRun(id.value_or(0)).size();
      report.push_back((Seconds() - t) * 1000);
    }
    Remove(path);
  }
  const vb::bench::Figures rec = vb::bench::MinMedian(record), rep = vb::bench::MinMedian(report);
  std::printf("Recording a %d-stock run (%d texts and the stock list): min %.1f ms, median %.1f ms (goal <= 100 ms: %s)\n",
              stocks, 2 * stocks, rec.min, rec.median, rec.median <= 100 ? "met" : "not met");
  std::printf("Its change report (%zu changes): min %.1f ms, median %.1f ms (goal <= 50 ms: %s)\n", changes, rep.min,
              rep.median, rep.median <= 50 ? "met" : "not met");

  // Many days in one file.
  const std::string path = TempFile("days.db");
  Universe u = base;
  double last = 0, total = 0;
  {
    auto store = std::move(vb::HistoryStore::Open(path).store);
    if (!store) return 1;
    for (int day = 0; day < days; ++day) {
      const vb::RunRecord run = DayRun(u, day);
      const double t = Seconds();
      store->Record(run);
      last = (Seconds() - t) * 1000;
      total += last;
    }
  }
  const double size = FileMiB(path);
  std::printf("After %d daily runs with 2%% of the texts changing a day: %.1f MB (goal <= 20 MB: %s), "
              "last run recorded in %.1f ms (goal <= 100 ms: %s), mean %.1f ms\n",
              days, size, size <= 20 ? "met" : "not met", last, last <= 100 ? "met" : "not met", total / days);
  const double t = Seconds();
  auto reopened = std::move(vb::HistoryStore::Open(path).store);
  std::printf("Opening that file (with its quick check): %.1f ms\n", (Seconds() - t) * 1000);
  reopened.reset();
  Remove(path);
  return 0;
}
