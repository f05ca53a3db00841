// Settings of a collection run: where the three services live, the two
// access tokens, how long the jobs rest at their 1000-record steps, how
// long a request may take, how often a failed page is asked for again, and
// how many pages are fetched at once, and how large one answer may be.
//
// The window and vellbrook-cli share them. Every setting has a built-in
// default, which an environment variable (VELLBROOK_*) replaces, which in
// turn a command-line option (--quote-host and so on) replaces. The jobs
// only read a finished `Settings`; nothing here talks to the network.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

inline constexpr int kMaxConnections = 8;  // the most pages fetched at once

// Which requests the jobs send.
enum class Services {
  Current,  // today's paged stock list and data centre, HTTPS, browser headers on pages
  Classic,  // the older quote list (two requests) and data-centre list (one request), HTTP
};

// The three services a run talks to.
enum class Service { Quote, Pages, DataCentre };

// `services` picks which requests the jobs send: `current`, the services
// the sites answer today (over HTTPS), or `classic`, the older quote-list
// and data-centre services (for a mirror or an archive that still answers
// them). Each host and token left empty takes the default of that choice.
//
// A host is a name or address with an optional port ("127.0.0.1:8080",
// "[::1]:8080"), optionally led by "http://" or "https://"; a bare host takes
// the scheme of the chosen services (classic: http, current: https). It is
// put into request URLs as it is, so only characters that can stand in the
// authority of a URL are accepted. A token goes into a query string, so it
// is limited to the unreserved URL characters.
struct Settings {
  Services services = Services::Current;
  // Empty: the default of `services` (ServiceBase, ServiceToken).
  std::string quoteHost;        // stock-list service
  std::string quoteToken;
  std::string pageHost;         // company and concept pages
  std::string datacenterHost;   // main-force cost data
  std::string datacenterToken;
  int restMs = 5000;  // milliseconds of each rest at 1000, 2000, ... records
  // Seconds within which a request's answer headers must be complete, and
  // within each of which its body must bring 1 KB (the Fetch time-out).
  int timeoutSeconds = 15;
  // Rounds of the retry pass (0 to 3): after a pass over the stock list,
  // its pages that got no usable answer are asked for once more per round.
  int retries = 1;
  // Pages a THS job fetches at once, each over a kept-alive connection of
  // its own (1 to 8); 1 fetches one page after the other.
  int connections = 1;  // 1 to kMaxConnections
  // The run history's database file (environment variables such as
  // %APPDATA% are expanded when it is opened); empty: no history.
  std::string history = "%APPDATA%\\Vellbrook\\history.db";
  // Rows whose page failed get the last text the history kept.
  bool fill = true;
  // Runs the column of recent changes ("近期变化.txt") looks back over.
  int changeRuns = 5;
  // Megabytes one answer may bring (1 to 1024), past which the request
  // fails as "answer too large"; 0: kPageAnswerMb for a company or concept
  // page, kListAnswerMb for the quote list and the data-centre document.
  int maxAnswerMb = 0;
};

// The scheme and host of a service as its requests start:
// "https://push2.eastmoney.com", "http://127.0.0.1:8080".
std::string ServiceBase(const Settings& settings, Service service);
// The access token of the stock-list or data-centre service.
std::string ServiceToken(const Settings& settings, Service service);

inline constexpr size_t kPageAnswerMb = 8;
inline constexpr size_t kListAnswerMb = 64;

// The bounds of one answer in bytes, as `maxAnswerMb` sets them.
size_t PageAnswerLimit(const Settings& settings);  // company and concept pages
size_t ListAnswerLimit(const Settings& settings);  // the quote list, the data-centre document

// One setting as the outside world names it.
struct SettingName {
  std::string_view option;       // "--quote-host"
  std::string_view environment;  // "VELLBROOK_QUOTE_HOST"
  std::string_view help;         // one line for --help
  std::string_view placeholder;  // what --help calls the value: "H", "T", "MS", "S", "N", "C"
};

// The settings in a fixed order (services, hosts, tokens, rest, time-out,
// retries, connections, history, fill, change runs, answer bound). Two flags
// stand for settings: "--no-history" for `--history ""` and "--no-fill" for
// "--fill 0".
std::span<const SettingName> SettingNames();

// Sets the setting named by `option` ("--quote-host", ...) from `value`.
// Returns an empty text on success, otherwise what is wrong (English, for a
// usage message); `settings` is unchanged then. An unknown option is an error.
std::string ApplySetting(Settings& settings, std::string_view option, std::string_view value);

// Applies every VELLBROOK_* variable that is set and not empty. Returns the
// first problem found (naming the variable), or an empty text.
std::string ApplyEnvironment(Settings& settings);

// True when the arguments are a request for help and nothing else:
// "--help", "-h" or "/?" (both programs answer it before their settings).
bool AsksForHelp(std::span<const std::string> args);

// True when the arguments are "--version" and nothing else (both programs
// answer it with ProgramVersionText before their settings).
bool AsksForVersion(std::span<const std::string> args);

// The settings of a program start: the built-in defaults, then every
// VELLBROOK_* variable, then the setting options among `args` ("--quote-host
// H" or "--quote-host=H"; a later one wins). Arguments that are no setting
// options go to `rest` in order (an error when `rest` is null). Returns the
// first problem found, or an empty text.
std::string LoadSettings(Settings& settings, std::span<const std::string> args,
                         std::vector<std::string>* rest = nullptr);

// True when the setting named by `option` is given for this start: its
// VELLBROOK_* variable is set and not empty, or the option stands among
// `args` as LoadSettings reads them. The window lets a given connections
// setting win over the choice it remembers from an earlier session.
bool SettingGiven(std::span<const std::string> args, std::string_view option);

// The value of a setting as text, for --help and messages; a host or token
// left empty reads as the default of the chosen services.
std::string SettingValue(const Settings& settings, std::string_view option);

// Checks for one value; exposed for the tests.
bool IsValidHost(std::string_view host);
bool IsValidToken(std::string_view token);

}  // namespace vb
