// vellbrook-cli as a scheduled task runs it: exit codes, its messages on the
// right stream, and the file byte for byte as the window's export writes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "collect/change_report.h"
#include "collect/controller.h"
#include "collect/history_store.h"
#include "collect/program_version.h"
#include "base/text.h"
#include "collect/result_table.h"
#include "recording_display.h"
#include "test_folder.h"
#include "tools/sample-service/sample_service.h"

namespace vb {
namespace {

// Each test starts the real command-line program as a child process through RunCli and judges it
// from outside, by its exit status, the two captured streams and the files it leaves in a test
// folder. The Cli fixture keeps one SampleService running for the suite, and Collect builds
// command lines that point all three hosts at it. Tests of bad answers start a service of their
// own with the fault set in its options. WindowExport runs the same job inside this process
// through CollectionController, which gives the bytes to compare with.
struct CliResult {
  // Keeps this value when the child cannot be started, so such a run matches none of the statuses
  // 0 to 4 the tests expect.
  DWORD exitCode = 0xFFFFFFFF;
  std::string out;  // standard output (UTF-8, redirected to a file)
  std::string err;  // standard error
};

std::wstring CliPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"vellbrook-cli.exe";
}

std::wstring Quoted(const std::string& arg) {
  std::wstring quoted = L"\"";
  quoted += ToWide(arg);  // the tests' arguments hold no quotes or trailing backslashes
  quoted += L"\"";
  return quoted;
}

// vellbrook-cli started with the arguments, its two streams redirected to
// files. Unless the arguments name one, its run history is a fresh file of
// its own, so no run fills from another test's. `flags` go to
// CreateProcessW (CREATE_NEW_PROCESS_GROUP: a process group of its own,
// sharing this console, for console control events).
class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& args, DWORD flags = 0) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    auto open = [&](const char* name) {
      return CreateFileW(ToWide(streams_.File(name)).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherit, CREATE_ALWAYS, 0, nullptr);
    };
    HANDLE out = open("out.txt");
    HANDLE err = open("err.txt");
    std::wstring command = Quoted(ToAnsi(CliPath()));
    for (const std::string& arg : args) command += L" " + Quoted(arg);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    SetEnvironmentVariableW(L"VELLBROOK_HISTORY", ToWide(streams_.File("history.db")).c_str());
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process_)) {
      CloseHandle(process_.hThread);
    }
    SetEnvironmentVariableW(L"VELLBROOK_HISTORY", nullptr);
    CloseHandle(out);
    CloseHandle(err);
  }
  ~CliProcess() {
    if (process_.hProcess) {
      TerminateProcess(process_.hProcess, 9);
      WaitForSingleObject(process_.hProcess, 10000);
      CloseHandle(process_.hProcess);
    }
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Waits for the end; its exit code and both streams.
  CliResult Wait() {
    CliResult result;
    if (process_.hProcess) {
      WaitForSingleObject(process_.hProcess, 120000);
      GetExitCodeProcess(process_.hProcess, &result.exitCode);
    }
    result.out = test::ReadFileBytes(streams_.File("out.txt"));
    result.err = Err();
    return result;
  }
  DWORD Id() const { return process_.dwProcessId; }
  // What it wrote to standard error so far.
  std::string Err() const { return test::ReadFileBytes(streams_.File("err.txt")); }
  // Ends it at once, as a killed task would end.
  void Kill() {
    TerminateProcess(process_.hProcess, 9);
    WaitForSingleObject(process_.hProcess, 30000);
  }

 private:
  test::TestFolder streams_;
  PROCESS_INFORMATION process_{};
};

// Runs it to its end. With `whileRunning`, the program starts in a process
// group of its own, and `whileRunning` gets its process id before the wait.
CliResult RunCli(const std::vector<std::string>& args,
                 const std::function<void(DWORD processId)>& whileRunning = {}) {
  CliProcess process(args, whileRunning ? CREATE_NEW_PROCESS_GROUP : 0);
  if (whileRunning && process.Id() != 0) whileRunning(process.Id());
  return process.Wait();
}

