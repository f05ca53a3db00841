#include "collect/settings.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "base/text.h"
#include "collect/number_text.h"
#include "web/header_text.h"

namespace vb {
namespace {

enum class Field {
  Services,
  QuoteHost,
  QuoteToken,
  PageHost,
  DatacenterHost,
  DatacenterToken,
  RestMs,
  TimeoutSeconds,
  Retries,
  Connections,
  History,
  Fill,
  ChangeRuns,
  MaxAnswerMb,
};

struct SettingEntry {
  SettingName name;
  Field field;
};

constexpr std::array<SettingEntry, 14> kEntries{{
    {{"--services", "VELLBROOK_SERVICES",
      "current (today's services, HTTPS) or classic (the older quote-list and data-centre services)", "NAME"},
     Field::Services},
    {{"--quote-host", "VELLBROOK_QUOTE_HOST", "host[:port] of the quote-list service", "H"}, Field::QuoteHost},
    {{"--quote-token", "VELLBROOK_QUOTE_TOKEN", "access token of the quote-list service", "T"}, Field::QuoteToken},
    {{"--page-host", "VELLBROOK_PAGE_HOST", "host[:port] of the company and concept pages", "H"}, Field::PageHost},
    {{"--datacenter-host", "VELLBROOK_DATACENTER_HOST", "host[:port] of the data-centre service", "H"},
     Field::DatacenterHost},
    {{"--datacenter-token", "VELLBROOK_DATACENTER_TOKEN", "access token of the data-centre service", "T"},
     Field::DatacenterToken},
    {{"--rest-ms", "VELLBROOK_REST_MS", "milliseconds of each rest at every 1000 records", "MS"}, Field::RestMs},
    {{"--timeout-seconds", "VELLBROOK_TIMEOUT_SECONDS",
      "seconds for a request's answer headers, and for each KB of its body", "S"},
     Field::TimeoutSeconds},
    {{"--retries", "VELLBROOK_RETRIES", "times a failed page is asked for again, 0 to 3, after a rest", "N"},
     Field::Retries},
    {{"--connections", "VELLBROOK_CONNECTIONS",
      "pages fetched at once, 1 to 8 (more load the sites more and may get a client refused)", "C"},
     Field::Connections},
    {{"--history", "VELLBROOK_HISTORY", "the run history's database file (--no-history: none)", "FILE"},
     Field::History},
    {{"--fill", "VELLBROOK_FILL", "1: a page that failed gets its last text from the history (--no-fill: 0)", "0|1"},
     Field::Fill},
    {{"--change-runs", "VELLBROOK_CHANGE_RUNS", "runs the column of recent changes looks back over, 1 to 250", "N"},
     Field::ChangeRuns},
    {{"--max-answer-mb", "VELLBROOK_MAX_ANSWER_MB",
      "most megabytes one answer may bring, 1 to 1024 (0: 8 for a page, 64 for a list)", "MB"},
     Field::MaxAnswerMb},
}};

// Flags that stand for a setting and its value.
struct SettingFlag {
  std::string_view flag;
  std::string_view option;
  std::string_view value;
};
constexpr SettingFlag kFlags[] = {{"--no-history", "--history", ""}, {"--no-fill", "--fill", "0"}};

// The names alone, in the same order.
constexpr auto kNames = [] {
  // Built at compile time from `kEntries`, so the two lists cannot drift apart and `SettingNames`
  // can return a span over static storage.
  std::array<SettingName, kEntries.size()> names{};
  for (size_t i = 0; i < kEntries.size(); ++i) names[i] = kEntries[i].name;
  return names;
}();

// The built-in hosts and tokens of one choice of services.
struct ServiceDefaults {
  const char* quoteHost;
  const char* quoteToken;
  const char* pageHost;
  const char* datacenterHost;
  const char* datacenterToken;
  const char* scheme;  // of a bare host
};

constexpr ServiceDefaults kCurrentDefaults{"push2.eastmoney.com", "bd1d9ddb04089700cf9c27f6f7426281",
                                           "basic.10jqka.com.cn", "datacenter-web.eastmoney.com",
                                           "894050c76af8597a853f5b408b759f5d", "https://"};
constexpr ServiceDefaults kClassicDefaults{"nufm.dfcfw.com", "e1a94f3b8d27c06e5b9a1f48d3c72e0b",
                                           "basic.10jqka.com.cn", "dcfm.eastmoney.com",
                                           "3d8e6b0c5a7e91d2c4b8f06a1e3d5c97", "http://"};

const ServiceDefaults& DefaultsOf(Services services) {
  return services == Services::Classic ? kClassicDefaults : kCurrentDefaults;
}

std::string OrDefault(const std::string& value, const char* fallback) { return value.empty() ? fallback : value; }

// A host setting without its scheme, if it has one.
std::string_view WithoutScheme(std::string_view host) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (host.size() > scheme.size() && EqualsIgnoringCase(host.substr(0, scheme.size()), scheme)) {
      return host.substr(scheme.size());
    }
  }
  return host;
}

