// Fetch against a scripted loopback server: what goes on the wire, what
// comes back in the out arguments, redirects, proxies, keep-alive, threads,
// and every failure ending quietly.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/web/loopback_server.h"
#include "web/http_client.h"

namespace vb {
namespace {

using test::HttpResponse;
using test::LoopbackServer;
using test::RecordedRequest;
using test::ScriptedResponse;

LoopbackServer::Handler Answer(int status, std::string body, std::string headerLines = {}) {
  // Captures by copy, because the server calls the handler long after the arguments of this call
  // are gone.
  return [=](const RecordedRequest&) { return ScriptedResponse{.raw = HttpResponse(status, body, headerLines)}; };
}

// Percent-decoding, to read back what a target carries.
std::string PercentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An escape needs two more characters: "%2C" becomes one byte, while a "%4" at the very end is
    // copied as it stands. A percent sign followed by something that is not hexadecimal makes
    // std::stoi throw.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

TEST(Fetch, AUrlAloneSendsAGetWithTheFiveDefaultHeaders) {
  // The length is given because the bytes hold zeros: 3 + 1 + 6 + 1 + 1 = 12. Built from the
  // literal alone, the string would stop after the third byte.
  const std::string body("\x1F\x8B\x08\0binary\0\xFF", 12);
  LoopbackServer server(Answer(200, body, "Content-Encoding: gzip\r\n"));
  const std::string url = server.Url("/page.html?x=1");

  EXPECT_EQ(Fetch({.url = url}), body);  // raw bytes: no decoding, no decompression

  const RecordedRequest r = server.LastRequest();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/page.html?x=1");
  EXPECT_EQ(r.Header("Accept"), "*/*");
  // With no Referer from the caller, the requested URL itself is sent as one.
  EXPECT_EQ(r.Header("Referer"), url);
  EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(r.HasHeader("Cookie")) << r.raw;
  // The body is handed over undecoded, so the request must not invite a compressed answer.
  EXPECT_FALSE(r.HasHeader("Accept-Encoding")) << r.raw;
  EXPECT_TRUE(r.body.empty());
}

TEST(Fetch, TheTargetGoesOutByteForByteWithOnlyNonAsciiEncoded) {
  LoopbackServer server(Answer(200, "ok"));
  const std::string query =
      "?type=CT&cmd=C._A&sty=FCOIATA&sortType=(Code)&sortRule=1&page=1&pageSize=1&&js=var%20FypozwIg={rank:[(x)]"
      "\uFF0Ctotal:(tot)}&token=abc&jsName=quote_123&_g=0.628606915911589&_=1517381191240";
  const std::string path = "//EM_Finance2014NumericApplication/JS.aspx";

  EXPECT_EQ(Fetch({.url = server.Url(path + query)}), "ok");

  const std::string target = server.LastRequest().target;
  // The full-width comma U+FF0C is EF BC 8C in UTF-8 and goes out as three escapes. The %20
  // already there is not escaped again to %2520, and the braces, brackets and doubled && stay as
  // written.
  EXPECT_EQ(target, path +
                        "?type=CT&cmd=C._A&sty=FCOIATA&sortType=(Code)&sortRule=1&page=1&pageSize=1&&js=var%20"
                        "FypozwIg={rank:[(x)]%EF%BC%8Ctotal:(tot)}&token=abc&jsName=quote_123&_g=0.628606915911589"
                        "&_=1517381191240");
  // Decoded the way the service reads it, the template holds the full-width comma.
  EXPECT_NE(PercentDecode(target).find("js=var FypozwIg={rank:[(x)]\uFF0Ctotal:(tot)}"), std::string::npos);

  // Nothing is normalised: dot segments, doubled slashes and escapes stay.
  Fetch({.url = server.Url("/a//b/../c/./d?x=%41&y=a+b")});
  EXPECT_EQ(server.LastRequest().target, "/a//b/../c/./d?x=%41&y=a+b");
}

TEST(Fetch, FillsEveryOutArgumentAndMergesTheCookies) {
  // The first cookie header is spelled in lower case on purpose: both must be recognised whatever
  // their case.
  LoopbackServer server(Answer(200, "page", "set-cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nX-Other: y\r\n"));
  std::string cookies = "a=0; z=9";
  std::string responseCookies = "old";
  std::string headers = "X-A: b:c\r\nno colon line\r\naccept: text/html";
  std::string responseHeaders;
  int status = -1;

  const std::string body = Fetch({.url = server.Url("/c"),
                                  .cookies = &cookies,
                                  .responseCookies = &responseCookies,
                                  .headers = &headers,
                                  .responseHeaders = &responseHeaders,
                                  .status = &status});

  EXPECT_EQ(body, "page");
  EXPECT_EQ(status, 200);
  // Only the name=value part of each cookie is reported; attributes such as path=/ are dropped.
  EXPECT_EQ(responseCookies, "a=1;b=2");
  // The merge works by name: a takes its new value in its old place, z is kept because the answer
  // does not mention it, and b is appended. A merged jar ends in a semicolon.
  EXPECT_EQ(cookies, "a=1;z=9;b=2;");
  // The argument is written back with the defaults filled in, the same result CompleteHeaders
  // gives for the caller's lines and this URL.
  EXPECT_EQ(headers, CompleteHeaders("X-A: b:c\r\nno colon line\r\naccept: text/html", server.Url("/c")));
  // The header is looked for as "Set-Cookie" although the server sent it in lower case: the name
  // comes back in its standard spelling, with the value and its attributes intact.
  EXPECT_NE(responseHeaders.find("Set-Cookie: a=1; path=/\r\n"), std::string::npos) << responseHeaders;
  EXPECT_NE(responseHeaders.find("X-Other: y\r\n"), std::string::npos);
  EXPECT_EQ(responseHeaders.find("HTTP/1.1"), std::string::npos);  // header lines only

  const RecordedRequest r = server.LastRequest();
  EXPECT_EQ(r.Header("Cookie"), "a=0; z=9");  // sent unchanged
  EXPECT_EQ(r.Header("X-A"), "b:c");
  EXPECT_EQ(r.Header("Accept"), "*/*");  // set after the caller's lower-case line, so it wins
  // A line without a colon is no header and is left out of the request, while its neighbours still
  // go out.
  EXPECT_EQ(r.head.find("no colon"), std::string::npos);
}

// The header lines go to WinHTTP together; each still replaces an earlier
// header of its name, and a line WinHTTP will not take costs no other.
TEST(Fetch, HeaderLinesReplaceInOrderAndABadOneSpoilsNoOther) {
  LoopbackServer server(Answer(200, "page"));
  std::string headers = "X-R: 1\r\nX-R: 2\r\nBad\x01Name: v\r\nX-B:  3 \r\nAccept: text/plain";
  EXPECT_EQ(Fetch({.url = server.Url("/h"), .cookies = nullptr, .headers = &headers}), "page");
  const RecordedRequest r = server.LastRequest();
  EXPECT_EQ(r.Header("X-R"), "2");
  EXPECT_EQ(r.head.find("X-R: 1"), std::string::npos) << r.head;
  // The spaces around the value are trimmed.
  EXPECT_EQ(r.Header("X-B"), "3");
  // Spelled exactly like the default's name, the caller's Accept takes the default's place. The
  // lower-case accept in the test above did not.
  EXPECT_EQ(r.Header("Accept"), "text/plain");
  EXPECT_EQ(r.Header("Accept-Language"), "zh-cn");
}

TEST(Fetch, AResponseWithoutCookiesOnlyTakesTheSpacesOutOfTheJar) {
  LoopbackServer server(Answer(200, "x"));
  std::string cookies = "a=1; b=2";
  std::string responseCookies = "stale";
  Fetch({.url = server.Url("/"), .cookies = &cookies, .responseCookies = &responseCookies});
  // Nothing was merged, so there is no closing semicolon, unlike the jar after an answer that sets
  // cookies.
  EXPECT_EQ(cookies, "a=1;b=2");
  // The out argument is cleared even when the answer brings no cookie, so a value from an earlier
  // call cannot be taken for a new one.
  EXPECT_EQ(responseCookies, "");
}

TEST(Fetch, MapsTheMethodAndSendsTextOrBytes) {
  // Echoes the method and the body, so each expectation below checks both as they arrived on the
  // wire.
  LoopbackServer server([](const RecordedRequest& r) {
    std::string raw = HttpResponse(200, r.method + ":" + r.body);
    if (r.method == "HEAD") raw.erase(raw.find("\r\n\r\n") + 4);  // the length of a GET, no body
    return ScriptedResponse{.raw = raw};
  });
  const std::string url = server.Url("/m");
  // Five bytes with a zero in the middle: a body handled as a C string would arrive as only "k=".
  const std::string bytes("k=\0\x01\xFF", 5);

  EXPECT_EQ(Fetch({.url = url, .method = kMethodPost, .postText = "a=1&b=2"}), "POST:a=1&b=2");
  EXPECT_EQ(server.LastRequest().Header("Content-Length"), "7");
  // When both are given, the bytes are sent and the text is ignored.
  EXPECT_EQ(Fetch({.url = url, .method = kMethodPost, .postText = "ignored", .postBytes = bytes}), "POST:" + bytes);
  // Numbers outside the known methods fall back to GET instead of failing.
  EXPECT_EQ(Fetch({.url = url, .method = 7}), "GET:");
  EXPECT_EQ(Fetch({.url = url, .method = -1}), "GET:");
  int status = 0;
  EXPECT_EQ(Fetch({.url = url, .method = kMethodHead, .status = &status}), "");
  EXPECT_EQ(server.LastRequest().method, "HEAD");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(Fetch({.url = url}), "GET:");  // the connection is still in step after HEAD
}

TEST(Fetch, AnHttpErrorStatusReturnsItsBodyAndStatus) {
  LoopbackServer server(Answer(500, "server error page"));
  int status = 0;
  // Starts as true, so the false expected below can only come from Fetch writing it.
  bool answered = true;
  EXPECT_EQ(Fetch({.url = server.Url("/boom"), .status = &status, .answered = &answered}), "server error page");
  EXPECT_EQ(status, 500);
  EXPECT_FALSE(answered);  // no usable answer all the same
}

TEST(Fetch, FollowsRedirectsUnlessTold) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.target == "/moved") return ScriptedResponse{.raw = HttpResponse(302, "", "Location: /final\r\n")};
    return ScriptedResponse{.raw = HttpResponse(200, "final")};
  });
  int status = 0;
  // The body and the status are those of the last answer in the chain; the 302 itself is not
  // reported.
  EXPECT_EQ(Fetch({.url = server.Url("/moved"), .status = &status}), "final");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(Fetch({.url = server.Url("/moved"), .status = &status, .noRedirect = true}), "");
  EXPECT_EQ(status, 302);
  // The last request seen is still /moved, so the Location was not followed behind the caller's
  // back.
  EXPECT_EQ(server.LastRequest().target, "/moved");
}