class Cli : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = new SampleService({.stockCount = 30});
    ASSERT_TRUE(service_->Start());
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }

  static std::vector<std::string> Collect(const std::string& kind, const std::string& out,
                                          std::vector<std::string> more = {}) {
    std::vector<std::string> args{"collect", "--kind", kind, "--out", out, "--rest-ms", "0", "--services", "classic",
                                  "--quote-host", service_->Host(), "--page-host", service_->Host(),
                                  "--datacenter-host", service_->Host()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // What the window's export writes for this kind after its run.
  static std::string WindowExport(int kind, int dataNumber, const test::TestFolder& folder) {
    Settings settings;
    settings.services = Services::Classic;
    settings.quoteHost = settings.pageHost = settings.datacenterHost = service_->Host();
    settings.restMs = 0;
    ResultTable table;
    test::RecordingDisplay display;
    display.kind = kind;
    display.dataNumber = dataNumber;
    display.folder = folder.path();
    CollectionController controller(settings, table, display);
    controller.RunSelectedJob();
    controller.ExportResults();
    return test::ReadFileBytes(controller.LastExport().path);
  }

  static SampleService* service_;
};

SampleService* Cli::service_ = nullptr;

// Runs three kinds both ways against the same service. Only the completion message may appear on
// standard output; progress and the export message belong on standard error.
TEST_F(Cli, WritesWhatTheWindowExports) {
  const struct {
    int kind;
    int dataNumber;
    const char* file;
    const char* message;
  } cases[] = {{2, 1, "主营业务.txt", "主营业务数据更新完毕！"},
               {4, 9, "主控成本.txt", "主控成本数据更新完毕！"},
               {1, 1, "主营业务＋概念题材.txt", "［主营业务＋主题投资］数据更新完毕！"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Two folders, because both sides write a file of the same name.
    test::TestFolder cli, window;
    const CliResult result =
        RunCli(Collect(std::to_string(c.kind), cli.path(), {"--data-number", std::to_string(c.dataNumber)}));
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(result.out, std::string(c.message) + "\n");
    EXPECT_NE(result.err.find("已完成：100%"), std::string::npos) << result.err;
    const std::string written = test::ReadFileBytes(cli.File(c.file));
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, WindowExport(c.kind, c.dataNumber, window));
    // The message names the count and the file, once.
    const std::string done = "数据导出完成！共" + std::to_string(std::count(written.begin(), written.end(), '\n')) +
                             "行，已保存到：" + cli.File(c.file);
    // For kind 2 the 30 stocks give 30 lines; kind 1 makes two passes and gives 60.
    EXPECT_NE(result.err.find(done), std::string::npos) << result.err;
    // First and last position agree when the name occurs once, but also when it is absent and both
    // are npos; the check above has ruled that out.
    EXPECT_EQ(result.err.find(c.file), result.err.rfind(c.file)) << result.err;
  }
}

TEST_F(Cli, FailedCollectionLeavesTheOldFileAlone) {
  const struct {
    SampleServiceOptions options;
    const char* kind;
    const char* file;
    DWORD exitCode;
    const char* message;
  } cases[] = {
      {{.stockCount = 5, .quoteFailure = QuoteFailure::NoRows}, "3", "概念题材.txt", 1,
       "获取股票列表失败，请检查网络后重试！"},
      {{.stockCount = 5, .listChange = 1}, "2", "主营业务.txt", 1, "数据采集未完成：已处理5条，应为4条，请重试！"},
      {{.stockCount = 5, .dataCentreFailure = DataCentreFailure::MalformedJson}, "4", "主控成本.txt", 1,
       "获取主控成本数据失败，请检查网络后重试！"},
      // No records: nothing was collected, the run failed.
      {{.stockCount = 5, .dataCentreFailure = DataCentreFailure::Empty}, "4", "主控成本.txt", 1,
       "获取主控成本数据失败，请检查网络后重试！"},
      // A total that is no positive whole number: there is no stock list.
      {{.stockCount = 5, .totalText = "abc"}, "2", "主营业务.txt", 1, "获取股票列表失败，请检查网络后重试！"},
      {{.stockCount = 5, .totalText = "0"}, "3", "概念题材.txt", 1, "获取股票列表失败，请检查网络后重试！"},
      {{.stockCount = 5, .totalText = "-5"}, "2", "主营业务.txt", 1, "获取股票列表失败，请检查网络后重试！"},
      {{.stockCount = 5, .totalText = ""}, "1", "主营业务＋概念题材.txt", 1, "获取股票列表失败，请检查网络后重试！"},
      // The page service is down: every page fails.
      {{.stockCount = 6, .failingPageShare = 1}, "2", "主营业务.txt", 1,
       "数据采集未完成：6只股票的页面获取失败，请检查网络后重试！"},
      {{.stockCount = 6, .failingPageShare = 1, .pageFailure = PageFailure::ServerError, .failingPageStatus = 503},
       "1", "主营业务＋概念题材.txt", 1, "数据采集未完成：6只股票的页面获取失败，请检查网络后重试！"},
      // Pages that trickle in, one byte each 0.3 s: each ends after the one-second time-out.
      {{.stockCount = 3, .failingPageShare = 1, .pageFailure = PageFailure::TrickledHeaders, .trickleMs = 300},
       "3", "概念题材.txt", 1, "数据采集未完成：3只股票的页面获取失败，请检查网络后重试！"},
      // The site refuses every page: the run stops after 20 of them.
      {{.stockCount = 30, .refuseAfter = 1}, "2", "主营业务.txt", 1,
       "网站拒绝访问（已连续20只股票的页面被拒绝），可能已限制本机访问，请稍后再试！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    SampleService failing(c.options);
    ASSERT_TRUE(failing.Start());
    test::TestFolder out;
    test::WriteFileBytes(out.File(c.file), "old\r\n");
    // The hosts come from the environment this time.
    for (const wchar_t* name : {L"VELLBROOK_QUOTE_HOST", L"VELLBROOK_PAGE_HOST", L"VELLBROOK_DATACENTER_HOST"}) {
      SetEnvironmentVariableW(name, ToWide(failing.Host()).c_str());
    }
    const auto start = std::chrono::steady_clock::now();
    const CliResult result =
        RunCli({"collect", "--kind", c.kind, "--out", out.path(), "--rest-ms", "0", "--timeout-seconds", "1",
                "--services", "classic"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const wchar_t* name : {L"VELLBROOK_QUOTE_HOST", L"VELLBROOK_PAGE_HOST", L"VELLBROOK_DATACENTER_HOST"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(test::ReadFileBytes(out.File(c.file)), "old\r\n");
    EXPECT_EQ(test::PartialFiles(out.path()), std::vector<std::string>{});
    EXPECT_EQ(failing.Stats().rejected, 0);
    // At most a one-second time-out per page, and a generous margin.
    EXPECT_LT(seconds, c.options.stockCount * 1 + 8.0);
  }
}

// Pages that no longer hold what the program reads: the file is written,
// the warning goes to standard error, and the status is 4.
TEST_F(Cli, MostPagesWithoutTextWriteAndExitWithFour) {
  SampleService changed({.stockCount = 6, .pageLayout = PageLayout::Empty});
  ASSERT_TRUE(changed.Start());
  test::TestFolder out;
  test::WriteFileBytes(out.File("主营业务.txt"), "old\r\n");
  const CliResult result = RunCli({"collect", "--kind", "2", "--out", out.path(), "--rest-ms", "0", "--retries", "0",
                                   "--services", "classic", "--quote-host", changed.Host(), "--page-host", changed.Host()});
  EXPECT_EQ(result.exitCode, 4u) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("主营业务数据更新完毕，但6只股票的页面未找到所需内容，网站页面可能已改版，请检查数据！\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("数据导出完成！"), std::string::npos) << result.err;
  const std::string written = test::ReadFileBytes(out.File("主营业务.txt"));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 6) << written;
}

// The collection succeeds here and only the writing fails, which is what sets status 3 apart from
// 1.
TEST_F(Cli, ExportFailureExitsWithThree) {
  test::TestFolder out;
  CreateDirectoryW(ToWide(out.File("概念题材.txt")).c_str(), nullptr);  // in the file's way
  const CliResult result = RunCli(Collect("3", out.path()));
  EXPECT_EQ(result.exitCode, 3u) << result.err;
  EXPECT_NE(result.err.find("数据导出失败：无法写入"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
  test::TestFolder out;
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"gather"},
      {"collect", "--out", out.path()},
      {"collect", "--kind", "5", "--out", out.path()},
      {"collect", "--kind", "2"},
      {"collect", "--kind", "1", "--data-number", "2", "--out", out.path()},
      {"collect", "--kind", "2", "--data-number", "21", "--out", out.path()},
      {"collect", "--kind", "2", "--out", out.File("missing")},
      {"collect", "--kind", "2", "--out", out.path(), "--page-host", "a/b"},
      {"collect", "--kind", "2", "--out", out.path(), "--color", "red"},
      {"collect", "--kind", "2", "--out", out.path(), "--rest-ms"},
      {"collect", "--kind", "2", "--out", out.path(), "--retries", "4"},
      {"collect", "--kind", "2", "--out", out.path(), "--services", "new"},
      {"collect", "--kind", "2", "--out", out.path(), "--fill", "2"},
      {"changes", "--since", "2027-1-4"},
      {"changes", "--kind", "9"},
      {"changes", "--tdx", out.File("missing")},
      {"changes", "--change-runs", "0"},
      {"history"},
      {"history", "600000", "000001"},
  };
  for (const auto& args : cases) {
    const CliResult result = RunCli(args);
    EXPECT_EQ(result.exitCode, 2u) << (args.empty() ? "" : args.back());
    EXPECT_NE(result.err.find("Usage:"), std::string::npos);
    EXPECT_EQ(result.out, "");
  }
}

// Ctrl+C and Ctrl+Break during a run, as a console control event sent to
// the program's process group: the run stops at its next step, the old
// file stays, and the program says so and ends with status 1. (Under Wine
// a Ctrl+C reaches a process group and a Ctrl+Break cannot be generated;
// an event the platform cannot send is noted and left out.)
TEST_F(Cli, ControlEventCancelsTheRun) {
  // The program shares this console (one is made when the tests run
  // without a usable one); this process ignores the events.
  DWORD processes[4];
  if (GetConsoleProcessList(processes, 4) == 0) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
  }
  SetConsoleCtrlHandler(nullptr, TRUE);
  const struct {
    const char* what;
    DWORD event;
  } cases[] = {{"Ctrl+C", CTRL_C_EVENT}, {"Ctrl+Break", CTRL_BREAK_EVENT}};
  int delivered = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleService slow({.stockCount = 200, .latencyMs = 40});
    ASSERT_TRUE(slow.Start());
    test::TestFolder out;
    test::WriteFileBytes(out.File("主营业务.txt"), "old\r\n");
    const std::string log = out.File("run.log");
    bool sent = false;
    const CliResult result = RunCli({"collect", "--kind", "2", "--out", out.path(), "--rest-ms", "0", "--services",
                                     "classic", "--quote-host", slow.Host(), "--page-host", slow.Host(), "--log", log},
                                    [&](DWORD processId) {
                                      // Once the run is a few pages in.
                                      for (int wait = 0; wait < 3000 && slow.Stats().companyPages < 3; ++wait) {
                                        Sleep(5);
                                      }
                                      sent = GenerateConsoleCtrlEvent(c.event, processId) != 0;
                                      if (!sent) {  // no need to wait for the whole run
                                        HANDLE child = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
                                        TerminateProcess(child, 99);
                                        CloseHandle(child);
                                      }
                                    });
    if (!sent) {
      std::printf("%s cannot be sent on this platform\n", c.what);
      continue;
    }
    ++delivered;
    EXPECT_EQ(result.exitCode, 1u);
    const std::string tail = result.err.substr(result.err.size() - std::min<size_t>(result.err.size(), 300));
    EXPECT_TRUE(result.err.ends_with("\n数据采集已取消，原文件未改动\n")) << tail;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(test::ReadFileBytes(out.File("主营业务.txt")) == "old\r\n") << "the old file stays";
    EXPECT_EQ(test::PartialFiles(out.path()), std::vector<std::string>{});
    EXPECT_LT(slow.Stats().companyPages, 200);
    EXPECT_NE(test::ReadFileBytes(log).find("run end: kind 2, cancelled, expected 200, processed "), std::string::npos)
        << test::ReadFileBytes(log);
  }
  EXPECT_GT(delivered, 0);
}

// The lines of a failure log after their time ("YYYY-MM-DD hh:mm:ss ");
// every line must end in CR LF.
std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos || end - start < 20) {
      ADD_FAILURE() << "not a whole line: " << text.substr(start);
      break;
    }
    lines.push_back(text.substr(start + 20, end - start - 20));
    start = end + 2;
  }
  return lines;
}

