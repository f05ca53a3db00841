// Times the main-force cost job's use of the JSON object on a response of
// its real shape: Parse of one array of 100,000 records, Keys of the top
// level, and the seven GetText reads per record.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "web/json_object.h"

namespace {

using Clock = std::chrono::steady_clock;

// One data-centre record: the seven members the job reads among the others
// the service sends.
std::string Record(int i) {
  static const char* const kTypes[] = {"完全控盘", "中度控盘", "轻度控盘", "不控盘"};
  char code[8];
  std::snprintf(code, sizeof code, "%06d", i % 2 ? 600000 + i % 4000 : i % 4000);
  char buf[512];
  std::snprintf(buf, sizeof buf,
                R"({"Code":"%s","Name":"股票%d","Close":%d.%02d,"ChangePercent":%d.%d,"TotalScore":%d,)"
                R"("Ranking":%d,"JGCYD":0.%04d,"JGCYDType":"%s","ZLCB":%d.%03d,"ZLCB20R":%d.%02d,"ZLCB60R":%d,)"
                R"("ZLJLR":%d.%d,"TurnoverRate":%d.%02d,"UpdateTime":"2024-01-%02d 15:00:00"})",
                code, i, 5 + i % 90, i % 100, i % 10 - 5, i % 10, 40 + i % 60, 1 + i % 5000, i % 10000, kTypes[i % 4],
                5 + i % 80, i % 1000, 5 + i % 70, i % 100, 6 + i % 60, i * 37 % 100000 - 50000, i % 10, i % 20, i % 100,
                1 + i % 28);
  return buf;
}

}  // namespace

int main() {
  const int kRecords = 100000;
  std::string text = "[";
  for (int i = 0; i < kRecords; ++i) {
    if (i) text += ',';
    text += Record(i);
  }
  text += "]";

  static const char* const kMembers[] = {"Code", "TotalScore", "JGCYD", "JGCYDType", "ZLCB", "ZLCB20R", "ZLCB60R"};
  std::vector<std::string> keys;
  size_t read = 0;
  double best = 1e100, bestParse = 0, bestKeys = 0, bestRelease = 1e100;
  int count = 0;
  for (int run = 0; run < 5; ++run) {
    vb::JsonObject json;
    const auto t0 = Clock::now();
    json.Parse(text);
    const auto t1 = Clock::now();
    const int n = json.Keys(keys);
    const auto t2 = Clock::now();
    std::string path;  // one buffer for every path, as the job reads
    for (int i = 0; i < n; ++i) {
      path.assign("['").append(keys[static_cast<size_t>(i)]).append("'].");
      const size_t prefixLength = path.size();
      for (const char* member : kMembers) {
        path.resize(prefixLength);
        path += member;
        read += json.GetText(path).size();
      }
    }
    const auto t3 = Clock::now();
    const double total = std::chrono::duration<double, std::milli>(t3 - t0).count();
    count = json.GetCount();
    const auto t4 = Clock::now();
    json.Clear();  // what the next run's Parse spends on releasing this document
    bestRelease = std::min(bestRelease, std::chrono::duration<double, std::milli>(Clock::now() - t4).count());
    if (total < best) {
      best = total;
      bestParse = std::chrono::duration<double, std::milli>(t1 - t0).count();
      bestKeys = std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
  }
  std::printf("%d records, %zu bytes: best of 5 %.1f ms (goal <= 600 ms): Parse %.1f ms, Keys %.1f ms, "
              "7 x GetText %.1f ms; releasing the document %.1f ms\n",
              count, text.size(), best, bestParse, bestKeys, best - bestParse - bestKeys, bestRelease);
  return read == 0;
}