constexpr int kMaxRestMs = 600000;      // ten minutes
constexpr int kMaxTimeoutSeconds = 600;  // ten minutes
constexpr int kMaxRetries = 3;
constexpr int kMaxChangeRuns = 250;
constexpr int kMaxAnswerMb = 1024;

const SettingEntry* FindEntry(std::string_view option) {
  for (const SettingEntry& entry : kEntries) {
    if (entry.name.option == option) return &entry;
  }
  return nullptr;
}

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

bool IsValidPort(std::string_view port) {
  // Five digits are enough for 65535, and the length limit keeps the number well inside an int.
  if (port.empty() || port.size() > 5) return false;
  int value = 0;
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The end check refuses trailing text such as "80a"; the range refuses "0", "-1" and "65536",
  // which all parse.
  return error == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

std::string EnvironmentValue(std::string_view name) {
  const std::wstring wide_name = ToWide(name);
  wchar_t buffer[512];
  DWORD length = GetEnvironmentVariableW(wide_name.c_str(), buffer, static_cast<DWORD>(std::size(buffer)));
  // An unset variable and an empty one both end here and look the same to the callers.
  if (length == 0) return {};
  // On success the length leaves out the terminator, so it is below 512. When the buffer is too
  // small, the call returns the size needed, terminator included.
  if (length < std::size(buffer)) return ToAnsi(std::wstring_view(buffer, length));
  std::wstring value(length, L'\0');
  length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), length);
  // The second call returns the length without the terminator, so this drops the extra character.
  value.resize(length);
  return ToAnsi(value);
}

}  // namespace

std::span<const SettingName> SettingNames() { return kNames; }

std::string ServiceBase(const Settings& settings, Service service) {
  const ServiceDefaults& defaults = DefaultsOf(settings.services);
  const std::string host = service == Service::Quote   ? OrDefault(settings.quoteHost, defaults.quoteHost)
                           : service == Service::Pages ? OrDefault(settings.pageHost, defaults.pageHost)
                                                       : OrDefault(settings.datacenterHost, defaults.datacenterHost);
  if (WithoutScheme(host).size() != host.size()) return host;
  return defaults.scheme + host;
}

std::string ServiceToken(const Settings& settings, Service service) {
  const ServiceDefaults& defaults = DefaultsOf(settings.services);
  return service == Service::DataCentre ? OrDefault(settings.datacenterToken, defaults.datacenterToken)
                                        : OrDefault(settings.quoteToken, defaults.quoteToken);
}

bool IsValidHost(std::string_view host) {
  host = WithoutScheme(host);
  std::string_view name = host;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {  // IPv6 literal, "[::1]" or "[::1]:8080"
    const size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : host.substr(1, close - 1)) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
            c == '.')) {
        return false;
      }
    }
    std::string_view rest = host.substr(close + 1);
    if (rest.empty()) return true;
    return rest.front() == ':' && IsValidPort(rest.substr(1));
  }
  const size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
    if (!IsValidPort(port)) return false;
  }
  if (name.empty() || name.size() > 253) return false;
  for (char c : name) {
    if (!IsHostChar(c)) return false;
  }
  return true;
}

bool IsValidToken(std::string_view token) {
  if (token.empty() || token.size() > 256) return false;
  for (char c : token) {
    // Together these are the unreserved characters of a URL, which need no percent-encoding.
    if (!(IsHostChar(c) || c == '~')) return false;
  }
  return true;
}