// The failure log of runs that fail: the start, one line per failed page
// (or stock list) with code, URL and status, the end; never a token.
TEST_F(Cli, FailedPagesGoToTheLogWithoutTokens) {
  SampleService failing({.stockCount = 3, .failingPageShare = 1, .pageFailure = PageFailure::ServerError,
                         .failingPageStatus = 503});
  ASSERT_TRUE(failing.Start());
  test::TestFolder out;
  const std::string log = out.File("logs\\vellbrook.log");  // its folder is made
  auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args{"collect", "--kind", "2", "--out", out.path(), "--rest-ms", "0", "--services",
                                  "classic", "--quote-host", failing.Host(), "--page-host", failing.Host(), "--log", log};
    args.insert(args.end(), more.begin(), more.end());
    return RunCli(args).exitCode;
  };

  // Every page answers 503, over two connections.
  EXPECT_EQ(run({"--connections", "2"}), 1u);
  std::vector<std::string> lines = LogLines(test::ReadFileBytes(log));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0].starts_with("run start: vellbrook-cli kind 2 主营业务, data number 1, connections 2, retries 1"))
      << lines[0];
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_TRUE(lines[i].starts_with("page failed: ")) << lines[i];
    const std::string code = lines[i].substr(13, 6);
    EXPECT_TRUE(lines[i].ends_with(" http://" + failing.Host() + "/" + code + "/company.html, status 503, error status"))
        << lines[i];
  }
  EXPECT_TRUE(lines[4].starts_with("run end: kind 2, incomplete, expected 3, processed 3, missing 3, failed pages 3, "
                                   "message: 数据采集未完成"))
      << lines[4];

  // A token the service refuses: the stock list fails, its URL without the token.
  const std::string token = "SecretQuoteToken4711";
  EXPECT_EQ(run({"--quote-token", token}), 1u);
  lines = LogLines(test::ReadFileBytes(log));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_TRUE(lines[6].starts_with("page failed: stock list http://" + failing.Host() + "/")) << lines[6];
  EXPECT_NE(lines[6].find("&token=***&"), std::string::npos) << lines[6];
  EXPECT_TRUE(lines[7].starts_with("run end: kind 2, source failed, ")) << lines[7];
  EXPECT_EQ(test::ReadFileBytes(log).find(token), std::string::npos);

  // Pages the site refuses (403) are logged as refused.
  SampleService refusing({.stockCount = 2, .failingPageShare = 1, .pageFailure = PageFailure::ServerError,
                          .failingPageStatus = 403});
  ASSERT_TRUE(refusing.Start());
  std::vector<std::string> args{"collect", "--kind", "3", "--out", out.path(), "--rest-ms", "0", "--services",
                                "classic", "--quote-host", refusing.Host(), "--page-host", refusing.Host(), "--log", log};
  EXPECT_EQ(RunCli(args).exitCode, 1u);
  lines = LogLines(test::ReadFileBytes(log));
  ASSERT_EQ(lines.size(), 12u);
  for (size_t i = 9; i <= 10; ++i) {
    EXPECT_TRUE(lines[i].starts_with("page refused: ")) << lines[i];
    EXPECT_TRUE(lines[i].ends_with("/concept.html, status 403, refused by the site")) << lines[i];
  }
}

