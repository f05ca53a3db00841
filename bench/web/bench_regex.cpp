// Times the two regex searches of the collection jobs on inputs of their
// real size: the quote-list rows over a list of 5,200 stocks and the span
// search over a 60 KB company page.
#include <chrono>
#include <cstdio>
#include <string>

#include "web/regex_object.h"

namespace {

using Clock = std::chrono::steady_clock;

// The quote service's list: one double-quoted text of 26 comma-separated
// fields per stock (market, code, name, prices, volumes, ...).
std::string QuoteList(int rows) {
  static const char* const kNames[] = {"浦发银行", "平安银行", "中国中车", "贵州茅台", "万科Ａ", "招商银行"};
  std::string list = "([";
  for (int i = 0; i < rows; ++i) {
    const bool shanghai = i % 2 == 0;
    char code[8];
    std::snprintf(code, sizeof code, "%06d", shanghai ? 600000 + i : 1 + i);
    if (i > 0) list += ',';
    list += '"';
    list += shanghai ? "1," : "2,";
    list += code;
    list += ',';
    list += kNames[i % 6];
    char fields[160];
    std::snprintf(fields, sizeof fields,
                  ",%d.%02d,%d.%02d,%d.%02d%%,%d,%d,%d.%02d,%d.%02d,%d.%02d,%d.%02d,%d.%02d,-,%d.%02d,%d,%d,%d,%d,%d,%d,%d,%d.%02d,%d,-,-",
                  10 + i % 90, i % 100, i % 7, i % 100, i % 9, i % 100, 10000 + i * 37, 200000 + i * 91, 9 + i % 80,
                  i % 100, 11 + i % 70, i % 100, 8 + i % 60, i % 100, 1 + i % 5, i % 100, 2 + i % 3, i % 100,
                  i % 50, i % 100, 1000 + i, 2000 + i, i % 13, 1 + i % 4, i % 11, 3 + i % 7, 20240101 + i % 28, i % 40,
                  i % 100, 100 + i % 900);
    list += fields;
    list += '"';
  }
  return list + "])";
}

// A company page: tables of label and value spans among other markup, with
// spans that carry attributes and a few that run over a line break.
std::string CompanyPage(size_t bytes) {
  std::string page = "<html><head><title>公司资料</title></head><body>\r\n";
  for (int i = 0; page.size() < bytes; ++i) {
    page += "<tr><td class=\"hd\"><span>所属行业：</span><span class=\"tip\">提示</span>";
    page += "<span>交运设备 — 铁路设备 " + std::to_string(i) + "</span></td>\r\n";
    page += "<td><a href=\"/x/" + std::to_string(i) + ".html\" title=\"说明\">主营业务：铁路机车车辆的研发、制造</a>";
    page += (i % 10 == 0) ? "<span>跨行\r\n文字</span></td></tr>\r\n" : "<SPAN>城市轨道车辆</SPAN></td></tr>\r\n";
  }
  return page + "</body></html>\r\n";
}

template <typename F>
double BestMs(int runs, F&& f) {
  double best = 1e100;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  std::string rows = "\"";
  for (int i = 0; i < 25; ++i) rows += "(.*?),";
  rows += "(.*?)\"";

  const std::string list = QuoteList(5200);
  vb::RegexObject quote;
  size_t read = 0;
  const double listMs = BestMs(10, [&] {
    quote.Search(rows, list);
    for (int i = 1; i <= quote.MatchCount(); ++i) read += quote.GetSubMatch(i, 1).size() + quote.GetSubMatch(i, 2).size();
  });
  const double searchMs = BestMs(10, [&] { quote.Search(rows, list); });
  std::printf("quote-list rows: %zu bytes, %d matches, best of 10: %.2f ms (goal <= 20 ms); Search alone %.2f ms\n",
              list.size(), quote.MatchCount(), listMs, searchMs);

  // The same search through the Boost engine: the commas in brackets keep
  // the pattern from the direct matcher of plain-text-and-lazy-group shapes.
  std::string engineRows = "\"";
  for (int i = 0; i < 25; ++i) engineRows += "(.*?)[,]";
  engineRows += "(.*?)\"";
  vb::RegexObject viaEngine;
  const double engineMs = BestMs(5, [&] { viaEngine.Search(engineRows, list); });
  std::printf("  the same through the engine: %d matches, best of 5: %.2f ms\n", viaEngine.MatchCount(), engineMs);

  const std::string page = CompanyPage(60 * 1024);
  vb::RegexObject spans;
  const double pageMs = BestMs(50, [&] {
    spans.Search("\\<span>(.*?)\\</span>", page);
    read += spans.GetSubMatch(6, 1).size();
  });
  std::printf("company-page spans: %zu bytes, %d matches, best of 50: %.3f ms (goal <= 1 ms)\n", page.size(),
              spans.MatchCount(), pageMs);
  vb::RegexObject spansViaEngine;
  const double pageEngineMs = BestMs(50, [&] { spansViaEngine.Search("[<]span>(.*?)</span>", page); });
  std::printf("  the same through the engine: %d matches, best of 50: %.3f ms\n", spansViaEngine.MatchCount(),
              pageEngineMs);
  return read == 0;
}