TEST(Fetch, LargeAndChunkedBodiesArriveWhole) {
  std::string big(10 * 1024 * 1024, '\0');
  // 251 is prime, so the values run through all 251 remainders before they repeat. That period
  // does not divide a power-of-two buffer size, so a block of such a size lost, doubled or swapped
  // shifts the pattern and breaks the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  LoopbackServer server([&](const RecordedRequest& r) {
    if (r.target == "/chunked") {
      // Each chunk is a hexadecimal length, the bytes and a line break: 5 for "hello", 7 for ",
      // world", and 0 to end the body. Joined, they make the 12 bytes expected below.
      return ScriptedResponse{.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                     "5\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n"};
    }
    return ScriptedResponse{.raw = HttpResponse(200, big)};
  });
  EXPECT_EQ(Fetch({.url = server.Url("/big")}), big);
  EXPECT_EQ(Fetch({.url = server.Url("/chunked")}), "hello, world");  // the framing is gone, the bytes stay
}

// Every way of getting no (complete) response gives the same quiet result.
struct FailureCase {
  const char* name;
  LoopbackServer::Handler handler;  // null: no server at that URL
  // A full URL when there is no handler, otherwise the path to ask the scripted server for.
  std::string target;
};

class FetchFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(FetchFailure, GivesAnEmptyBodyStatusZeroAndNoCookies) {
  const FailureCase& c = GetParam();
  // Declared outside the branch so that a server, once started, stays up until the expectations
  // are done.
  std::optional<LoopbackServer> server;
  std::string url = c.target;
  if (c.handler) {
    server.emplace(c.handler);
    url = server->Url(c.target);
  }
  // The spaces show that a failed exchange still tidies the jar to "a=1" but merges nothing into
  // it.
  std::string cookies = "a = 1";
  std::string responseCookies = "stale";
  std::string responseHeaders = "stale";
  int status = -1;
  const auto start = std::chrono::steady_clock::now();
  const std::string body = Fetch({.url = url,
                                  .cookies = &cookies,
                                  .responseCookies = &responseCookies,
                                  .responseHeaders = &responseHeaders,
                                  .status = &status,
                                  .timeout = 1});
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(body, "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(responseHeaders, "");
  EXPECT_EQ(responseCookies, "");
  EXPECT_EQ(cookies, "a=1");
  // Ten seconds is loose enough for a slow machine, yet well below the 30 seconds the trickled
  // cases would take if each arriving byte restarted the wait.
  EXPECT_LT(seconds, 10.0) << "the one-second time-out did not end the exchange";
}

// Breaks an answer off after `sent` bytes in one of two ways. With `reset` the whole answer is
// scripted and the connection is reset on the way; without it the text itself is cut and the
// connection closes normally. The 100000-byte body keeps 5000 well inside it. The Set-Cookie line
// has gone out by then, and the tests still expect no cookie from it.
ScriptedResponse CutBody(size_t sent, bool reset) {
  const std::string raw = HttpResponse(200, std::string(100000, 'x'), "Set-Cookie: s=1\r\n");
  return ScriptedResponse{.raw = raw.substr(0, reset ? raw.size() : sent),
                          .resetAfter = reset ? sent : std::string::npos,
                          .closeAfter = !reset};
}

int ClosedPort() {
  // A port that was just free: bind, read the number, close.
  LoopbackServer probe(Answer(200, ""));
  // The probe is destroyed on return, so nothing listens on the port any more and a connection to
  // it is refused.
  return probe.Port();
}

// A plain HTTP server that lives for the whole test program, for an https
// URL whose handshake cannot succeed.
int PlainServerPort() {
  // Static, so the port keeps listening after the return. A local server would be gone by the time
  // the test connects, and the case would test a refused connection instead of a failed handshake.
  static LoopbackServer server(Answer(200, "plain text, no TLS"));
  return server.Port();
}

// The last argument turns each case's name into part of its test name, so the names must be unique
// and hold only letters, digits or underscores. Cases without a handler carry a complete URL; the
// others carry a path.
INSTANTIATE_TEST_SUITE_P(
    AllFaults, FetchFailure,
    testing::Values(
        FailureCase{"MalformedUrl", nullptr, "not a url"},
        FailureCase{"UnsupportedScheme", nullptr, "ftp://127.0.0.1/x"},
        FailureCase{"UnknownHost", nullptr, "http://no-such-host.invalid/"},
        FailureCase{"RefusedConnection", nullptr, "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"},
        FailureCase{"TlsToAPlainServer", nullptr, "https://127.0.0.1:" + std::to_string(PlainServerPort()) + "/"},
        FailureCase{"NeverAnswers", [](const RecordedRequest&) { return ScriptedResponse{.neverAnswer = true}; },
                    "/silent"},
        FailureCase{"AnswersTooLate",
                    [](const RecordedRequest&) {
                      // Four seconds against the one-second time-out, so the answer is complete
                      // but comes too late to count.
                      return ScriptedResponse{.raw = HttpResponse(200, "late"), .delayMs = 4000};
                    },
                    "/slow"},
        FailureCase{"ResetInTheBody", [](const RecordedRequest&) { return CutBody(5000, true); }, "/reset"},
        FailureCase{"ClosedInTheBody", [](const RecordedRequest&) { return CutBody(5000, false); }, "/short"},
        FailureCase{"ResetInTheHeaders", [](const RecordedRequest&) { return CutBody(20, true); }, "/headers"},
        FailureCase{"RedirectLoop",
                    [](const RecordedRequest&) {
                      // The target redirects to itself, so the exchange ends only when the client
                      // gives up following.
                      return ScriptedResponse{.raw = HttpResponse(302, "", "Location: /again\r\n")};
                    },
                    "/again"},
        FailureCase{"NotHttp",
                    [](const RecordedRequest&) {
                      return ScriptedResponse{.raw = "garbage\r\n\r\n", .closeAfter = true};
                    },
                    "/garbage"},
        // Each byte would restart a per-read wait: 30 s of headers, 30 s of body.
        FailureCase{"TrickledHeaders",
                    [](const RecordedRequest&) {
                      return ScriptedResponse{.raw = HttpResponse(200, "late", "X-Pad: " + std::string(300, 'p') + "\r\n"),
                                              .pieceBytes = 1,
                                              .pieceMs = 100};
                    },
                    "/trickled-headers"},
        FailureCase{"TrickledBody",
                    [](const RecordedRequest&) {
                      // 3000 bytes at 10 every 100 ms make 30 seconds, or 100 bytes a second,
                      // which must fail. ASlowButMovingBodyIsNotCutOff moves about 8 KB a second
                      // and must pass; the two tests hold the limit between them.
                      return ScriptedResponse{
                          .raw = HttpResponse(200, std::string(3000, 'b')), .pieceBytes = 10, .pieceMs = 100};
                    },
                    "/trickled-body"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(Fetch, ASlowButMovingBodyIsNotCutOff) {
  // 8 KB a second against a one-second time-out: it takes two time-outs.
  std::string body(16 * 1024, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  LoopbackServer server([&](const RecordedRequest&) {
    // 2048 bytes every 250 ms: the 16 KB body needs at least eight pieces, so about two seconds in
    // all.
    return ScriptedResponse{.raw = HttpResponse(200, body), .pieceBytes = 2048, .pieceMs = 250};
  });
  int status = 0;
  bool answered = false;
  const auto start = std::chrono::steady_clock::now();
  const std::string got = Fetch({.url = server.Url("/slow"), .status = &status, .timeout = 1, .answered = &answered});
  EXPECT_EQ(got.size(), body.size());
  // Compared as a bool so that a mismatch does not print two 16 KB strings; the size check above
  // already tells a cut body from a wrong one.
  EXPECT_TRUE(got == body);
  // Makes sure the exchange really outlasted the one-second time-out. If the server sent faster,
  // the test would pass without proving anything.
  EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.5);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(answered);
}

// Whatever went wrong with one exchange, the next request gets its own
// answer on a fresh connection, and keep-alive resumes after it: on the
// shared client and on a request object of its own. The broken request
// asks for a page's end ("</html>"), so a body broken off is no answer.
TEST(Fetch, AfterABrokenExchangeTheNextRequestGoesOutOnAFreshConnection) {
  const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const struct {
    const char* name;
    // The two malformed chunk cases size their first piece to end right after the bad "zz" line.
    // In the first that is the head plus 4 bytes; in the second the head plus 14: 3 for "5" and
    // its line break, 7 for "hello" and its own, 4 for "zz" and its own. The rest follows 100 ms
    // later, when the client may already have given up on the connection.
    ScriptedResponse broken;
    int status;  // what Fetch reports for the broken exchange; -1: not checked
  } cases[] = {
      {"server error", {.raw = HttpResponse(500, "error page</html>")}, 500},
      {"not found", {.raw = HttpResponse(404, "no such page</html>")}, 404},
      {"unasked encoding", {.raw = HttpResponse(200, "\x1F\x8B\x08", "Content-Encoding: gzip\r\n")}, 200},
      {"empty body", {.raw = HttpResponse(200, "")}, 200},
      {"status line, then closed", {.raw = "HTTP/1.1 200 OK\r\n", .closeAfter = true}, -1},
      {"reset in the body", CutBody(5000, true), 0},
      {"no answer in time", {.raw = HttpResponse(200, "late</html>"), .delayMs = 2500}, 0},
      // The rest of the body comes after the malformed chunk size.
      {"malformed first chunk size",
       {.raw = chunkedHead + "zz\r\nhello\r\n0\r\n\r\n", .pieceBytes = chunkedHead.size() + 4, .pieceMs = 100},
       -1},
      // WinHTTP under Wine reads the first chunk as the whole body and keeps
      // the connection with the rest to come: a page without its end.
      {"malformed later chunk size",
       {.raw = chunkedHead + "5\r\nhello\r\nzz\r\nworld</html>\r\n0\r\n\r\n",
        .pieceBytes = chunkedHead.size() + 14,
        .pieceMs = 100},
       200},
  };
  // Each case runs on the shared client and again on a request object of its own, since both keep
  // connections that a broken exchange can spoil.
  for (bool own : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (own ? ", own request object" : ", shared client"));
      LoopbackServer server([&](const RecordedRequest& r) {
        if (r.target == "/broken") return c.broken;
        return ScriptedResponse{.raw = HttpResponse(200, "answer to " + r.target)};
      });
      WebRequest request;
      // A null pointer makes Fetch use the shared client.
      WebRequest* const reused = own ? &request : nullptr;
      bool answered = false;
      // Sets up a kept connection for the broken exchange to spoil. It also leaves `answered`
      // true, so the false expected after /broken must have been written by that call.
      ASSERT_EQ(Fetch({.url = server.Url("/first"), .reusedRequest = reused, .answered = &answered}),
                "answer to /first");
      EXPECT_TRUE(answered);
      int status = -1;
      std::string failure;
      Fetch({.url = server.Url("/broken"),
             .status = &status,
             .timeout = 1,
             .reusedRequest = reused,
             .answered = &answered,
             .bodyEnd = "</html>",
             .failure = &failure});
      EXPECT_FALSE(answered);
      // A reason is given for each broken case, including those with a proper status such as 404
      // or 500.
      EXPECT_FALSE(failure.empty());
      if (c.status >= 0) {
        EXPECT_EQ(status, c.status);
      }
      const int brokenConnection = server.LastRequest().connection;

      EXPECT_EQ(Fetch({.url = server.Url("/next"), .status = &status, .reusedRequest = reused, .answered = &answered}),
                "answer to /next");
      EXPECT_EQ(status, 200);
      EXPECT_TRUE(answered);
      const int nextConnection = server.LastRequest().connection;
      // On the old connection, bytes still on their way, such as the late answer or the rest of a
      // chunked body, could be read as the answer to /next.
      EXPECT_NE(nextConnection, brokenConnection);
      EXPECT_EQ(Fetch({.url = server.Url("/after"), .reusedRequest = reused}), "answer to /after");
      // Shows that the client did not simply stop keeping connections: the fresh one is used
      // again.
      EXPECT_EQ(server.LastRequest().connection, nextConnection);
    }
  }
}

// Bytes after an answer's announced end spoil its connection: the answer
// is still good (unless it lacks its end), the connection is closed, and
// the next request reads its own answer on a new one.
TEST(Fetch, BytesAfterAnAnswersEndCloseItsConnection) {
  // 6 + 40000 + 7 = 40013 bytes. Announced as 30000, the page leaves 10013 bytes over, and the
  // part that counts lacks its "</html>". That is why the second case returns a body and still
  // reports no answer.
  std::string page = "<html>" + std::string(40000, 'p') + "</html>";
  const struct {
    const char* name;
    std::string raw;  // the answer to /page and what follows it at once
    std::string body;
    bool answered;
  } cases[] = {
      {"a second answer right behind a small one", HttpResponse(200, "<html>x</html>") + HttpResponse(200, "SMUGGLED"),
       "<html>x</html>", true},
      {"a length shorter than the page", "HTTP/1.1 200 OK\r\nContent-Length: 30000\r\n\r\n" + page,
       page.substr(0, 30000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const RecordedRequest& r) {
      if (r.target == "/page") return ScriptedResponse{.raw = c.raw};
      return ScriptedResponse{.raw = HttpResponse(200, "answer to " + r.target)};
    });
    ASSERT_EQ(Fetch({.url = server.Url("/first")}), "answer to /first");
    // Starts as the opposite of what is expected, so a value Fetch does not write fails the check.
    bool answered = !c.answered;
    EXPECT_EQ(Fetch({.url = server.Url("/page"), .timeout = 2, .answered = &answered, .bodyEnd = "</html>"}), c.body);
    EXPECT_EQ(answered, c.answered);
    // Connections are numbered from 1: /page came in on the one /first had opened, so there was a
    // kept connection to spoil.
    EXPECT_EQ(server.LastRequest().connection, 1);
    EXPECT_EQ(Fetch({.url = server.Url("/next"), .timeout = 2, .answered = &answered}), "answer to /next");
    EXPECT_TRUE(answered);
    EXPECT_EQ(server.LastRequest().connection, 2);
    // Exactly three: the surplus bytes did not make the client ask for /page a second time.
    EXPECT_EQ(server.Requests().size(), 3u);
  }
}

// An answer may bring at most its bound: one that announces more, or
// brings more without announcing, fails as "answer too large" (empty body,
// status 0) as soon as it is known, and the next request is unharmed.
TEST(Fetch, EachAnswerIsBounded) {
  constexpr size_t kBound = 1024 * 1024;
  const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  auto chunked = [&](size_t bytes) {
    std::string raw = chunkedHead;
    // "10000" is hexadecimal for 65536, the size of each chunk, so a body is a whole number of
    // chunks. The bound is exactly 16 of them and the oversized case is 48.
    for (size_t sent = 0; sent < bytes; sent += 65536) raw += "10000\r\n" + std::string(65536, 'c') + "\r\n";
    return raw + "0\r\n\r\n";
  };
  const struct {
    const char* name;
    // The case that announces 4000000000 bytes sends only three. It must fail as too large and not
    // as timed out, so the announced length has to be judged before the body is waited for. The
    // number also does not fit a signed 32-bit integer.
    std::string raw;
    bool whole;  // within the bound
  } cases[] = {
      {"announced, at the bound", HttpResponse(200, std::string(kBound, 'a')), true},
      {"announced, one byte more", HttpResponse(200, std::string(kBound + 1, 'a')), false},
      {"announced as more than is sent", "HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\n\r\nabc", false},
      {"chunked, at the bound", chunked(kBound), true},
      {"chunked, past the bound", chunked(3 * kBound), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const RecordedRequest& r) {
      if (r.target == "/big") return ScriptedResponse{.raw = c.raw};
      return ScriptedResponse{.raw = HttpResponse(200, "answer to " + r.target)};
    });
    int status = -1;
    bool answered = !c.whole;
    // Must be overwritten in both outcomes: emptied by a good answer, replaced by the reason on a
    // failure.
    std::string failure = "stale";
    const std::string body = Fetch({.url = server.Url("/big"),
                                    .status = &status,
                                    .timeout = 2,
                                    .answered = &answered,
                                    .maxBodyBytes = kBound,
                                    .failure = &failure});
    EXPECT_EQ(answered, c.whole);
    if (c.whole) {
      EXPECT_EQ(body.size(), kBound);
      EXPECT_EQ(status, 200);
      EXPECT_EQ(failure, "");
    } else {
      EXPECT_EQ(body, "");
      // The server did send a 200, but an answer over the bound reports no status, like an
      // exchange that never completed.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(failure, "answer too large");
    }
    EXPECT_EQ(Fetch({.url = server.Url("/next"), .timeout = 2}), "answer to /next");
  }
}

// A request goes out a second time only when the kept connection it took
// broke before any answer came: never after a time-out, never a POST,
// never on a connection opened for it.
TEST(Fetch, OnlyAKeptConnectionBrokenBeforeAnyAnswerIsTriedAgain) {
  const struct {
    const char* name;
    ScriptedResponse first;  // what the second request on the first connection gets
    // Empty means no method is passed, which sends a GET.
    std::optional<int> method;
    bool newConnection;       // the request goes out on a connection of its own
    size_t requests;          // of /second
    std::string body;         // of /second
  } cases[] = {
      {"kept connection closed as the request comes", {.raw = "", .closeAfter = true}, {}, false, 2,
       "answer to /second"},
      {"kept connection reset as the request comes", {.raw = "", .resetAfter = 0}, {}, false, 2, "answer to /second"},
      {"kept connection silent", {.neverAnswer = true}, {}, false, 1, ""},
      {"kept connection answers too late", {.raw = HttpResponse(200, "late"), .delayMs = 2500}, {}, false, 1, ""},
      {"a POST on a dropped kept connection", {.raw = "", .closeAfter = true}, kMethodPost, false, 1, ""},
      {"a connection of its own reset", {.raw = "", .resetAfter = 0}, {}, true, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Guards `seconds`, which the server's handler changes while this thread is inside Fetch. Both
    // are declared before the server, so they outlive it.
    SlimLock mutex;
    int seconds = 0;  // requests for /second so far
    LoopbackServer server([&](const RecordedRequest& r) {
      if (r.target != "/second") return ScriptedResponse{.raw = HttpResponse(200, "answer to " + r.target)};
      std::lock_guard lock(mutex);
      // Only the first /second gets the scripted fault. A repeat gets a good answer, so a retry
      // shows twice: in the count and in the body.
      if (++seconds == 1) return c.first;
      return ScriptedResponse{.raw = HttpResponse(200, "answer to /second")};
    });
    WebRequest request;
    // Without /first the request object has no connection yet, so /second opens one for itself and
    // its failure must not be retried.
    if (!c.newConnection) {
      ASSERT_EQ(Fetch({.url = server.Url("/first"), .timeout = 1, .reusedRequest = &request}), "answer to /first");
    }
    // The one-second time-out ends the silent and the late case. Both leave the count at 1, since
    // the server may already have acted on the request.
    EXPECT_EQ(Fetch({.url = server.Url("/second"), .method = c.method, .timeout = 1, .reusedRequest = &request}),
              c.body);
    std::lock_guard lock(mutex);
    EXPECT_EQ(static_cast<size_t>(seconds), c.requests);
  }
}

TEST(Fetch, ConsecutiveRequestsToOneHostShareOneConnection) {
  LoopbackServer server(Answer(200, "same"));
  // The query differs each time, so the connection is kept for the host and not for one URL.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(Fetch({.url = server.Url("/k?i=" + std::to_string(i))}), "same");
  EXPECT_EQ(server.ConnectionCount(), 1);
  EXPECT_EQ(server.Requests().size(), 50u);
}

TEST(Fetch, AServerThatClosesGetsANewConnectionPerRequest) {
  LoopbackServer server([](const RecordedRequest&) {
    return ScriptedResponse{.raw = HttpResponse(200, "once", "Connection: close\r\n"), .closeAfter = true};
  });
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Fetch({.url = server.Url("/c")}), "once");
  // The answers announce the close, so the client opens a new connection each time instead of
  // trying the finished one.
  EXPECT_EQ(server.ConnectionCount(), 5);
}

TEST(Fetch, IsSafeFromManyThreadsAtOnce) {
  // The body repeats the target, so an answer handed to the wrong thread is noticed.
  LoopbackServer server([](const RecordedRequest& r) { return ScriptedResponse{.raw = HttpResponse(200, r.target)}; });
  std::atomic<int> wrong{0};
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value: the loop variable changes and then ends while the
    // threads still run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        const std::string target = "/t" + std::to_string(t) + "/" + std::to_string(i);
        if (Fetch({.url = server.Url(target)}) != target) ++wrong;
      }
    });
  }
  // Joined here because the jthread destructors would wait only at the end of the test, after the
  // counts had been read.
  for (std::jthread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // 4 threads with 25 requests each; a higher count would mean that something was sent twice.
  EXPECT_EQ(server.Requests().size(), 100u);
}