// A page answered 200 but of no use is logged with the client's reason.
TEST_F(Cli, UnusablePagesAreLoggedWithTheirReason) {
  struct Case {
    PageFailure failure;
    const char* reason;
  };
  for (const Case c : {Case{PageFailure::ContentEncoding, "answer in a content encoding"},
                       Case{PageFailure::EmptyBody, "empty answer"}}) {
    SCOPED_TRACE(c.reason);
    SampleService failing({.stockCount = 2, .failingPageShare = 1, .pageFailure = c.failure});
    ASSERT_TRUE(failing.Start());
    test::TestFolder out;
    const std::string log = out.File("vellbrook.log");
    EXPECT_EQ(RunCli({"collect", "--kind", "2", "--out", out.path(), "--rest-ms", "0", "--retries", "0",
                      "--services", "classic", "--quote-host", failing.Host(), "--page-host", failing.Host(),
                      "--log", log})
                  .exitCode,
              1u);
    const std::vector<std::string> lines = LogLines(test::ReadFileBytes(log));
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 1; i <= 2; ++i) {
      EXPECT_TRUE(lines[i].starts_with("page failed: ")) << lines[i];
      EXPECT_TRUE(lines[i].ends_with(std::string("/company.html, status 200, ") + c.reason)) << lines[i];
    }
  }
}

