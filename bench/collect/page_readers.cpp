// Times the two page readers of the THS jobs (the main business of a
// company page, the concept names of a concept page) on 1 MB pages of
// every shape a server can send: good pages repeated, and pages built to
// make a matcher work hard (fragments that never end, long lines of
// almost-matches, no line breaks at all, bytes of no structure). Prints
// milliseconds per megabyte for each reader and page, and whether every
// one is within the goal of 5 ms per 1 MB page.
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/text.h"
#include "collect/ths_jobs.h"
#include "web/regex_object.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPageBytes = 1024 * 1024;
constexpr double kGoalMsPerMb = 5.0;

// `unit` repeated up to a megabyte of GBK bytes.
std::string Repeated(const std::string& unit) {
  const std::string gbk = vb::ToGbk(unit);
  std::string page;
  page.reserve(kPageBytes + gbk.size());
  while (page.size() < kPageBytes) page += gbk;
  return page;
}

std::string RandomBytes(bool ascii) {
  std::mt19937 random(27);
  std::string page(kPageBytes, '\0');
  for (char& c : page) {
    c = static_cast<char>(ascii ? 32 + random() % 95 : 1 + random() % 255);  // no NUL: it would end the page
  }
  return page;
}

struct Shape {
  const char* name;
  std::string page;
};

std::vector<Shape> Shapes() {
  return {
      {"good company page", Repeated("<tr><td><strong>主营业务：</strong><span>铁路机车车辆的研发、制造</span></td></tr>\r\n"
                                     "<td><span>所属行业：</span><span class=\"x\">交运设备</span></td>\r\n")},
      {"good concept page", Repeated("<li><a href=\"/gn/1\" tag=\"高股息精选\">高股息精选</a>\n</li>\r\n")},
      {"good concept table", Repeated("<tr><td>1</td><td class=\"gnName\" clid=\"886078\">\n  商业航天\n</td></tr>\r\n")},
      {"unended cell tags, one line", Repeated("<td class=\"gnName\"")},
      {"cells holding tags", Repeated("<td class=\"gnName\">x<b>")},
      {"unended links, one line", Repeated("tag=\"x\">y</a>")},
      {"unended links, many lines", Repeated("tag=\"x\">y</a>\n")},
      {"names without link ends", Repeated("tag=\"tag=\"")},
      {"links ended by other tags", Repeated("<a tag=\"x\">y</a> <i></i>")},
      {"spans without ends, one line", Repeated("<span>主营业务：</b>")},
      {"labels without spans", Repeated("主营业务：</b>  <span>")},
      {"open spans, many lines", Repeated("<span>text\n")},
      {"spaces after </a>", Repeated("<a tag=\"x\">y</a>" + std::string(200, ' '))},
      {"random text", RandomBytes(true)},
      {"random bytes", RandomBytes(false)},
  };
}

double BestMs(int runs, const std::function<void()>& read) {
  double best = 1e100;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    read();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  vb::RegexObject regex;
  bool met = true;
  std::printf("%-32s %14s %14s %14s\n", "1 MB page", "company ms/MB", "concept ms/MB", "to UTF-8 ms/MB");
  for (const Shape& shape : Shapes()) {
    const double mb = static_cast<double>(shape.page.size()) / kPageBytes;
    size_t found = 0;
    const double company = BestMs(5, [&] { found += vb::CompanyPageText(regex, shape.page).value_or("").size(); }) / mb;
    const double concepts = BestMs(5, [&] { found += vb::ConceptPageText(regex, shape.page).value_or("").size(); }) / mb;
    // For comparison: the page decoded into UTF-8 alone (FromGbk).
    const double decode = BestMs(5, [&] { found += vb::FromGbk(shape.page).size(); }) / mb;
    met = met && company <= kGoalMsPerMb && concepts <= kGoalMsPerMb;
    std::printf("%-32s %14.2f %14.2f %14.2f\n", shape.name, company, concepts, decode);
    if (found == size_t(-1)) std::printf("\n");  // keeps the results in use
  }
  std::printf("goal: <= %.0f ms per 1 MB page, both readers: %s\n", kGoalMsPerMb, met ? "met" : "NOT met");
  return 0;
}