TEST(Fetch, SendsThroughANamedProxy) {
  LoopbackServer proxy(Answer(200, "via proxy"));
  // Names under .invalid do not resolve, so the answer can only come if the client leaves the host
  // name to the proxy.
  EXPECT_EQ(Fetch({.url = "http://upstream.invalid/x?y=1", .proxy = "127.0.0.1:" + std::to_string(proxy.Port())}),
            "via proxy");
  const RecordedRequest r = proxy.LastRequest();
  // The absolute form; some stacks spell out the default port.
  EXPECT_TRUE(r.target == "http://upstream.invalid/x?y=1" || r.target == "http://upstream.invalid:80/x?y=1")
      << r.target;
  // The Host header names the site asked for, not the proxy's address.
  EXPECT_EQ(r.Header("Host"), "upstream.invalid");
  EXPECT_FALSE(r.HasHeader("Proxy-Authorization"));
}

TEST(Fetch, AnswersAProxyChallengeWithTheProxyCredentials) {
  // "user:secret" in Base64.
  LoopbackServer proxy([](const RecordedRequest& r) {
    // The first request carries no credentials and gets the 407 below. The client then repeats it
    // with them, and the caller sees only the final 200.
    if (r.Header("Proxy-Authorization") == "Basic dXNlcjpzZWNyZXQ=") {
      return ScriptedResponse{.raw = HttpResponse(200, "authorised")};
    }
    return ScriptedResponse{.raw = HttpResponse(407, "who?", "Proxy-Authenticate: Basic realm=\"p\"\r\n")};
  });
  const std::string proxyName = "127.0.0.1:" + std::to_string(proxy.Port());
  int status = 0;
  EXPECT_EQ(Fetch({.url = "http://upstream.invalid/",
                   .status = &status,
                   .proxy = proxyName,
                   .proxyUser = "user",
                   .proxyPassword = "secret"}),
            "authorised");
  EXPECT_EQ(status, 200);

  // Without a user no credentials are set, so the challenge stands.
  EXPECT_EQ(Fetch({.url = "http://upstream.invalid/", .status = &status, .proxy = proxyName,
                   .proxyPassword = "secret"}),
            "who?");
  EXPECT_EQ(status, 407);
}