TEST_F(Cli, HelpDocumentsOptionsDefaultsAndExitCodes) {
  const CliResult result = RunCli({"--help"});
  EXPECT_EQ(result.exitCode, 0u);
  for (const char* text : {"collect --kind K", "--data-number N", "--out DIR", "--rest-ms", "--quote-host",
                           "--quote-token", "--page-host", "--datacenter-host", "--datacenter-token", "--timeout-seconds S",
                           "VELLBROOK_QUOTE_HOST", "VELLBROOK_REST_MS", "default 5000",
                           "e1a94f3b8d27c06e5b9a1f48d3c72e0b", "3d8e6b0c5a7e91d2c4b8f06a1e3d5c97", "主营业务.txt",
                           "Exit status", "  3  ", "--retries N", "VELLBROOK_RETRIES",
                           "  4  ", "--services NAME", "VELLBROOK_SERVICES", "default current",
                           "bd1d9ddb04089700cf9c27f6f7426281", "894050c76af8597a853f5b408b759f5d",
                           "--history FILE", "VELLBROOK_HISTORY", "--no-history", "--no-fill",
                           "changes [--kind K]", "--csv FILE", "--tdx DIR", "history CODE", "  5  ",
                           "--log FILE", "Vellbrook\\vellbrook.log", "cancelled (Ctrl+C"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
  // Every option described below the synopsis stands in the synopsis too.
  const std::string synopsis = result.out.substr(0, result.out.find("collect runs one"));
  int described = 0;
  for (size_t at = result.out.find("\n  --"); at != std::string::npos; at = result.out.find("\n  --", at + 1)) {
    const std::string option = result.out.substr(at + 3, result.out.find(' ', at + 3) - (at + 3));
    EXPECT_TRUE(synopsis.find(option + " ") != std::string::npos || synopsis.find(option + "]") != std::string::npos)
        << option;
    ++described;
  }
  EXPECT_GE(described, 12);
  const CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0u);
  EXPECT_EQ(version.out.substr(0, version.out.find_first_of("\r\n")), ProgramVersionText());
}

// A sample service of one sample day.
std::unique_ptr<SampleService> SampleDay(int day, int stocks = 80) {
  auto service = std::make_unique<SampleService>(SampleServiceOptions{.stockCount = stocks, .day = day});
  EXPECT_TRUE(service->Start());
  return service;
}

std::vector<std::string> CollectFrom(const SampleService& service, const std::string& kind, const std::string& out,
                                     const std::string& history) {
  return {"collect", "--kind", kind, "--out", out, "--rest-ms", "0", "--services", "classic",
          "--quote-host", service.Host(), "--page-host", service.Host(), "--datacenter-host", service.Host(),
          "--history", history};
}

TEST_F(Cli, ChangesAndHistoryReportWhatTheRunsKept) {
  test::TestFolder out;
  const std::string history = out.File("history.db");
  for (int day : {1, 2}) {
    const CliResult result = RunCli(CollectFrom(*SampleDay(day), "1", out.path(), history));
    ASSERT_EQ(result.exitCode, 0u) << result.err;
  }
  std::vector<StockChange> expected;
  {
    auto store = std::move(HistoryStore::Open(history).store);
    ASSERT_TRUE(store);
    expected = store->Changes({});
  }
  ASSERT_FALSE(expected.empty());

  const CliResult changes =
      RunCli({"changes", "--history", history, "--csv", out.File("变化.csv"), "--tdx", out.path()});
  EXPECT_EQ(changes.exitCode, 0u) << changes.err;
  EXPECT_EQ(changes.out, ChangeTableText(expected));
  EXPECT_EQ(test::ReadFileBytes(out.File("变化.csv")), ChangeCsv(expected));
  const std::string tdx = test::ReadFileBytes(out.File(kRecentChangesFile));
  EXPECT_EQ(tdx, ToGbk(RecentChangeLines(expected, 1)));
  EXPECT_NE(FromGbk(tdx).find("|" + expected.front().code + "|"), std::string::npos);

  // One kind of change; and one stock over time.
  const CliResult listed = RunCli({"changes", "--history", history, "--kind", "新股"});
  EXPECT_EQ(listed.exitCode, 0u) << listed.err;
  size_t newStocks = 0;
  for (const StockChange& change : expected) {
    if (change.kind != ChangeKind::NewStock) continue;
    ++newStocks;
    EXPECT_NE(listed.out.find(change.code), std::string::npos) << change.code;
  }
  EXPECT_EQ(static_cast<size_t>(std::count(listed.out.begin(), listed.out.end(), '\n')), newStocks + 1);
  const StockChange& first = expected.front();
  const CliResult stock = RunCli({"history", first.code, "--history", history});
  EXPECT_EQ(stock.exitCode, 0u) << stock.err;
  EXPECT_TRUE(stock.out.starts_with(first.code + " " + first.name + "\n")) << stock.out;
  EXPECT_NE(stock.out.find("概念题材  "), std::string::npos) << stock.out;

  // Without a history there is nothing to report.
  EXPECT_EQ(RunCli({"changes", "--no-history"}).exitCode, 5u);
}

// The run history before and after: its runs and values, each in full.
std::string HistorySnapshot(const std::string& path) {
  auto store = std::move(HistoryStore::Open(path).store);
  if (!store) return "unreadable";
  std::string snapshot;
  for (const RunSummary& run : store->ReportingRuns(100)) snapshot += run.started + run.outcome + "\n";
  for (const char* code : {"000001", "600000"}) {
    for (const StockHistoryEntry& entry : store->StockHistory(code)) snapshot += entry.value + entry.lastDay + "\n";
  }
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(store->Handle(), "SELECT count(*), sum(last_run) FROM texts", -1, &statement, nullptr);
  if (sqlite3_step(statement) == SQLITE_ROW) {
    snapshot += std::to_string(sqlite3_column_int64(statement, 0)) + "/" +
                std::to_string(sqlite3_column_int64(statement, 1));
  }
  sqlite3_finalize(statement);
  return snapshot;
}

TEST_F(Cli, KilledRunLeavesTheHistoryAsItWas) {
  test::TestFolder out;
  const std::string history = out.File("history.db");
  ASSERT_EQ(RunCli(CollectFrom(*SampleDay(1), "3", out.path(), history)).exitCode, 0u);
  const std::string before = HistorySnapshot(history);
  ASSERT_NE(before.find("completed"), std::string::npos);

  auto slow = std::make_unique<SampleService>(SampleServiceOptions{.stockCount = 80, .day = 2, .latencyMs = 150});
  ASSERT_TRUE(slow->Start());
  CliProcess run(CollectFrom(*slow, "3", out.path(), history));
  // Killed once it is well into the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (run.Err().find("已完成：") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    Sleep(50);  // polls for the state, the progress line
  }
  ASSERT_NE(run.Err().find("已完成："), std::string::npos);
  run.Kill();
  EXPECT_EQ(HistorySnapshot(history), before);
}

TEST_F(Cli, TwoProgramsCollectingAtOnceBothRecord) {
  test::TestFolder out, second;
  const std::string history = out.File("history.db");
  const auto service = SampleDay(1);
  CliProcess a(CollectFrom(*service, "2", out.path(), history));
  CliProcess b(CollectFrom(*service, "3", second.path(), history));
  const CliResult first = a.Wait(), other = b.Wait();
  EXPECT_EQ(first.exitCode, 0u) << first.err;
  EXPECT_EQ(other.exitCode, 0u) << other.err;
  EXPECT_EQ(first.err.find("历史记录不可用"), std::string::npos) << first.err;
  EXPECT_EQ(other.err.find("历史记录不可用"), std::string::npos) << other.err;
  auto store = std::move(HistoryStore::Open(history).store);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->ReportingRuns(10).size(), 2u);
  const std::string code = service->universe().stock(0).code;
  EXPECT_EQ(store->StockHistory(code).size(), 2u);  // its main business and its concepts
}

}  // namespace
}  // namespace vb
