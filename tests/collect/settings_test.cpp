// Settings: defaults, options, environment variables and their checks.
#include "collect/settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/text.h"

namespace vb {
namespace {

// Two valid values of a setting, by what --help calls its value: one for
// the option, one for the variable.
std::pair<std::string, std::string> TwoValidValues(std::string_view placeholder) {
  if (placeholder == "H") return {"option.example:81", "variable.example:82"};
  if (placeholder == "T") return {"option_token", "variable_token"};
  if (placeholder == "N") return {"2", "3"};  // retries, 0 to 3
  if (placeholder == "C") return {"2", "4"};  // connections, 1 to 8
  if (placeholder == "FILE") return {"D:\\option\\history.db", "D:\\variable\\history.db"};
  if (placeholder == "0|1") return {"0", "0"};  // fill, on by default
  if (placeholder == "NAME") return {"classic", "classic"};  // services; the default is current
  return {"7", "42"};  // milliseconds and seconds
}

// Each setting is read from its option (both spellings) and from its
// variable, the option wins, nothing set keeps the default, and no other
// setting changes meanwhile; each is told given by its option or variable.
TEST(Settings, EveryNameIsReadFromItsOptionAndItsVariable) {
  const Settings defaults;
  for (const SettingName& name : SettingNames()) {
    SCOPED_TRACE(std::string(name.option));
    ASSERT_TRUE(name.option.starts_with("--"));
    const auto [fromOption, fromVariable] = TwoValidValues(name.placeholder);
    ASSERT_NE(SettingValue(defaults, name.option), fromOption);
    ASSERT_NE(SettingValue(defaults, name.option), fromVariable);
    const std::wstring variable = ToWide(name.environment);
    const std::string option(name.option);
    const auto load = [](std::vector<std::string> args) {
      Settings settings;
      EXPECT_EQ(LoadSettings(settings, args), "");
      return settings;
    };

    EXPECT_EQ(SettingValue(load({}), option), SettingValue(defaults, option));
    // Given or not: the value of another option that reads like this one is
    // no option.
    const std::string other = option == "--rest-ms" ? "--retries" : "--rest-ms";
    EXPECT_FALSE(SettingGiven(std::vector<std::string>{"x", other, option}, option));
    EXPECT_TRUE(SettingGiven(std::vector<std::string>{"x", option, SettingValue(defaults, option)}, option));
    EXPECT_TRUE(SettingGiven(std::vector<std::string>{option + "=" + fromOption}, option));
    SetEnvironmentVariableW(variable.c_str(), ToWide(fromVariable).c_str());
    EXPECT_TRUE(SettingGiven({}, option));
    const Settings byVariable = load({});
    const Settings byOption = load({option, fromOption});
    const Settings byJoinedOption = load({option + "=" + fromOption});
    SetEnvironmentVariableW(variable.c_str(), nullptr);

    EXPECT_EQ(SettingValue(byVariable, option), fromVariable);
    EXPECT_EQ(SettingValue(byOption, option), fromOption);
    EXPECT_EQ(SettingValue(byJoinedOption, option), fromOption);
    // The hosts and tokens left alone follow the choice of services.
    Settings sameServices;
    sameServices.services = byOption.services;
    for (const SettingName& other : SettingNames()) {
      if (other.option == name.option) continue;
      EXPECT_EQ(SettingValue(byVariable, other.option), SettingValue(sameServices, other.option)) << other.option;
      EXPECT_EQ(SettingValue(byOption, other.option), SettingValue(sameServices, other.option)) << other.option;
    }
  }
}

TEST(Settings, AppliesValidValuesAndRejectsTheRest) {
  Settings settings;
  EXPECT_EQ(ApplySetting(settings, "--quote-host", "127.0.0.1:8080"), "");
  EXPECT_EQ(ApplySetting(settings, "--page-host", "[::1]:81"), "");
  EXPECT_EQ(ApplySetting(settings, "--datacenter-host", "data.example"), "");
  EXPECT_EQ(ApplySetting(settings, "--quote-token", "abc-123_x.y~"), "");
  EXPECT_EQ(ApplySetting(settings, "--rest-ms", "0"), "");
  EXPECT_EQ(ApplySetting(settings, "--timeout-seconds", "2"), "");
  EXPECT_EQ(settings.timeoutSeconds, 2);
  EXPECT_EQ(ApplySetting(settings, "--connections", "8"), "");
  EXPECT_EQ(settings.connections, 8);
  EXPECT_EQ(ApplySetting(settings, "--retries", "0"), "");
  EXPECT_EQ(settings.retries, 0);
  EXPECT_EQ(ApplySetting(settings, "--retries", "3"), "");
  EXPECT_EQ(settings.retries, 3);
  EXPECT_EQ(settings.quoteHost, "127.0.0.1:8080");
  EXPECT_EQ(settings.pageHost, "[::1]:81");
  EXPECT_EQ(settings.datacenterHost, "data.example");
  EXPECT_EQ(settings.quoteToken, "abc-123_x.y~");
  EXPECT_EQ(settings.restMs, 0);

  const Settings before = settings;
  const struct {
    const char* option;
    const char* value;
  } bad[] = {{"--quote-host", ""},          {"--quote-host", "a/b"},        {"--quote-host", "a:0"},
             {"--quote-host", "a:70000"},   {"--page-host", "a b"},         {"--page-host", "x@evil"},
             {"--page-host", "[::1"},       {"--quote-token", "a&b=c"},     {"--datacenter-token", ""},
             {"--datacenter-token", "a#"},  {"--rest-ms", "-1"},            {"--rest-ms", "5s"},
             {"--rest-ms", "600001"},       {"--no-such", "1"},             {"--timeout-seconds", "0"},
             {"--timeout-seconds", "601"},  {"--timeout-seconds", "1.5"},   {"--retries", "4"},
             {"--retries", "-1"},           {"--retries", ""},              {"--connections", "0"},
             {"--connections", "9"},        {"--connections", "two"},       {"--fill", "2"},
             {"--fill", "yes"},             {"--change-runs", "0"},         {"--change-runs", "251"},
             {"--max-answer-mb", "-1"},     {"--max-answer-mb", "1025"},    {"--max-answer-mb", "8MB"}};
  for (const auto& c : bad) EXPECT_NE(ApplySetting(settings, c.option, c.value), "") << c.option << " " << c.value;
  EXPECT_EQ(settings.quoteHost, before.quoteHost);
  EXPECT_EQ(settings.quoteToken, before.quoteToken);
  EXPECT_EQ(settings.restMs, before.restMs);
  EXPECT_EQ(settings.timeoutSeconds, before.timeoutSeconds);
  EXPECT_EQ(settings.connections, before.connections);
  EXPECT_EQ(settings.retries, before.retries);
  EXPECT_EQ(settings.maxAnswerMb, before.maxAnswerMb);
  EXPECT_EQ(settings.fill, before.fill);
  EXPECT_EQ(settings.changeRuns, before.changeRuns);
}

// The two flags stand for a setting and its value, wherever they stand.
TEST(Settings, NoHistoryAndNoFillFlags) {
  const Settings defaults;
  EXPECT_EQ(defaults.history, "%APPDATA%\\Vellbrook\\history.db");
  EXPECT_TRUE(defaults.fill);
  Settings settings;
  std::vector<std::string> rest;
  ASSERT_EQ(LoadSettings(settings, std::vector<std::string>{"--kind", "2", "--no-fill", "--no-history"}, &rest), "");
  EXPECT_EQ(settings.history, "");
  EXPECT_FALSE(settings.fill);
  EXPECT_EQ(rest, (std::vector<std::string>{"--kind", "2"}));
  EXPECT_TRUE(SettingGiven(std::vector<std::string>{"--no-fill"}, "--fill"));
  // A later option wins over a flag before it.
  ASSERT_EQ(LoadSettings(settings, std::vector<std::string>{"--no-history", "--history", "D:\\h.db"}), "");
  EXPECT_EQ(settings.history, "D:\\h.db");
}

// Each service's default host, scheme and token follow the choice of
// services; a host given keeps its own scheme, a bare one takes the
// choice's.
TEST(Settings, HostsAndTokensFollowTheServices) {
  const struct {
    const char* services;
    const char* host;  // given for all three, or "" for none
    const char* quote;
    const char* pages;
    const char* datacentre;
    const char* quoteToken;
    const char* datacentreToken;
  } cases[] = {
      {"current", "", "https://push2.eastmoney.com", "https://basic.10jqka.com.cn",
       "https://datacenter-web.eastmoney.com", "bd1d9ddb04089700cf9c27f6f7426281", "894050c76af8597a853f5b408b759f5d"},
      {"classic", "", "http://nufm.dfcfw.com", "http://basic.10jqka.com.cn", "http://dcfm.eastmoney.com",
       "e1a94f3b8d27c06e5b9a1f48d3c72e0b", "3d8e6b0c5a7e91d2c4b8f06a1e3d5c97"},
      {"current", "127.0.0.1:81", "https://127.0.0.1:81", "https://127.0.0.1:81", "https://127.0.0.1:81",
       "bd1d9ddb04089700cf9c27f6f7426281", "894050c76af8597a853f5b408b759f5d"},
      {"classic", "mirror.example", "http://mirror.example", "http://mirror.example", "http://mirror.example",
       "e1a94f3b8d27c06e5b9a1f48d3c72e0b", "3d8e6b0c5a7e91d2c4b8f06a1e3d5c97"},
      {"current", "http://127.0.0.1:81", "http://127.0.0.1:81", "http://127.0.0.1:81", "http://127.0.0.1:81",
       "bd1d9ddb04089700cf9c27f6f7426281", "894050c76af8597a853f5b408b759f5d"},
      {"classic", "HTTPS://[::1]:8443", "HTTPS://[::1]:8443", "HTTPS://[::1]:8443", "HTTPS://[::1]:8443",
       "e1a94f3b8d27c06e5b9a1f48d3c72e0b", "3d8e6b0c5a7e91d2c4b8f06a1e3d5c97"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.services) + " " + c.host);
    Settings settings;
    std::vector<std::string> args{"--services", c.services};
    if (*c.host) args.insert(args.end(), {"--quote-host", c.host, "--page-host", c.host, "--datacenter-host", c.host});
    ASSERT_EQ(LoadSettings(settings, args), "");
    EXPECT_EQ(ServiceBase(settings, Service::Quote), c.quote);
    EXPECT_EQ(ServiceBase(settings, Service::Pages), c.pages);
    EXPECT_EQ(ServiceBase(settings, Service::DataCentre), c.datacentre);
    EXPECT_EQ(ServiceToken(settings, Service::Quote), c.quoteToken);
    EXPECT_EQ(ServiceToken(settings, Service::DataCentre), c.datacentreToken);
  }
  Settings settings;
  EXPECT_EQ(settings.services, Services::Current);
  for (const char* bad : {"", "Current", "new", "classic "}) EXPECT_NE(ApplySetting(settings, "--services", bad), "") << bad;
  for (const char* bad : {"ftp://a.example", "https://", "http://a/b", "https//a"}) {
    EXPECT_NE(ApplySetting(settings, "--page-host", bad), "") << bad;
  }
  EXPECT_EQ(settings.services, Services::Current);
}

TEST(Settings, EnvironmentReplacesDefaults) {
  SetEnvironmentVariableW(L"VELLBROOK_PAGE_HOST", L"127.0.0.1:9");
  SetEnvironmentVariableW(L"VELLBROOK_REST_MS", L"25");
  SetEnvironmentVariableW(L"VELLBROOK_CONNECTIONS", L"4");
  SetEnvironmentVariableW(L"VELLBROOK_RETRIES", L"2");
  Settings settings;
  EXPECT_EQ(ApplyEnvironment(settings), "");
  EXPECT_EQ(settings.pageHost, "127.0.0.1:9");
  EXPECT_EQ(settings.restMs, 25);
  EXPECT_EQ(settings.connections, 4);
  SetEnvironmentVariableW(L"VELLBROOK_CONNECTIONS", nullptr);
  EXPECT_EQ(settings.retries, 2);
  SetEnvironmentVariableW(L"VELLBROOK_RETRIES", nullptr);
  // A setting whose variable is not set keeps its default.
  EXPECT_EQ(settings.quoteHost, Settings().quoteHost);

  SetEnvironmentVariableW(L"VELLBROOK_REST_MS", L"soon");
  // The error text names the variable, so a user can tell which one to correct.
  EXPECT_NE(ApplyEnvironment(settings).find("VELLBROOK_REST_MS"), std::string::npos);
  SetEnvironmentVariableW(L"VELLBROOK_PAGE_HOST", nullptr);
  SetEnvironmentVariableW(L"VELLBROOK_REST_MS", nullptr);
}

TEST(Settings, OptionsWinOverTheEnvironment) {
  SetEnvironmentVariableW(L"VELLBROOK_QUOTE_HOST", L"env.example");
  SetEnvironmentVariableW(L"VELLBROOK_DATACENTER_TOKEN", L"fromenv");
  Settings settings;
  std::vector<std::string> rest;
  // Mixes a separate value, a joined value and words that are no settings. The unknown words come
  // back in `rest` in their original order, together with what follows them.
  const std::vector<std::string> args{"--quote-host", "cli.example:81", "--kind", "2", "--rest-ms=0", "x"};
  EXPECT_EQ(LoadSettings(settings, args, &rest), "");
  EXPECT_EQ(settings.quoteHost, "cli.example:81");
  // The variable still counts for a setting that no option gives, even when options are present.
  EXPECT_EQ(settings.datacenterToken, "fromenv");
  EXPECT_EQ(settings.restMs, 0);
  EXPECT_EQ(rest, (std::vector<std::string>{"--kind", "2", "x"}));

  // An option at the end without its value is an error, not a leftover word.
  EXPECT_NE(LoadSettings(settings, std::vector<std::string>{"--page-host"}, &rest), "");
  EXPECT_NE(LoadSettings(settings, std::vector<std::string>{"--kind", "2"}), "");  // nothing may be left over
  SetEnvironmentVariableW(L"VELLBROOK_QUOTE_HOST", nullptr);
  SetEnvironmentVariableW(L"VELLBROOK_DATACENTER_TOKEN", nullptr);
}

// A page may bring 8 MB and a list 64 MB, unless --max-answer-mb sets one
// bound for both.
TEST(Settings, AnswerBoundsFollowMaxAnswerMb) {
  Settings settings;
  EXPECT_EQ(PageAnswerLimit(settings), 8u * 1024 * 1024);
  EXPECT_EQ(ListAnswerLimit(settings), 64u * 1024 * 1024);
  ASSERT_EQ(ApplySetting(settings, "--max-answer-mb", "1"), "");
  EXPECT_EQ(PageAnswerLimit(settings), 1024u * 1024);
  EXPECT_EQ(ListAnswerLimit(settings), 1024u * 1024);
  ASSERT_EQ(ApplySetting(settings, "--max-answer-mb", "0"), "");
  EXPECT_EQ(PageAnswerLimit(settings), 8u * 1024 * 1024);
}

}  // namespace
}  // namespace vb