TEST(Fetch, ServerCredentialsWhenTheFlagsSayZero) {
  // One scripted server plays both the proxy and the site behind it; the 401 is the site's
  // challenge.
  LoopbackServer proxy([](const RecordedRequest& r) {
    if (r.Header("Authorization") == "Basic dXNlcjpzZWNyZXQ=") {
      return ScriptedResponse{.raw = HttpResponse(200, "server ok")};
    }
    return ScriptedResponse{.raw = HttpResponse(401, "login", "WWW-Authenticate: Basic realm=\"s\"\r\n")};
  });
  // The same user and password as in the proxy test, but with the flags at 0 they answer the
  // site's 401 in Authorization and not a proxy's 407 in Proxy-Authorization.
  EXPECT_EQ(Fetch({.url = "http://upstream.invalid/",
                   .proxy = "127.0.0.1:" + std::to_string(proxy.Port()),
                   .proxyUser = "user",
                   .proxyPassword = "secret",
                   .proxyCredentialFlags = 0}),
            "server ok");
}

TEST(WebRequest, KeepsItsConnectionAndItsTimeOutAcrossCalls) {
  LoopbackServer server([](const RecordedRequest& r) {
    if (r.target == "/silent") return ScriptedResponse{.neverAnswer = true};
    return ScriptedResponse{.raw = HttpResponse(200, "kept")};
  });
  WebRequest request;
  ASSERT_TRUE(request.IsOpen());
  // The time-out given here stays set on the request object, which the silent call below depends
  // on.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Fetch({.url = server.Url("/a"), .timeout = 1, .reusedRequest = &request}), "kept");
  EXPECT_EQ(server.ConnectionCount(), 1);

  // -1 leaves the request's own time-outs: the one second set above.
  int status = -1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Fetch({.url = server.Url("/silent"), .status = &status, .timeout = -1, .reusedRequest = &request}), "");
  // WinHTTP's own receive time-out is 30 seconds by default, so ending within ten shows that the
  // one-second setting survived.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vb