std::string ApplySetting(Settings& settings, std::string_view option, std::string_view value) {
  const SettingEntry* entry = FindEntry(option);
  if (entry == nullptr) return "unknown setting " + std::string(option);
  std::string quoted(1, '"');
  quoted += value;
  quoted += '"';
  switch (entry->field) {
    case Field::Services: {
      if (value == "current") {
        settings.services = Services::Current;
      } else if (value == "classic") {
        settings.services = Services::Classic;
      } else {
        return std::string(option) + ": current or classic: " + quoted;
      }
      return {};
    }
    case Field::QuoteHost:
    case Field::PageHost:
    case Field::DatacenterHost: {
      if (!IsValidHost(value)) return std::string(option) + ": not a host or host:port: " + quoted;
      std::string& host = entry->field == Field::QuoteHost  ? settings.quoteHost
                          : entry->field == Field::PageHost ? settings.pageHost
                                                            : settings.datacenterHost;
      host = value;
      return {};
    }
    case Field::QuoteToken:
    case Field::DatacenterToken: {
      if (!IsValidToken(value)) {
        return std::string(option) + ": a token holds only letters, digits and - _ . ~: " + quoted;
      }
      (entry->field == Field::QuoteToken ? settings.quoteToken : settings.datacenterToken) = value;
      return {};
    }
    case Field::RestMs: {
      const std::optional<int> ms = WholeNumber(value, 0, kMaxRestMs);
      if (!ms) return std::string(option) + ": milliseconds from 0 to " + std::to_string(kMaxRestMs) + ": " + quoted;
      settings.restMs = *ms;
      return {};
    }
    case Field::TimeoutSeconds: {
      const std::optional<int> seconds = WholeNumber(value, 1, kMaxTimeoutSeconds);
      if (!seconds) {
        return std::string(option) + ": seconds from 1 to " + std::to_string(kMaxTimeoutSeconds) + ": " + quoted;
      }
      settings.timeoutSeconds = *seconds;
      return {};
    }
    case Field::Retries: {
      const std::optional<int> retries = WholeNumber(value, 0, kMaxRetries);
      if (!retries) return std::string(option) + ": 0 to " + std::to_string(kMaxRetries) + ": " + quoted;
      settings.retries = *retries;
      return {};
    }
    case Field::Connections: {
      const std::optional<int> connections = WholeNumber(value, 1, kMaxConnections);
      if (!connections) return std::string(option) + ": 1 to " + std::to_string(kMaxConnections) + ": " + quoted;
      settings.connections = *connections;
      return {};
    }
    case Field::History:
      settings.history = value;
      return {};
    case Field::Fill: {
      const std::optional<int> fill = WholeNumber(value, 0, 1);
      if (!fill) return std::string(option) + ": 0 or 1: " + quoted;
      settings.fill = *fill == 1;
      return {};
    }
    case Field::ChangeRuns: {
      const std::optional<int> runs = WholeNumber(value, 1, kMaxChangeRuns);
      if (!runs) return std::string(option) + ": 1 to " + std::to_string(kMaxChangeRuns) + ": " + quoted;
      settings.changeRuns = *runs;
      return {};
    }
    case Field::MaxAnswerMb: {
      const std::optional<int> megabytes = WholeNumber(value, 0, kMaxAnswerMb);
      if (!megabytes) return std::string(option) + ": 0 to " + std::to_string(kMaxAnswerMb) + ": " + quoted;
      settings.maxAnswerMb = *megabytes;
      return {};
    }
  }
  return {};
}

// Stops at the first refused variable; those before it in the table stay applied.
// VELLBROOK_RETRIES=9 gives: VELLBROOK_RETRIES (--retries: 0 to 3: "9").
std::string ApplyEnvironment(Settings& settings) {
  for (const SettingEntry& entry : kEntries) {
    const std::string value = EnvironmentValue(entry.name.environment);
    // An empty variable counts as unset, whereas an empty value on the command line, as in
    // "--quote-host=", reaches the check and is refused.
    if (value.empty()) continue;
    std::string problem = ApplySetting(settings, entry.name.option, value);
    if (!problem.empty()) return std::string(entry.name.environment) + " (" + problem + ")";
  }
  return {};
}

