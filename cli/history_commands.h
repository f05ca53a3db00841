// The console twin's history commands, on the run history that `collect`
// records (collect/run_history.h):
//   changes [--kind K] [--since YYYY-MM-DD] [--csv FILE] [--tdx DIR]
//           [--data-number N]   the change report of the last run (or of
//                               every run since the day), as a table, a CSV
//                               file and/or the TDX column "近期变化.txt"
//   history CODE                one stock's values over time
// Both take the history settings (--history FILE, VELLBROOK_HISTORY,
// --change-runs N) like `collect`. Each returns the program's exit status.
#pragma once

#include <string>
#include <vector>

namespace vb::cli {

// Exit status of a history command whose database cannot be used.
inline constexpr int kExitNoHistory = 5;

// `args` starts with the command word. `usage` reports a usage error (and
// returns its status).
int ChangesCommand(const std::vector<std::string>& args, int (*usage)(const std::string&));
int HistoryCommand(const std::vector<std::string>& args, int (*usage)(const std::string&));

}  // namespace vb::cli
