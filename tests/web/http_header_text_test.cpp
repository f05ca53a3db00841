// Header completion, header splitting, cookie extraction and cookie merge,
// the time-out mapping and URL splitting: the text work of Fetch without a
// network.
#include <gtest/gtest.h>

#include <climits>

#include "base/text.h"
#include "web/http_client.h"

namespace vb {
namespace {

constexpr std::string_view kUrl = "http://example.test/a";
constexpr std::string_view kUserAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr std::string_view kContentType = "Content-Type: application/x-www-form-urlencoded";

// Puts CR LF between the lines but none after the last, which is the form CompleteHeaders returns.
// The separator depends on there being text already, so an empty first line would leave no trace.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    if (!out.empty()) out += "\r\n";
    out += line;
  }
  return out;
}

// The caller's text stays unchanged at the front, and whatever is missing follows in a fixed
// order: Accept, Referer, Accept-Language, User-Agent, Content-Type. The Referer defaults to the
// URL being fetched.
TEST(CompleteHeaders, AppendsEachMissingDefaultInOrder) {
  struct Case {
    std::string headers;
    std::string expected;
  };
  const Case cases[] = {
      // Empty headers start with the Accept line itself, no leading CR LF.
      {"", Lines({"Accept: */*", "Referer: http://example.test/a", "Accept-Language: zh-cn", kUserAgent,
                  kContentType})},
      // The marker test is case-sensitive: a lower-case accept does not count.
      {"accept: text/html", Lines({"accept: text/html", "Accept: */*", "Referer: http://example.test/a",
                                   "Accept-Language: zh-cn", kUserAgent, kContentType})},
      // A Referer suppresses only the default Referer.
      {"Referer: http://other/", Lines({"Referer: http://other/", "Accept: */*", "Accept-Language: zh-cn",
                                        kUserAgent, kContentType})},
      // The marker may sit anywhere, even inside another header's name.
      {"X-Accept: 1", Lines({"X-Accept: 1", "Referer: http://example.test/a", "Accept-Language: zh-cn",
                             kUserAgent, kContentType})},
      {Lines({"Accept: a", "Referer: b", "Accept-Language: c", "User-Agent: d", "Content-Type: e"}),
       Lines({"Accept: a", "Referer: b", "Accept-Language: c", "User-Agent: d", "Content-Type: e"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompleteHeaders(c.headers, kUrl), c.expected) << c.headers;
  }
}

// An empty name has two forms: without a colon both parts come back empty, while ": value" still
// gives its value. Only the first colon divides, so "b:c" stays whole.
TEST(SplitHeaderLine, CutsAtTheFirstColonAndTrimsSpaces) {
  struct Case {
    std::string_view line, name, value;
  };
  const Case cases[] = {
      {"X-A: b:c", "X-A", "b:c"},
      {"  Name  :  value  ", "Name", "value"},
      {"\u3000Name\u3000:\u3000v\u3000", "Name", "v"},  // full-width spaces count
      {"Name:\tv", "Name", "\tv"},                      // tabs do not
      {"no colon here", "", ""},
      {": value", "", "value"},
      {"Empty:", "Empty", ""},
  };
  for (const Case& c : cases) {
    const HeaderField field = SplitHeaderLine(c.line);
    EXPECT_EQ(field.name, c.name) << c.line;
    EXPECT_EQ(field.value, c.value) << c.line;
  }
}

TEST(NormaliseSetCookie, RewritesEveryCaseMixToOneSpelling) {
  // The replacement works on the text, not on header names, so it also reaches into values:
  // "set-cookies" in the X line becomes "Set-Cookies".
  EXPECT_EQ(NormaliseSetCookie("set-cookie: a=1\r\nSET-COOKIE: b=2\r\nSet-cookie: c\r\nX: set-cookies"),
            "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\nSet-Cookie: c\r\nX: Set-Cookies");
  EXPECT_EQ(NormaliseSetCookie("Content-Length: 3\r\n"), "Content-Length: 3\r\n");
}

TEST(TextBetween, TakesTheTextUpToTheNextEndAfterTheBegin) {
  EXPECT_EQ(TextBetween("Set-Cookie: a=1; path=/", "Set-Cookie:", ";"), "a=1");
  // The search for the end starts after the begin marker, so the semicolon in front of it does not
  // count. A missing marker on either side gives an empty result, not the rest of the text.
  EXPECT_EQ(TextBetween("x;Set-Cookie: a=1", "Set-Cookie:", ";"), "");  // no end after the begin
  EXPECT_EQ(TextBetween("a=1; b", "Set-Cookie:", ";"), "");            // no begin
  // The spaces trimmed from the result include the full-width one, U+3000.
  EXPECT_EQ(TextBetween("<b>\u3000x\u3000</b>", "<b>", "</b>"), "x");
}

// The pairs are joined with "; " in the order of their lines. A pair ends at the first semicolon
// or, if there is none, at the end of its line, so the comma in an Expires date does no harm.
TEST(ExtractResponseCookies, TakesTheFirstPairOfEverySetCookieLine) {
  struct Case {
    std::string_view headers, cookies;
  };
  const Case cases[] = {
      {"", ""},
      {"Content-Type: text/html\r\n", ""},
      {"Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n", "a=1; b=2"},
      {"Set-Cookie: sid=xyz; Expires=Wed, 21 Oct 2026 07:28:00 GMT; HttpOnly\r\n", "sid=xyz"},
      {"Set-Cookie:   c=3   \r\n", "c=3"},
      {"Set-Cookie:\r\nSet-Cookie: d=4", "; d=4"},  // an empty cookie keeps its separator
      // A line that merely mentions Set-Cookie and has no ";" counts as a whole.
      {"X-Set-Cookie-Note: plain\r\n", "X-Set-Cookie-Note: plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractResponseCookies(c.headers), c.cookies) << c.headers;
  }
}

TEST(ExtractResponseCookies, FollowsNormalisationForAnyCase) {
  // These are the steps behind the responseCookies of Fetch, in their order: bring the header to
  // one spelling, take the pairs out, then remove the spaces.
  const std::string headers = NormaliseSetCookie("set-cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n");
  EXPECT_EQ(RemoveSpaces(ExtractResponseCookies(headers)), "a=1;b=2");
}

TEST(MergeCookies, ReplacesAppendsAndDropsDeletedOrEmptyPairs) {
  struct Case {
    std::string_view oldCookies, newCookies, merged;
  };
  // A result is rebuilt, with a semicolon after each pair, only if there is new text. That text
  // need not hold a usable pair: "c" has no "=" and is dropped, yet "a=1;;b=2;" is still cleaned
  // up to "a=1;b=2;". The value "deleted" removes a pair from the jar.
  const Case cases[] = {
      {"a=1; b=2", "b=3;c=4", "a=1;b=3;c=4;"},
      {"a=1; b=2", "a=deleted", "b=2;"},
      {"a=1; b=2", "", "a=1;b=2"},  // nothing new: the old text, only without spaces
      {"", "", ""},
      {"", "x=1", "x=1;"},
      {"A=1", "a=2", "A=1;a=2;"},                  // names are case-sensitive
      {"a=1;;b=2;", "c", "a=1;b=2;"},              // empty pieces and value-less pairs vanish
      {"a=1", "b=x=y", "a=1;b=x=y;"},              // the value is everything after the first "="
      {"a=1", "a=2;a=3", "a=3;"},                  // a later new pair wins
      {"a = 1 ;\u3000b=2", "c=3", "a=1;b=2;c=3;"},  // both kinds of space go
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergeCookies(c.oldCookies, c.newCookies), c.merged) << c.oldCookies << " + " << c.newCookies;
  }
}

TEST(TimeoutMilliseconds, MapsSecondsToOneValueForAllFourPhases) {
  // No value, zero and negative numbers other than -1 all give the default of 15 seconds.
  EXPECT_EQ(TimeoutMilliseconds(std::nullopt), 15000);
  EXPECT_EQ(TimeoutMilliseconds(0), 15000);
  EXPECT_EQ(TimeoutMilliseconds(-5), 15000);
  // Here an empty result means that the time-outs already set on the request are to be left alone,
  // which is not the same as passing no value in.
  EXPECT_EQ(TimeoutMilliseconds(-1), std::nullopt);
  EXPECT_EQ(TimeoutMilliseconds(1), 1000);
  EXPECT_EQ(TimeoutMilliseconds(3), 3000);
  // 1 << 30 seconds is 1,073,741,824, and a thousand times that does not fit in an int, so the
  // result stops at INT_MAX.
  EXPECT_EQ(TimeoutMilliseconds(1 << 30), INT_MAX);  // no overflow
}

TEST(ParseRequestUrl, KeepsTheTargetAsWritten) {
  const std::string quoteUrl =
      "http://nufm.example.test//EM_Finance2014NumericApplication/JS.aspx?type=CT&cmd=C._A&sty=FCOIATA"
      "&sortType=(Code)&sortRule=1&page=1&pageSize=1&&js=var%20FypozwIg={rank:[(x)]\uFF0Ctotal:(tot)}&token=t";
  const std::optional<RequestUrl> url = ParseRequestUrl(quoteUrl);
  // ASSERT, because the lines below read through the optional, which must hold a value for that.
  ASSERT_TRUE(url);
  EXPECT_FALSE(url->secure);
  EXPECT_EQ(url->host, "nufm.example.test");
  EXPECT_EQ(url->port, 80);
  // The doubled slash and the "&&" survive, and the full-width comma becomes %EF%BC%8C. The host
  // and the port, 80 by default for http, are not part of the target.
  EXPECT_EQ(url->target,
            "//EM_Finance2014NumericApplication/JS.aspx?type=CT&cmd=C._A&sty=FCOIATA"
            "&sortType=(Code)&sortRule=1&page=1&pageSize=1&&js=var%20FypozwIg={rank:[(x)]%EF%BC%8Ctotal:(tot)}"
            "&token=t");
}

TEST(ParseRequestUrl, SplitsSchemeHostPortAndTarget) {
  struct Case {
    std::string_view url;
    bool secure;
    std::string_view host;
    int port;
    std::string_view target;
  };
  // A missing port follows from the scheme, 443 for https and 80 for http. A target always starts
  // with a slash, so "?q=1" becomes "/?q=1". The fragment is cut off, a space becomes %20, and an
  // IPv6 host loses its brackets. The scheme may be in any case, while the host keeps the case it
  // was written in.
  const Case cases[] = {
      {"http://127.0.0.1:8080/x", false, "127.0.0.1", 8080, "/x"},
      {"HTTPS://Host.Test", true, "Host.Test", 443, "/"},
      {"http://h?q=1", false, "h", 80, "/?q=1"},
      {"http://h/a b#frag", false, "h", 80, "/a%20b"},
      {"http://[::1]:81/v6", false, "::1", 81, "/v6"},
  };
  for (const Case& c : cases) {
    const std::optional<RequestUrl> url = ParseRequestUrl(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url->secure, c.secure) << c.url;
    EXPECT_EQ(url->host, c.host) << c.url;
    EXPECT_EQ(url->port, c.port) << c.url;
    EXPECT_EQ(url->target, c.target) << c.url;
  }
}

TEST(ParseRequestUrl, RejectsWhatIsNoAbsoluteHttpUrl) {
  // Among these are a colon with no port after it, a port above 65535, a port with a letter in it,
  // a bracket that is never closed, a space in the host, and a user name with password before the
  // host.
  for (std::string_view bad : {"", "example.test/a", "ftp://h/", "http://", "http:///path", "http://h:/",
                               "http://h:99999/", "http://h:8x/", "http://[::1/", "http://a b/",
                               "http://user:pw@h/"}) {
    EXPECT_FALSE(ParseRequestUrl(bad)) << bad;
  }
}

}  // namespace
}  // namespace vb