namespace {

// Walks the setting options among `args` ("--quote-host H" or
// "--quote-host=H"), handing each option and its value to `setting` and
// every other argument to `other`; stops at the first problem either
// returns, or at an option without its value.
template <typename Setting, typename Other>
std::string WalkArguments(std::span<const std::string> args, Setting setting, Other other) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view option = args[i];
    std::string_view value;
    bool inlineValue = false;
    if (const size_t equals = option.find('='); option.starts_with("--") && equals != std::string_view::npos) {
      value = option.substr(equals + 1);
      option = option.substr(0, equals);
      inlineValue = true;
    }
    if (const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                       [&](const SettingFlag& f) { return f.flag == args[i]; });
        flag != std::end(kFlags)) {
      if (std::string problem = setting(flag->option, flag->value); !problem.empty()) return problem;
      continue;
    }
    if (FindEntry(option) == nullptr) {
      if (std::string problem = other(args[i]); !problem.empty()) return problem;
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) return std::string(option) + " needs a value";
      value = args[++i];
    }
    if (std::string problem = setting(option, value); !problem.empty()) return problem;
  }
  return {};
}

}  // namespace

std::string LoadSettings(Settings& settings, std::span<const std::string> args, std::vector<std::string>* rest) {
  // The environment goes first so that the command line can override it. A bad variable still ends
  // the loading, even if an argument would have replaced its value.
  if (std::string problem = ApplyEnvironment(settings); !problem.empty()) return "bad environment variable " + problem;
  return WalkArguments(
      args, [&](std::string_view option, std::string_view value) { return ApplySetting(settings, option, value); },
      [&](const std::string& argument) -> std::string {
        // A caller that passes no `rest` accepts setting options only. Otherwise the other
        // arguments are appended in their order, and those found before a problem stay in the
        // list.
        if (rest == nullptr) return "unknown argument " + argument;
        rest->push_back(argument);
        return {};
      });
}

bool SettingGiven(std::span<const std::string> args, std::string_view option) {
  const SettingEntry* entry = FindEntry(option);
  if (entry == nullptr) return false;
  // A variable that is set counts as given without its value being checked.
  if (!EnvironmentValue(entry->name.environment).empty()) return true;
  bool given = false;
  // Walking the arguments, rather than searching them for the name, keeps values apart from
  // options: in "--quote-host --retries" the second word is a value, so --retries is not given.
  // Both callbacks return no problem, so only an option lacking its value ends the walk early, and
  // that one is not counted.
  WalkArguments(
      args,
      [&](std::string_view name, std::string_view) {
        given = given || name == option;
        return std::string();
      },
      [](const std::string&) { return std::string(); });
  return given;
}

std::string SettingValue(const Settings& settings, std::string_view option) {
  const SettingEntry* entry = FindEntry(option);
  if (entry == nullptr) return {};
  const ServiceDefaults& defaults = DefaultsOf(settings.services);
  switch (entry->field) {
    case Field::Services: return settings.services == Services::Classic ? "classic" : "current";
    case Field::QuoteHost: return OrDefault(settings.quoteHost, defaults.quoteHost);
    case Field::QuoteToken: return OrDefault(settings.quoteToken, defaults.quoteToken);
    case Field::PageHost: return OrDefault(settings.pageHost, defaults.pageHost);
    case Field::DatacenterHost: return OrDefault(settings.datacenterHost, defaults.datacenterHost);
    case Field::DatacenterToken: return OrDefault(settings.datacenterToken, defaults.datacenterToken);
    case Field::RestMs: return std::to_string(settings.restMs);
    case Field::TimeoutSeconds: return std::to_string(settings.timeoutSeconds);
    case Field::Retries: return std::to_string(settings.retries);
    case Field::Connections: return std::to_string(settings.connections);
    case Field::History: return settings.history;
    case Field::Fill: return settings.fill ? "1" : "0";
    case Field::ChangeRuns: return std::to_string(settings.changeRuns);
    case Field::MaxAnswerMb: return std::to_string(settings.maxAnswerMb);
  }
  return {};
}

bool AsksForHelp(std::span<const std::string> args) {
  // Help counts only as the sole argument; next to others, "--help" is treated by `LoadSettings`
  // like any argument that is not a setting.
  return args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?");
}

bool AsksForVersion(std::span<const std::string> args) { return args.size() == 1 && args[0] == "--version"; }

size_t PageAnswerLimit(const Settings& settings) {
  constexpr size_t kMegabyte = 1024 * 1024;
  return settings.maxAnswerMb > 0 ? size_t(settings.maxAnswerMb) * kMegabyte : kPageAnswerMb * kMegabyte;
}

size_t ListAnswerLimit(const Settings& settings) {
  constexpr size_t kMegabyte = 1024 * 1024;
  return settings.maxAnswerMb > 0 ? size_t(settings.maxAnswerMb) * kMegabyte : kListAnswerMb * kMegabyte;
}

}  // namespace vb
