// The failure log: tokens never written, the size bound that drops the
// oldest half, and whole lines from writers at once.
#include "collect/run_log.h"

#include <gtest/gtest.h>

#include <thread>

#include "test_folder.h"

namespace vb {
namespace {

TEST(RunLog, UrlsLoseTheirTokens) {
  Settings settings;
  settings.quoteToken = "QuoteSecret1";
  settings.datacenterToken = "CentreSecret2";
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"http://h/600000/company.html", "http://h/600000/company.html"},
      {"http://h/js.aspx?type=CT&token=QuoteSecret1&sty=x", "http://h/js.aspx?type=CT&token=***&sty=x"},
      {"http://h/get?type=QGQP_LB&token=CentreSecret2&p=1", "http://h/get?type=QGQP_LB&token=***&p=1"},
      // Parameters named like a token, whatever their value; configured tokens anywhere.
      {"http://h/a?ut=abc&Access_Token=def&apikey=g#frag", "http://h/a?ut=***&Access_Token=***&apikey=***#frag"},
      {"http://h/QuoteSecret1/x?q=CentreSecret2", "http://h/***/x?q=***"},
      {"http://user:pass@h:80/x?token=", "http://h:80/x?token="},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlWithoutTokens(c.url, settings), c.logged) << c.url;
}

// Past 1 MB the oldest half goes, at a line start; the newest line is last.
TEST(RunLog, StaysWithinItsBoundDroppingTheOldestHalf) {
  test::TestFolder folder;
  const std::string path = folder.File("vellbrook.log");
  std::string old;
  for (int i = 0; old.size() < kLogLimitBytes - 40; ++i) old += "2027-01-01 00:00:00 old line " + std::to_string(i) + "\r\n";
  test::WriteFileBytes(path, old);
  RunLog log(path, "test");
  log.Append("the newest line, long enough to pass the bound of the file");
  const std::string kept = test::ReadFileBytes(path);
  EXPECT_LE(kept.size(), kLogLimitBytes);
  EXPECT_GE(kept.size(), kLogLimitBytes / 2 - 100);
  EXPECT_TRUE(kept.starts_with("2027-01-01 00:00:00 old line ")) << kept.substr(0, 60);
  EXPECT_NE(old.find("\r\n" + kept.substr(0, kept.find("\r\n") + 2)), std::string::npos) << "a whole line starts it";
  EXPECT_TRUE(kept.ends_with(" the newest line, long enough to pass the bound of the file\r\n"));
  EXPECT_EQ(kept.find("old line 0\r\n"), std::string::npos);
  // Below the bound lines are appended.
  log.Append("one more");
  EXPECT_TRUE(test::ReadFileBytes(path).ends_with(" one more\r\n"));
  EXPECT_TRUE(test::ReadFileBytes(path).starts_with(kept));
}

// Two writers at once (the window and a scheduled run): every line whole,
// none lost, also across a trim.
TEST(RunLog, WritersAtOnceKeepWholeLines) {
  test::TestFolder folder;
  const std::string path = folder.File("vellbrook.log");
  test::WriteFileBytes(path, std::string(kLogLimitBytes - 3000, 'x') + "\r\n");
  auto write = [&](const char* who) {
    RunLog log(path, who);
    for (int i = 0; i < 100; ++i) log.Append(std::string(who) + " line " + std::to_string(i) + std::string(40, '.'));
  };
  std::jthread other(write, "second");
  write("first");
  other.join();
  const std::string text = test::ReadFileBytes(path);
  EXPECT_LE(text.size(), kLogLimitBytes);
  int lines = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    EXPECT_TRUE(line.ends_with(std::string(40, '.'))) << line;
    ++lines;
    start = end + 2;
  }
  EXPECT_EQ(lines, 200);
}

}  // namespace
}  // namespace vb
