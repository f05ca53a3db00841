// vellbrook-cli: the console twin of the window program.
//
// `collect` runs the job of one collection kind exactly as the window's
// start button does (same requests, rows, checks and rests, the same run
// history), then exports the rows as the window's export button does, into
// the --out folder. `changes` and `history` read the run history
// (cli/history_commands.h). Ctrl+C, Ctrl+Break or a closed console cancel
// the run (console_cancel.h); its start, end and failed pages go to the
// failure log (collect/run_log.h).
#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "collect/program_version.h"
#include "collect/controller.h"
#include "base/text.h"
#include "cli/console.h"
#include "cli/console_cancel.h"
#include "cli/console_display.h"
#include "cli/history_commands.h"
#include "cli/options.h"
#include "collect/run_history.h"
#include "collect/result_table.h"
#include "collect/number_text.h"
#include "collect/run_log.h"
#include "collect/settings.h"

namespace {

using vb::cli::Stream;

// UsageText lists these numbers under "Exit status", so a change here needs the same change there.
constexpr int kExitDone = 0;
constexpr int kExitCollectionFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitExportFailed = 3;
constexpr int kExitLayoutWarning = 4;

std::string UsageText() {
  const vb::Settings defaults;
  vb::Settings classicDefaults;
  classicDefaults.services = vb::Services::Classic;
  std::string text =
      "Usage:\n"
      "  vellbrook-cli collect --kind K [--data-number N] --out DIR [--rest-ms MS]\n"
      "                [--quote-host H] [--quote-token T] [--page-host H]\n"
      "                [--datacenter-host H] [--datacenter-token T] [--timeout-seconds S]\n"
      "                [--retries N] [--connections C] [--services NAME]\n"
      "                [--history FILE | --no-history] [--fill 0|1 | --no-fill]\n"
      "                [--log FILE] [--max-answer-mb MB]\n"
      "  vellbrook-cli changes [--kind K] [--since YYYY-MM-DD] [--csv FILE] [--tdx DIR]\n"
      "                [--data-number N] [--change-runs N] [--history FILE]\n"
      "  vellbrook-cli history CODE [--history FILE]\n"
      "  vellbrook-cli --help      show this text\n"
      "  vellbrook-cli --version   show the program version\n"
      "\n"
      "collect runs one collection job, as the window's start button does, and\n"
      "then exports its rows into DIR, as the window's export button does.\n"
      "\n"
      "  --kind K              the data kind, 1 to 4:\n"
      "                          1 同花顺 - 主营概念 -> 主营业务＋概念题材.txt (data numbers 2 and 3)\n"
      "                          2 同花顺 - 主营业务 -> 主营业务.txt\n"
      "                          3 同花顺 - 概念题材 -> 概念题材.txt\n"
      "                          4 东  财 - 主控成本 -> 主控成本.txt\n"
      "  --data-number N       1 to 20, default 1 (1: the lines carry no data number);\n"
      "                        kind 1 writes its fixed 2 and 3 and takes no other value\n"
      "  --out DIR             an existing folder; the file is replaced when complete\n"
      "  --log FILE            the failure log to append to (run starts and ends, failed\n"
      "                        pages), in place of %LOCALAPPDATA%\\Vellbrook\\vellbrook.log\n"
      "\n"
      "Every run is kept in the run history (a database shared with the window\n"
      "program). A page of kinds 1 to 3 that still failed after the retries gets\n"
      "the last text kept for its stock (--no-fill: it stays empty).\n"
      "changes prints the changes of the last completed run of kinds 1 to 3 (with\n"
      "--since, of every run from that day on): 新增概念, 移除概念, 主营业务变化,\n"
      "新股 and 退出列表; --kind K (1 to 5, or the name) keeps one kind; --csv FILE\n"
      "writes them as UTF-8 CSV; --tdx DIR writes 近期变化.txt, the TDX column of\n"
      "the changes of the last --change-runs runs (with the data number N).\n"
      "history CODE prints the values kept for one stock, with their days.\n";
  constexpr size_t kColumn = 24;
  for (const vb::SettingName& name : vb::SettingNames()) {
    std::string left = "  " + std::string(name.option);
    left += ' ';
    left += name.placeholder;
    left.resize(kColumn, ' ');
    text += left + std::string(name.help) + "\n";
    text += std::string(kColumn, ' ') + "default " + vb::SettingValue(defaults, name.option);
    // Hosts and tokens follow the choice of services.
    if (const std::string classic = vb::SettingValue(classicDefaults, name.option);
        name.option != "--services" && classic != vb::SettingValue(defaults, name.option)) {
      text += " (with --services classic: " + classic + ")";
    }
    text += "\n";
    text += std::string(kColumn, ' ') + "environment " + std::string(name.environment) + "\n";
  }
  text +=
      "\n"
      "An option given on the command line wins over its environment variable,\n"
      "which wins over the default. A host may carry a port (127.0.0.1:8080) and\n"
      "a scheme (http://127.0.0.1:8080); a bare host takes https with the current\n"
      "services and http with the classic ones. With current (the default), the\n"
      "stock list and the data centre are today's paged services over HTTPS and\n"
      "the pages are asked for with a browser's User-Agent, the site's Referer and\n"
      "Accept-Language zh-CN; classic sends the older requests, for a mirror or an\n"
      "archive that still answers them. After 20 pages refused in a row (403, 401\n"
      "or a verification page) a run stops as failed.\n"
      "\n"
      "Progress ([done/total] 已完成：p%) goes to standard error, a few lines a\n"
      "second. Messages are UTF-8 when redirected and Unicode on a console.\n"
      "\n"
      "Exit status:\n"
      "  0  the run completed and the file was written; the completion message\n"
      "     is on standard output\n"
      "  1  the collection failed, did not complete, gave no rows or was\n"
      "     cancelled (Ctrl+C, Ctrl+Break, the console closed); the message is on\n"
      "     standard error, no file is written and an existing one is untouched\n"
      "  2  usage error (an --out folder that does not exist included)\n"
      "  3  the export failed (message on standard error)\n"
      "  4  the file was written, but more than half of the pages of one kind\n"
      "     gave none of the text sought (the site's layout may have changed);\n"
      "     the warning is on standard error\n"
      "  5  (changes, history) the run history cannot be read\n";
  return text;
}

// Returns the exit status, so that wmain can report a problem and leave in one statement.
int UsageError(const std::string& problem) {
  vb::cli::WriteLine(Stream::Err, "vellbrook-cli: " + problem);
  vb::cli::Write(Stream::Err, UsageText());
  return kExitUsage;
}

// The full path of an existing folder, without a trailing backslash unless
// it is a drive root; empty when there is no such folder.
std::string ExistingFolder(const std::string& folder) {
  const std::wstring wide = vb::ToWide(folder);
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // When the path fits, the call returns its length without the terminating null; when it does
  // not, it returns the size needed with the null. A path of 300 characters gives 301 here, the
  // buffer grows to 301, and the second call returns 300.
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  // Zero is a failed call. A length still not below the buffer size means the second call did not
  // fit either, and the buffer then holds no usable path.
  if (length == 0 || length >= full.size()) return {};
  // Cuts off the unused zeros, so that back() below sees the last character of the path.
  full.resize(length);
  const DWORD attributes = GetFileAttributesW(full.c_str());
  // The invalid value has every bit set and would pass the directory test, so it is compared
  // first. A plain file at this path is refused too.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return vb::ToAnsi(full);
}

struct CollectCommand {
  int kind = 0;
  int dataNumber = 1;
  std::string folder;
  std::string logFile = vb::DefaultLogFile();
  vb::Settings settings;
};

// Takes one option of "collect" that the settings do not; the problem or
// empty.
std::string TakeCollectOption(const std::string& option, const std::string& value, CollectCommand& command,
                              std::optional<int>& dataNumber, std::string& out) {
  if (option == "--kind") {
    const std::optional<int> kind = vb::WholeNumber(value, 1, 4);
    if (!kind) return "--kind: 1 to 4, not \"" + value + "\"";
    command.kind = *kind;
  } else if (option == "--data-number") {
    dataNumber = vb::WholeNumber(value, 1, 20);
    if (!dataNumber) return "--data-number: 1 to 20, not \"" + value + "\"";
  } else if (option == "--out") {
    if (value.empty()) return "--out needs a folder";
    out = value;
  } else if (option == "--log") {
    if (value.empty()) return "--log needs a file";
    command.logFile = value;
  } else {
    return "unknown option " + option;
  }
  return {};
}

// Parses "collect ..." after the command word. Returns an empty text or the
// problem.
std::string ParseCollect(const std::vector<std::string>& args, CollectCommand& command) {
  std::vector<std::string> rest;
  if (std::string problem = vb::LoadSettings(command.settings, std::span(args).subspan(1), &rest);
      !problem.empty()) {
    return problem;
  }
  std::optional<int> dataNumber;
  std::string out;
  if (std::string problem = vb::cli::WalkOptions(rest, [&](const std::string& option, const std::string& value) {
        return TakeCollectOption(option, value, command, dataNumber, out);
      });
      !problem.empty()) {
    return problem;
  }
  if (command.kind == 0) return "--kind is required";
  if (out.empty()) return "--out is required";
  command.dataNumber = dataNumber.value_or(1);
  if (command.kind == vb::kKindMainConcept && command.dataNumber != 1) {
    return "--data-number: kind 1 writes its fixed data numbers 2 and 3";
  }
  command.folder = ExistingFolder(out);
  if (command.folder.empty()) return "--out: no such folder: " + out;
  return {};
}

int Collect(const CollectCommand& command) {
  vb::ResultTable table;
  vb::cli::ConsoleDisplay display(command.kind, command.dataNumber, command.folder);
  vb::CollectionController controller(command.settings, table, display);
  vb::RunHistory history({.path = command.settings.history, .fill = command.settings.fill});
  controller.SetHistory(&history);
  vb::RunLog log(command.logFile, "vellbrook-cli");
  controller.SetLog(&log);
  // A console cancel reaches the run at its next step, on this thread.
  display.onCancel = [&controller] { controller.CancelRun(); };

  controller.RunSelectedJob();
  const vb::RunOutcome& run = controller.LastRun();
  if (vb::cli::ConsoleCancelRequested()) {
    // Cancelled before the export: nothing was written.
    vb::cli::WriteLine(Stream::Err, vb::cli::kCancelledMessage);
    return kExitCollectionFailed;
  }
  if (run.result != vb::RunResult::Completed) {
    vb::cli::WriteLine(Stream::Err, run.message);
    return kExitCollectionFailed;
  }

  controller.ExportResults();
  const vb::ExportOutcome& exported = controller.LastExport();
  if (exported.result == vb::ExportResult::NoRows) {
    // The source answered with no records: nothing was collected, so the
    // old file stays, as after any failed collection.
    vb::cli::WriteLine(Stream::Err, run.message);
    vb::cli::WriteLine(Stream::Err, exported.message);
    return kExitCollectionFailed;
  }
  if (exported.result != vb::ExportResult::Written) {
    vb::cli::WriteLine(Stream::Err, run.message);
    vb::cli::WriteLine(Stream::Err, exported.message);
    return kExitExportFailed;
  }
  // Written; a layout warning is no plain success, so it goes with the errors.
  vb::cli::WriteLine(run.layoutWarning ? Stream::Err : Stream::Out, run.message);
  vb::cli::WriteLine(Stream::Err, exported.message);  // it names the count and the file
  return run.layoutWarning ? kExitLayoutWarning : kExitDone;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(vb::ToAnsi(argv[i]));

  if (vb::AsksForHelp(args)) {
    vb::cli::Write(Stream::Out, UsageText());
    return kExitDone;
  }
  if (vb::AsksForVersion(args)) {
    vb::cli::WriteLine(Stream::Out, vb::ProgramVersionText());
    return kExitDone;
  }
  if (args.empty()) return UsageError("no command");
  if (args[0] == "changes") return vb::cli::ChangesCommand(args, UsageError);
  if (args[0] == "history") return vb::cli::HistoryCommand(args, UsageError);
  if (args[0] != "collect") return UsageError("unknown command \"" + args[0] + "\"");

  CollectCommand command;
  if (std::string problem = ParseCollect(args, command); !problem.empty()) return UsageError(problem);
  vb::cli::InstallConsoleCancel();
  const int status = Collect(command);
  vb::cli::ConsoleOutcomeWritten();
  return status;
}
