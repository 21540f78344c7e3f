/*
 * Drives the local HTTP server over real sockets and checks what comes back: status line, header
 * fields, body, and whether the connection stays open. Requests are mostly written as raw text, so
 * malformed heads and several requests in one piece can be sent exactly as intended. The base
 * fixture finds the server's port and builds the matching Host value, which the requests need in
 * order to get past the server's checks. Timeouts run on a manual clock that the tests advance,
 * while waits for the server itself poll in real time. A derived fixture covers pages kept in
 * memory, and the last tests repeat the main behaviour with curl.
 */
#include "Kestrum/qmxServer/qmxHTTPConnection.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHTTPData.h"
#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxHTTPPageCache.h"
#include "Kestrum/qmxServer/qmxHTTPReply.h"
#include "Kestrum/qmxServer/qmxHTTPServer.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "platform/core/Clock.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "tests/support/LocalHttpClient.h"
#include "tests/support/LocalServerEnvironment.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WebSiteFiles.h"
#include "tests/support/WireGlobals.h"

namespace {

using testsupport::LocalHttpClient;

// A cached web file's ETag, as the file reply writes it.
std::string eTagOfFile(const std::string& path) {
  // The tag comes from the modification time with its fraction: 1700000000 s and 500000000 ns give
  // 1700000000.5. A double of that size has steps of about 0.24 microseconds, so the 304 tests
  // match only if the server converts the time the same way. A file that cannot be examined gives
  // an empty tag.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return qmxHTTPReply::eTagOf(
      platform::Date{static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9});
}

// The local server of session 2 on a free port. The routing answers web files with the
// 404 page here: no trading server address is configured, so none can be fetched.
class qmxHTTPConnectionTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a server that
  // is not listening. The port is known only once the server runs, and host_ has to be built from
  // it.
  void SetUp() override {
    server_ = qmxlocalHTTPServer::getShareInstance(2);
    ASSERT_TRUE(server_->isRunning());
    port_ = server_->port();
    host_ = "127.0.0.1:" + std::to_string(port_);
  }
  void TearDown() override {
    // Pages' saves (map values, local values) stay in the shared store, not with the server.
    qmxHTTPData::freeShareInstance();
    // The skin type is a global that outlives the fixture, and the conditional-request test sets
    // it to 2; without the reset later tests would look for skin files in another folder.
    g_nSkinType = 0;
  }

  // Each extra field must bring its own "\r\n", because only the blank line that ends the head is
  // added here. "X: 1\r\n" gives a complete head; without its line end the head would stay open
  // and the server would wait for more.
  std::string get(std::string_view target, std::string_view extraFields = "") const {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: " + host_ + "\r\n" + std::string(extraFields) + "\r\n";
  }
  std::string url(std::string_view target) const { return "http://" + host_ + std::string(target); }

  // The page cookie, as a correctly signed page load hands it out.
  std::string pageCookie() {
    // Goes through the same steps as a browser: store a page, request it under its signed address,
    // and take the cookie from the reply. The matching If-None-Match lets the server answer 304,
    // so no body has to be read. Without a reply the result is empty, which callers check before
    // relying on it.
    const std::string stored = testsupport::writeWebSiteFile("web/index.htm.d", "page1234");
    LocalHttpClient client(port_);
    const std::string signedTarget = qmxRequestSigner::signLocalUrl("/web/index.htm");
    client.send(get(signedTarget, "If-None-Match: " + eTagOfFile(stored) + "\r\n"));
    auto reply = client.readReply();
    if (!reply) return {};
    const std::string setCookie = reply->field("Set-Cookie");
    // Keeps just the name and value, which is what a Cookie field sends back: "A=1; Path=/"
    // becomes "A=1". Without a semicolon, find returns npos and the whole text is kept.
    return setCookie.substr(0, setCookie.find(';'));
  }

  testsupport::TempAppBundle app_;
  testsupport::WireGlobals wire_;
  testsupport::ManualClock clock_;
  // Takes app_ by reference, so app_ must be declared before it. Members are destroyed in reverse
  // order, so server_ lets go of its reference before this environment, the clock and the bundle
  // are torn down.
  testsupport::LocalServerEnvironment servers_{app_};
  std::shared_ptr<qmxlocalHTTPServer> server_;
  uint16_t port_ = 0;
  std::string host_;
};

// Sends every malformed or forbidden request over one connection, each followed by an ordinary
// one. The ordinary reply proves that the server consumed exactly the refused request: if the two
// body bytes of the PUT were left unread, the next request line would begin with "abGET".
TEST_F(qmxHTTPConnectionTest, RefusedRequestsAreAnsweredAndTheNextRequestIsRead) {
  struct Case {
    const char* why;
    std::string request;
    std::string statusLine;
  };
  const std::string host = "Host: " + host_ + "\r\n";
  // Cases that are not about the Host field carry a correct one, so the refusal comes from the
  // fault named. The expected status lines say HTTP/1.0 even for HTTP/1.1 requests; only the
  // HTTP/2.0 request gets its own version echoed.
  const Case kCases[] = {
      {"HTTP/2.0", "GET / HTTP/2.0\r\n" + host + "\r\n", "HTTP/2.0 505 HTTP Version Not Supported"},
      {"version the parser refuses", "GET / HTTP/12\r\n" + host + "\r\n", "HTTP/1.0 505 HTTP Version Not Supported"},
      {"no method", " / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.0 400 Bad Request"},
      {"other method", "PUT /a.htm HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\nab",
       "HTTP/1.0 405 Method Not Allowed"},
      {"methods are case-sensitive", "get /a.htm HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.0 405 Method Not Allowed"},
      {"path that does not decode", "GET /%ZZ.htm HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.0 400 Bad Request"},
      {"path that leaves the root", "GET /web/../../etc/passwd HTTP/1.1\r\n" + host + "\r\n",
       "HTTP/1.0 400 Bad Request"},
      {"escaped way out", "GET /web/%2e%2e/%2E%2E/x HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.0 400 Bad Request"},
      {"absolute target naming another server", "GET http://evil.example/a.htm HTTP/1.1\r\n" + host + "\r\n",
       "HTTP/1.0 403 Forbidden"},
      {"absolute target without a path", "GET http://" + host_ + "?a=1 HTTP/1.1\r\n" + host + "\r\n",
       "HTTP/1.0 400 Bad Request"},
      {"two Host fields", "GET /a.htm HTTP/1.1\r\n" + host + host + "\r\n", "HTTP/1.0 400 Bad Request"},
      {"two Origin fields",
       "GET /reqreadmap HTTP/1.1\r\n" + host + "Origin: http://" + host_ + "\r\nOrigin: http://evil.example\r\n\r\n",
       "HTTP/1.0 400 Bad Request"},
      {"two Sec-Fetch-Site fields",
       "GET /a.htm HTTP/1.1\r\n" + host + "Sec-Fetch-Site: same-origin\r\nsec-fetch-site: cross-site\r\n\r\n",
       "HTTP/1.0 400 Bad Request"},
      {"foreign Host", "GET /a.htm HTTP/1.1\r\nHost: evil.example:" + std::to_string(port_) + "\r\n\r\n",
       "HTTP/1.0 403 Forbidden"},
      {"Host with another port", "GET /a.htm HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", "HTTP/1.0 403 Forbidden"},
      {"no Host", "GET /a.htm HTTP/1.0\r\n\r\n", "HTTP/1.0 403 Forbidden"},
  };
  LocalHttpClient client(port_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(client.send(c.request));
    auto refused = client.readReply();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->statusLine, c.statusLine);
    // An explicit zero length is what lets the client find the end of the refusal on a connection
    // that stays open.
    EXPECT_EQ(refused->field("Content-Length"), "0");
    EXPECT_EQ(refused->body, "");
    ASSERT_TRUE(client.send(get("/next.htm")));
    auto next = client.readReply();
    ASSERT_TRUE(next);
    // 404 means that the request passed the checks and reached the routing; a leftover of the
    // refused request would show up as 400, 403 or 405 instead.
    EXPECT_EQ(next->status(), 404);
  }
}

TEST_F(qmxHTTPConnectionTest, AbsoluteTargetNamingThisServerIsServedByItsPath) {
  LocalHttpClient client(port_);
  // The upper-case spelling checks that the scheme is compared without regard to case. The https
  // form is accepted as well, although the connection itself is plain HTTP.
  for (const std::string scheme : {"http://", "HTTPS://"}) {
    SCOPED_TRACE(scheme);
    ASSERT_TRUE(client.send("GET " + scheme + host_ + "/Missing.htm HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n"));
    auto reply = client.readReply();
    ASSERT_TRUE(reply);
    // Routed as "/missing.htm": a web file nobody has, so the not-found page.
    EXPECT_EQ(reply->status(), 404);
    // The body tells the two kinds of answer apart: the not-found page has text, whereas the
    // refusals of malformed requests come with an empty body.
    EXPECT_NE(reply->body, "");
  }
}

TEST_F(qmxHTTPConnectionTest, LocalhostIsOurNameToo) {
  LocalHttpClient client(port_);
  // Host names do not depend on case, so the mixed spelling must match too. The port still has to
  // be the server's own. A name that is not accepted would give 403 here, not 404.
  client.send("GET /a.htm HTTP/1.1\r\nHost: LocalHost:" + std::to_string(port_) + "\r\n\r\n");
  auto reply = client.readReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status(), 404);
}

TEST_F(qmxHTTPConnectionTest, PipelinedRequestsAreServedInOrder) {
  LocalHttpClient client(port_);
  // Four requests go out in a single send, so the server has to split them itself. The POST's
  // three body bytes stand directly before the next GET and must be skipped exactly.
  client.send("POST /one.htm HTTP/1.1\r\nHost: " + host_ + "\r\nContent-Length: 3\r\n\r\nabc" + get("/two.htm") +
              "HEAD /three.htm HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n" + get("/four.htm"));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // A HEAD reply states the length of a body that it does not send. The client must be told so,
    // or it would take the start of the fourth reply for the body of the third.
    auto reply = client.readReply(/*headOnly=*/i == 2);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->statusLine, "HTTP/1.0 404 Not Found");
    EXPECT_NE(reply->field("Content-Length"), "0");
    EXPECT_EQ(reply->field("Connection"), "Keep-Alive");
    if (i != 2) {
      EXPECT_EQ(reply->body.size(), std::stoul(reply->field("Content-Length")));
    }
  }
  EXPECT_FALSE(client.closedByPeer(std::chrono::milliseconds(100))) << "and nothing more was written";
}

TEST_F(qmxHTTPConnectionTest, ConditionalRequestOfACachedFileGets304) {
  const std::string stored = testsupport::writeWebSiteFile("web/page.htm.d", "page1234");
  // With skin type 2 the address "/skin/a.css" is looked up in the folder "skin02", which is why
  // the next file is stored there.
  g_nSkinType = 2;
  const std::string skinStored = testsupport::writeWebSiteFile("skin02/a.css.d", "css01234");
  const std::string tag = eTagOfFile(stored);
  struct Case {
    const char* why;
    std::string target;
    std::string ifNoneMatch;
    int status;
  };
  // The tag is accepted bare, in quotes and with the weak prefix. Putting "1" in front gives a tag
  // that cannot match, so the full page comes back with 200. The same tag on a page that is not
  // stored gives 404, since a tag counts only for the file requested.
  const Case kCases[] = {
      {"as written", "/web/page.htm", tag, 304},
      {"quoted", "/web/page.htm", "\"" + tag + "\"", 304},
      {"weak", "/web/page.htm", "W/\"" + tag + "\"", 304},
      {"path in other case, stored lower-cased", "/Web/PAGE.htm", tag, 304},
      {"skin file of the current skin", "/skin/a.css", eTagOfFile(skinStored), 304},
      // Served from the cache although no server address is known.
      {"changed file", "/web/page.htm", "1" + tag, 200},
      {"another file", "/web/other.htm", tag, 404},
  };
  LocalHttpClient client(port_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    client.send(get(c.target, "If-None-Match: " + c.ifNoneMatch + "\r\n"));
    auto reply = client.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status(), c.status);
    if (c.status == 304) {
      // Compares the complete field list, so a 304 that gained any further field would fail here.
      // The outer parentheses keep the commas inside the braces from being read as separate macro
      // arguments.
      EXPECT_EQ(reply->fields, (decltype(reply->fields){{"Content-Length", "0"}, {"Connection", "Keep-Alive"}}));
    }
  }
}

TEST_F(qmxHTTPConnectionTest, ASignedPageLoadSetsThePageCookie) {
  const std::string stored = testsupport::writeWebSiteFile("web/index.htm.d", "page1234");
  const std::string ifNoneMatch = "If-None-Match: " + eTagOfFile(stored) + "\r\n";
  LocalHttpClient client(port_);

  // The cookie is tied to the signature, not to the page: the unsigned request is served normally
  // with 304 but gets no cookie.
  client.send(get("/web/index.htm", ifNoneMatch));
  auto plain = client.readReply();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status(), 304);
  EXPECT_EQ(plain->field("Set-Cookie"), "") << "unsigned";

  // Takes a valid signature for index.htm and changes the path it belongs to. The signature no
  // longer fits the address, so the cookie must be withheld. The status is left unchecked, since
  // no page is stored under the new name.
  client.send(get(platform::replaceAll(qmxRequestSigner::signLocalUrl("/web/index.htm"), "index", "other"), ifNoneMatch));
  auto tampered = client.readReply();
  ASSERT_TRUE(tampered);
  EXPECT_EQ(tampered->field("Set-Cookie"), "");

  client.send(get(qmxRequestSigner::signLocalUrl("/web/index.htm"), ifNoneMatch));
  auto signedLoad = client.readReply();
  ASSERT_TRUE(signedLoad);
  EXPECT_EQ(signedLoad->status(), 304);
  EXPECT_EQ(signedLoad->field("Set-Cookie"), qmxRequestSigner::setCookieValue());

  // Goes over the same connection as the signed load, which shows that the connection does not
  // remember the signature for later requests.
  client.send(get("/web/index.htm", ifNoneMatch));
  auto after = client.readReply();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->field("Set-Cookie"), "") << "only the signed request's reply carries it";
}

TEST_F(qmxHTTPConnectionTest, CommandsNeedThePageCookieAndOurOwnOrigin) {
  const std::string cookie = "Cookie: " + pageCookie() + "\r\n";
  // pageCookie returns an empty text on failure, which would leave just this bare field. Stopping
  // here keeps the allowed cases from failing for a reason that has nothing to do with origins.
  ASSERT_NE(cookie, "Cookie: \r\n");
  const std::string own = "http://" + host_;
  struct Case {
    const char* why;
    std::string fields;
    bool allowed;
  };
  const Case kCases[] = {
      {"no cookie", "", false},
      {"another cookie", "Cookie: QMXPAGETOKEN=0000\r\n", false},
      {"cookie", cookie, true},
      {"cookie, own origin, same-origin fetch", cookie + "Origin: " + own + "\r\nSec-Fetch-Site: same-origin\r\n",
       true},
      {"cookie, typed in", cookie + "Sec-Fetch-Site: none\r\n", true},
      {"cookie, origin by the other name", cookie + "Origin: http://localhost:" + std::to_string(port_) + "\r\n",
       true},
      {"foreign origin", cookie + "Origin: http://evil.example\r\n", false},
      {"opaque origin", cookie + "Origin: null\r\n", false},
      {"own origin over https", cookie + "Origin: https://" + host_ + "\r\n", false},
      {"cross-site fetch", cookie + "Sec-Fetch-Site: cross-site\r\n", false},
      {"same-site fetch from another port", cookie + "Sec-Fetch-Site: same-site\r\n", false},
  };
  LocalHttpClient client(port_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    client.send(get("/reqreadmap", c.fields));
    auto reply = client.readReply();
    ASSERT_TRUE(reply);
    if (c.allowed) {
      // Checks only that the command was let through; what the command itself answers is the
      // subject of other tests.
      EXPECT_NE(reply->status(), 403);
    } else {
      EXPECT_EQ(reply->statusLine, "HTTP/1.0 403 Forbidden");
      // Only a page of this server that lacks its cookie learns why; the text names the
      // signature key, never a signature or the cookie.
      const bool ownPage = !platform::contains(c.fields, "Origin") && !platform::contains(c.fields, "Sec-Fetch");
      EXPECT_EQ(platform::contains(reply->body, "signed address"), ownPage) << reply->body;
      EXPECT_EQ(reply->field("Content-Length"), std::to_string(reply->body.size()));
      EXPECT_FALSE(platform::contains(reply->body, "QMXPAGETOKEN"));
    }
  }
}

TEST_F(qmxHTTPConnectionTest, OversizedRequestsAreRefusedAndTheConnectionClosed) {
  struct Case {
    const char* why;
    std::string request;
    int status;
  };
  // The first head carries 70 * 1024 = 71680 bytes in one field. The second request announces a
  // body of 1000000000 bytes but sends none of it, so the 413 can only come from reading the
  // Content-Length.
  const Case kCases[] = {
      {"header above the cap", get("/a.htm", "X-Big: " + std::string(70 * 1024, 'x') + "\r\n"), 431},
      {"body above the cap, refused before it is sent",
       "POST /reqxml HTTP/1.1\r\nHost: " + host_ + "\r\nContent-Length: 1000000000\r\n\r\n", 413},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each case needs a new client, because the server closes the connection after the refusal;
    // the unread rest of such a request could not be told from a new one.
    LocalHttpClient client(port_);
    client.send(c.request);
    auto reply = client.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status(), c.status);
    EXPECT_TRUE(client.closedByPeer());
  }
}

// Waits (in real time, bounded) until one connection of the server waits for a request.
bool waitForIdleConnection(const qmxHTTPServer& server) {
  // 2000 rounds of 5 ms give up after about 10 seconds. The count must be exactly 1, so the caller
  // may have just one client connected.
  for (int i = 0; i < 2000; ++i) {
    if (server.numberOfWaitingConnections() == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST_F(qmxHTTPConnectionTest, AnIdleClientIsClosedAfterTheTimeOut) {
  LocalHttpClient client(port_);
  client.send(get("/a.htm"));
  ASSERT_TRUE(client.readReply());
  // The idle time counts from when the connection has written its reply and waits again.
  ASSERT_TRUE(waitForIdleConnection(*server_));
  // One second short of the limit the connection must still be open. The 2 seconds that follow
  // bring the total to one second past it, so the close is tied to the limit from both sides.
  clock_.advance(qmxHTTPConnection::kIdleTimeoutSeconds - 1);
  EXPECT_FALSE(client.closedByPeer(std::chrono::milliseconds(100)));
  clock_.advance(2);
  EXPECT_TRUE(client.closedByPeer());
}

// Waits (in real time, bounded) until the earliest timer of the clock is due at `deadline`
// or before it (`armed`), or after it (`!armed`): how the tests see that the connection's
// queue has taken bytes and armed or cancelled a head deadline.
bool waitForDeadline(platform::Clock::TimePoint deadline, bool armed) {
  auto& clock = platform::Clock::shared();
  for (int i = 0; i < 2000; ++i) {
    const auto next = clock.nextDeadline();
    // Without any pending timer, nextDeadline is empty: that means "not armed yet" when waiting
    // for a timer and "cancelled" when waiting for it to go. Only the earliest timer of the shared
    // clock is seen, so an earlier one set by other code would also decide the result.
    if (armed ? (next && *next <= deadline) : (!next || *next > deadline)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST_F(qmxHTTPConnectionTest, ARequestHeadMustBeCompleteWithinItsDeadline) {
  struct Case {
    const char* why;
    std::string setting;  // "qmxserver_httpHeadSeconds" when not empty
    std::string first;    // the first bytes of a head that never ends
    double deadline;      // seconds from the first bytes to the close
  };
  // An empty setting leaves the built-in deadline in force. The second case begins with a request
  // line that is refused when complete, and shows that such a head is held to the same deadline
  // while it is unfinished.
  const Case kCases[] = {
      {"a head that trickles in", "", "GET /a.htm HTTP/1.1\r\nHo", qmxHTTPServer::kDefaultHeadTimeoutSeconds},
      {"a bad head that trickles in", "", " / HTTP/1.1\r\nHo", qmxHTTPServer::kDefaultHeadTimeoutSeconds},
      {"the deadline as set", "3", "GET /a.htm HTTP/1.1\r\nHo", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The entry is set before the client connects, so the new connection works with it from its
    // first byte.
    servers_.setServerEntries(c.setting.empty() ? testsupport::TempAppBundle::Entries{}
                                                : testsupport::TempAppBundle::Entries{
                                                      {std::string(qmxHTTPServer::kHeadTimeoutKey), c.setting}});
    LocalHttpClient client(port_);
    ASSERT_TRUE(client.send(c.first));
    // The clock may move only after the server has armed its timer. If it moved first, the timer
    // would count from the later time and the close would come too late for the checks below.
    ASSERT_TRUE(waitForDeadline(clock_.now() + platform::Clock::seconds(c.deadline), true));
    // With the setting "3" the clock moves 2 seconds and the connection must be open; one more
    // byte arrives, then 1 second more makes 3 and it must close. Had the byte restarted the
    // deadline, 2 seconds would still be left at that point.
    clock_.advance(c.deadline - 1);
    ASSERT_FALSE(client.closedByPeer(std::chrono::milliseconds(100)));
    // Bytes that keep coming do not move the deadline of the head.
    ASSERT_TRUE(client.send("s"));
    clock_.advance(1);
    EXPECT_TRUE(client.closedByPeer());
  }
  servers_.setServerEntries({});
}

TEST_F(qmxHTTPConnectionTest, ABodyThatStallsIsClosedByTheIdleTimeOut) {
  LocalHttpClient client(port_);
  // The head is cut inside the word "Host" so that its deadline is armed first; the next send
  // completes it. That makes the change from one time limit to the other visible to the test.
  ASSERT_TRUE(client.send("POST /a.htm HTTP/1.1\r\nHo"));
  const auto headDeadline = clock_.now() + platform::Clock::seconds(qmxHTTPServer::kDefaultHeadTimeoutSeconds);
  ASSERT_TRUE(waitForDeadline(headDeadline, true));
  // Announces 9 body bytes and sends 2, so the server keeps waiting for the other 7.
  ASSERT_TRUE(client.send("st: " + host_ + "\r\nContent-Length: 9\r\n\r\nab"));
  ASSERT_TRUE(waitForDeadline(headDeadline, false)) << "the head is complete";
  clock_.advance(qmxHTTPServer::kDefaultHeadTimeoutSeconds + 1);
  EXPECT_FALSE(client.closedByPeer(std::chrono::milliseconds(100)));
  // The two advances add up to the idle limit exactly: (head + 1) + (idle - head - 1) = idle. With
  // limits of 30 and 120, for example, that is 31 + 89 = 120. The idle limit must therefore be
  // more than one second above the head limit.
  clock_.advance(qmxHTTPConnection::kIdleTimeoutSeconds - qmxHTTPServer::kDefaultHeadTimeoutSeconds - 1);
  EXPECT_TRUE(client.closedByPeer());
}

TEST_F(qmxHTTPConnectionTest, AfterAFramingErrorTheConnectionIsClosedAndNothingElseIsRead) {
  const std::string cookie = pageCookie();
  ASSERT_FALSE(cookie.empty());
  // A complete request with a valid cookie, so it would be answered if the server took it for a
  // request of its own. Its silence below is therefore proof that the bytes were not read as one.
  const std::string smuggled = get("/reqlocal?mobilecode=", "Cookie: " + cookie + "\r\n");
  const std::string post = "POST /a.htm HTTP/1.1\r\nHost: " + host_ + "\r\n";
  struct Case {
    const char* why;
    std::string request;
  };
  // In each case the end of the body is in doubt, so nothing after the head can be assigned to a
  // request. In the third case the chunked body "0\r\n\r\n" happens to be 5 bytes long, just as
  // the Content-Length says, and is refused all the same.
  const Case kCases[] = {
      {"negative Content-Length", post + "Content-Length: -" + std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled},
      {"Content-Length not a number", post + "Content-Length: x\r\n\r\n" + smuggled},
      {"Content-Length with Transfer-Encoding",
       post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled},
      {"unknown transfer coding", post + "Transfer-Encoding: gzip\r\n\r\n" + smuggled},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    LocalHttpClient client(port_);
    ASSERT_TRUE(client.send(c.request));
    auto refused = client.readReply();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->statusLine, "HTTP/1.0 400 Bad Request");
    EXPECT_TRUE(client.closedByPeer());
    EXPECT_FALSE(client.readReply()) << "the smuggled request got no reply";
  }
}

TEST_F(qmxHTTPConnectionTest, OnlyPageRepliesForbidFramingByOtherOrigins) {
  testsupport::writeWebSiteFile("web/page.htm.d", "page1234");
  // The last four characters of a stored file are not part of what is served: "hello1234" is
  // delivered as "hello".
  testsupport::writeWebSiteFile("web/note.txt.d", std::string("hello") + "1234");
  const std::string cookie = "Cookie: " + pageCookie() + "\r\n";
  using Fields = decltype(LocalHttpClient::Reply::fields);
  LocalHttpClient client(port_);
  for (const char* page : {"/web/page.htm", "/web/note.txt"}) {
    SCOPED_TRACE(page);
    client.send(get(page));
    auto reply = client.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status(), 200);
    EXPECT_EQ(reply->field("X-Frame-Options"), "SAMEORIGIN");
    EXPECT_EQ(reply->field("Content-Security-Policy"), "frame-ancestors 'self'");
  }
  client.send(get("/reqreadmap", cookie));
  auto json = client.readReply();
  ASSERT_TRUE(json);
  // The whole list is compared, not just the absence of the framing fields, so any field added to
  // command replies has to be entered here too.
  EXPECT_EQ(json->fields, (Fields{{"Content-Length", std::to_string(json->body.size())},
                                  {"Connection", "Keep-Alive"},
                                  {"Content-Type", "application/json;charset=utf-8"},
                                  {"Cache-Control", "no-cache"},
                                  {"X-Content-Type-Options", "nosniff"}}));
  client.send(get("/web/missing.htm"));
  auto missing = client.readReply();
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->fields, (Fields{{"Content-Length", std::to_string(missing->body.size())},
                                     {"Connection", "Keep-Alive"},
                                     {"Content-Type", "text/html;charset=utf-8"}}));
  // Climbs out of the root and is refused before routing, which gives the shortest reply: no
  // content type and no body.
  client.send(get("/../x"));
  auto refused = client.readReply();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->fields, (Fields{{"Content-Length", "0"}, {"Connection", "Keep-Alive"}}));
}

TEST_F(qmxHTTPConnectionTest, AStoredFilePlantedAsALinkIsNeverFollowed) {
  testsupport::TempFolder outside;
  const std::string secret = outside.file("secret.txt");
  // Ends in four extra characters like a genuine stored file, so a server that followed the link
  // would deliver "outside secret" and the check on the body would notice.
  ASSERT_TRUE(platform::FileUtil::writeAtomically(secret, std::string("outside secret1234")));
  const std::string real = testsupport::writeWebSiteFile("web/real.txt.d", std::string("inside") + "1234");
  ASSERT_FALSE(real.empty());
  for (const char* name : {"web/secret.txt.d", "web/secret.htm.d"}) {
    std::filesystem::create_symlink(secret, testsupport::webSiteFolder() + "/" + name);
  }
  // Also a link to a file inside the web root: what is opened must be the stored file itself.
  std::filesystem::create_symlink(real, testsupport::webSiteFolder() + "/web/alias.txt.d");
  LocalHttpClient client(port_);
  for (const char* target : {"/web/secret.txt", "/web/secret.htm", "/web/alias.txt"}) {
    SCOPED_TRACE(target);
    client.send(get(target));
    auto reply = client.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status(), 404);
    EXPECT_FALSE(platform::contains(reply->body, "outside"));
    // Examining either of the secret links through its target would yield exactly this tag. A 304
    // would thus reveal that the server had looked at the outside file, even if its contents were
    // not sent.
    client.send(get(target, "If-None-Match: " + eTagOfFile(secret) + "\r\n"));
    auto conditional = client.readReply();
    ASSERT_TRUE(conditional);
    EXPECT_NE(conditional->status(), 304);
  }
}

TEST_F(qmxHTTPConnectionTest, SavedMapValuesAreCappedAndARefusedSaveKeepsTheOldValues) {
  // A limit of 40 bytes lets a few short values reach it; names and values both count towards it.
  servers_.setServerEntries({{std::string(qmxHTTPServer::kMapStoreBytesKey), "40"}});
  const std::string cookie = "Cookie: " + pageCookie() + "\r\n";
  // Values from the query and from the body are stored together by one request. Without a reply
  // the result is empty, which equals neither "1" nor "-1", so the expectation fails.
  auto save = [&](LocalHttpClient& client, const std::string& query, const std::string& body) {
    client.send("POST /reqsavemap?" + query + " HTTP/1.1\r\nHost: " + host_ + "\r\n" + cookie +
                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    auto reply = client.readReply();
    return reply ? nlohmann::json::parse(reply->body, nullptr, false).value("ERRORNO", "") : "";
  };
  LocalHttpClient client(port_);
  EXPECT_EQ(save(client, "a=1", "b=22"), "1");                                // 5 bytes in all
  EXPECT_EQ(save(client, "a=" + std::string(20, 'x'), "c=" + std::string(20, 'y')), "-1") << "46 bytes";
  // A saved name replaces its old value and the others stay: A takes 1 + 1, B 1 + 2 and D 1 + 30
  // bytes, 36 in all. The next save would add 1 + 5 for E and reach 42, above the limit of 40.
  EXPECT_EQ(save(client, "a=3", std::string("d=") + std::string(30, 'z')), "1") << "36 bytes";
  EXPECT_EQ(save(client, "e=12345", ""), "-1") << "42 bytes";
  client.send(get("/reqreadmap", cookie));
  auto map = client.readReply();
  ASSERT_TRUE(map);
  // Refused saves must leave no trace, so C and E are missing and A holds the value of the third
  // save, not the long one of the second. Names come back in upper case.
  EXPECT_EQ(nlohmann::json::parse(map->body, nullptr, false),
            (nlohmann::json{{"A", "3"}, {"B", "22"}, {"D", std::string(30, 'z')}}));
}

// Local commands are answered on the spot while a channel command goes its own way; the
// answers still come in the order of the requests, however many arrive in one piece.
TEST_F(qmxHTTPConnectionTest, PipelinedLocalAndChannelCommandsAreAnsweredInOrder) {
  const std::string cookie = "Cookie: " + pageCookie() + "\r\n";
  ASSERT_NE(cookie, "Cookie: \r\n");
  std::string burst;
  std::vector<std::string> expected;
  for (int i = 0; i < 120; ++i) {
    // Picks i = 20, 60 and 100, so three channel commands stand among 117 local ones, each with
    // local commands before and after it that could overtake it.
    if (i % 40 == 20) {
      // No channel is connected here: the send is refused and answered with -100.
      burst += get("/reqxml?Action=1004&n=" + std::to_string(i), cookie);
      expected.push_back("ERRORNO");
    } else {
      // Each local command sets a value under a name of its own and gets it back in upper case:
      // "mark7=7" is answered with MARK7 holding "7". That identifies the request to which an
      // answer belongs.
      burst += get("/reqlocal?mark" + std::to_string(i) + "=" + std::to_string(i), cookie);
      expected.push_back("MARK" + std::to_string(i));
    }
  }
  LocalHttpClient client(port_);
  ASSERT_TRUE(client.send(burst));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    auto reply = client.readReply();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status(), 200);
    const nlohmann::json answer = nlohmann::json::parse(reply->body, nullptr, false);
    // Stops at the first answer out of place, since every later one would be shifted as well and
    // only repeat the failure.
    ASSERT_TRUE(answer.contains(expected[i])) << reply->body;
    if (expected[i] == "ERRORNO") {
      EXPECT_EQ(answer.value("ERRORNO", ""), "-100");
    } else {
      EXPECT_EQ(answer.value(expected[i], ""), std::to_string(i));
    }
  }
  EXPECT_FALSE(client.closedByPeer(std::chrono::milliseconds(100))) << "and nothing more was written";
}

// Pages served once are answered from memory; every change the system makes to the stored
// file is seen by the next request.
class qmxHTTPConnectionPageCacheTest : public qmxHTTPConnectionTest {
 protected:
  void SetUp() override {
    qmxHTTPConnectionTest::SetUp();
    stored_ = testsupport::writeWebSiteFile("web/note.txt.d", std::string("first") + "1234");
    ASSERT_FALSE(stored_.empty());
  }
  // Opens a connection of its own for each call, so nothing carries over from an earlier request.
  // Without a reply the status is 0, which tells a lost connection from a page that is empty.
  std::string body(std::string_view target, int* status = nullptr) {
    LocalHttpClient client(port_);
    client.send(get(target));
    auto reply = client.readReply();
    if (status) *status = reply ? reply->status() : 0;
    return reply ? reply->body : std::string();
  }
  // Serves the page once and checks that it is kept.
  void servedAndKept() {
    ASSERT_EQ(body("/web/note.txt"), "first");
    ASSERT_TRUE(qmxHTTPPageCache::shared().find("/web/note.txt"));
  }
  std::string stored_;
};

TEST_F(qmxHTTPConnectionPageCacheTest, AKeptPageIsServedFromMemoryWithItsHeaders) {
  LocalHttpClient client(port_);
  client.send(get("/web/note.txt"));
  auto fromDisk = client.readReply();
  ASSERT_TRUE(fromDisk);
  ASSERT_TRUE(qmxHTTPPageCache::shared().find("/web/note.txt"));
  // Changed behind the system's back: the kept page still answers, which shows where the
  // answer came from.
  ASSERT_TRUE(platform::FileUtil::writeAtomically(stored_, std::string("other") + "1234"));
  for (const char* method : {"GET", "HEAD"}) {
    SCOPED_TRACE(method);
    // The upper-case folder must lead to the same kept page as the lower-case address that was
    // loaded first.
    client.send(std::string(method) + " /WEB/note.txt HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
    auto fromMemory = client.readReply(std::string_view(method) == "HEAD");
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(fromMemory->statusLine, fromDisk->statusLine);
    EXPECT_EQ(fromMemory->fields, fromDisk->fields);
    EXPECT_EQ(fromMemory->body, std::string_view(method) == "HEAD" ? "" : "first");
  }
  // The cookie belongs to the single request, not to the kept page: the first load was unsigned,
  // yet this reply from the same page must carry it.
  client.send(get(qmxRequestSigner::signLocalUrl("/web/note.txt")));
  auto signedLoad = client.readReply();
  ASSERT_TRUE(signedLoad);
  EXPECT_EQ(signedLoad->field("Set-Cookie"), qmxRequestSigner::setCookieValue());

  // A max-age set after a page was kept holds for its next reply (a gzip-encoded page
  // carries it; a plain one is "no-cache" either way).
  const int maxAge = g_Http_MAX_AGE.load();
  for (const bool gzipped : {false, true}) {
    SCOPED_TRACE(gzipped ? "gzip-encoded page" : "plain page");
    qmxHTTPPageCache::shared().forgetAll();
    g_Http_MAX_AGE = maxAge;
    // Puts the page in directly, so its encoding flag can be chosen freely. The bytes stay plain
    // text in the gzip case too; the test client does not unpack them, which is why both cases
    // expect "first".
    qmxHTTPPageCache::shared().insert(
        "/web/note.txt",
        qmxHTTPPageCache::Page{stored_, platform::Data{'f', 'i', 'r', 's', 't'}, "text/plain",
                               gzipped ? qmxHTTPConnection::kReplyGzip : 0, platform::Date{1700000000}, {}, -1},
        qmxHTTPPageCache::shared().generation());
    // Raised after the page was kept and before it is requested. If the reply fields were stored
    // with the page, a value of 60 would still be sent as 60 instead of 67.
    g_Http_MAX_AGE = maxAge + 7;
    client.send(get("/web/note.txt"));
    auto later = client.readReply();
    // Put back before the next ASSERT, which may leave the test early and would otherwise pass the
    // changed value on to later tests.
    g_Http_MAX_AGE = maxAge;
    ASSERT_TRUE(later);
    EXPECT_EQ(later->field("Cache-Control"), gzipped ? "max-age=" + std::to_string(maxAge + 7) : "no-cache");
    EXPECT_EQ(later->field("Content-Encoding"), gzipped ? "gzip" : "");
    EXPECT_EQ(later->body, "first");
  }
}

TEST_F(qmxHTTPConnectionPageCacheTest, EveryChangeOfTheStoredFileIsSeen) {
  const std::string cookie = "Cookie: " + pageCookie() + "\r\n";
  struct Case {
    const char* why;
    std::function<void()> change;
    std::string want;  // the body after the change; "" for the not-found page
  };
  const Case kCases[] = {
      {"a download stores it anew",
       [&] {
         qmxHTTPFile::shareqmxHTTPFile()->writeFile(platform::Data{'n', 'e', 'w', '1', '2', '3', '4'}, stored_,
                                                    "/web/note.txt", 1234, 2);
         // The write finishes in the background, so the test waits for it; otherwise the check for
         // the dropped page could run before the file has changed.
         ASSERT_TRUE(qmxHTTPFile::shareqmxHTTPFile()->waitUntilIdle(std::chrono::seconds(5)));
       },
       "new"},
      {"a page saves it",
       [&] {
         // Plain, so the saved bytes are the stored file as it is served.
         g_bEncodeHttp = false;
         LocalHttpClient client(port_);
         client.send("POST /reqsavefile?name=web/note.txt.d HTTP/1.1\r\nHost: " + host_ + "\r\n" + cookie +
                     "Content-Length: 9\r\n\r\nsaved1234");
         // The outcome is held in a variable so that the global is restored before the ASSERT can
         // leave the function.
         const bool answered = client.readReply().has_value();
         g_bEncodeHttp = true;
         ASSERT_TRUE(answered);
       },
       "saved"},
      {"the checksum sync deletes it",
       [&] {
         qmxHTTPFile::shareqmxHTTPFile()->deleteFileList({{"/web/note.txt.d"}}, 2);
         ASSERT_TRUE(qmxHTTPFile::shareqmxHTTPFile()->waitUntilIdle(std::chrono::seconds(5)));
       },
       ""},
      {"its folder is deleted", [&] { qmxHttpPrivate::qmxfiledelete(testsupport::webSiteFolder() + "/web"); }, ""},
      {"the whole cache is deleted", [&] { qmxHttpPrivate::qmxHttpFileDeleteAll(); }, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The previous round changed or deleted the file, in two cases with its folder, so every round
    // stores it again. Emptying the memory as well makes servedAndKept load this new file and not
    // an older copy.
    ASSERT_FALSE(testsupport::writeWebSiteFile("web/note.txt.d", std::string("first") + "1234").empty());
    qmxHTTPPageCache::shared().forgetAll();
    servedAndKept();
    c.change();
    // Looks before the next request is sent: the change itself must have dropped the page, and a
    // request would put a fresh copy in its place and hide the difference.
    EXPECT_FALSE(qmxHTTPPageCache::shared().find("/web/note.txt"));
    int status = 0;
    const std::string now = body("/web/note.txt", &status);
    if (c.want.empty()) {
      EXPECT_EQ(status, 404);
    } else {
      EXPECT_EQ(now, c.want);
    }
  }
}

TEST_F(qmxHTTPConnectionPageCacheTest, AConditionalRequestIsAnsweredFromTheKeptPage) {
  servedAndKept();
  // The tag is worked out from the file on disk, so the 304 below also shows that the kept page
  // remembers the modification time of its file.
  const std::string tag = eTagOfFile(stored_);
  LocalHttpClient client(port_);
  client.send(get("/web/note.txt", "If-None-Match: \"" + tag + "\"\r\n"));
  auto same = client.readReply();
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status(), 304);
  client.send(get("/web/note.txt", "If-None-Match: 1" + tag + "\r\n"));
  auto changed = client.readReply();
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status(), 200);
  EXPECT_EQ(changed->body, "first");
}

// ---- the same with curl, a real HTTP client ----

TEST_F(qmxHTTPConnectionTest, CurlReusesTheConnectionForTwoRequests) {
  // Both addresses go to one curl process, since only within a process can curl use a connection
  // again. The verbose output holds curl's own notes and the reply fields that are searched below.
  const auto result = testsupport::runCurl("-sv " + url("/a.htm") + " " + url("/b.htm"));
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(platform::contains(result.output, "Re-using existing connection")) << result.output;
  // Splitting gives one piece more than there are separators, so 3 pieces mean exactly two 404
  // replies.
  EXPECT_EQ(platform::split(result.output, "< HTTP/1.0 404 Not Found").size(), 3u) << result.output;
  EXPECT_TRUE(platform::contains(result.output, "< Connection: Keep-Alive"));
  EXPECT_TRUE(platform::contains(result.output, "没有找到您要的页面!"));
}

TEST_F(qmxHTTPConnectionTest, CurlSeesTheStatusOfEachKindOfRequest) {
  const std::string stored = testsupport::writeWebSiteFile("web/page.htm.d", "page1234");
  struct Case {
    const char* why;
    std::string arguments;
    std::string status;
  };
  // By default curl shortens "/web/../../etc/passwd" to "/etc/passwd" before sending, which would
  // merely be a missing page; --path-as-is sends it unchanged. The option -d turns the last
  // request into a POST.
  const Case kCases[] = {
      {"304 with If-None-Match", "-H 'If-None-Match: \"" + eTagOfFile(stored) + "\"' " + url("/web/page.htm"), "304"},
      {"404 page", url("/web/missing.htm"), "404"},
      {"HEAD of a missing page", "-I " + url("/web/missing.htm"), "404"},
      {"traversal", "--path-as-is " + url("/web/../../etc/passwd"), "400"},
      {"foreign Host", "-H 'Host: evil.example:" + std::to_string(port_) + "' " + url("/web/page.htm"), "403"},
      {"command without cookie", url("/reqreadmap"), "403"},
      {"command from a foreign page", "-H 'Origin: http://evil.example' -d a=1 " + url("/reqxml"), "403"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The body is thrown away and just the status code printed, so the output can be compared as a
    // whole.
    const auto result = testsupport::runCurl("-s -o /dev/null -w '%{http_code}' " + c.arguments);
    EXPECT_EQ(result.output, c.status);
  }
}

TEST_F(qmxHTTPConnectionTest, CurlWithThePageCookieMayUseCommands) {
  const std::string stored = testsupport::writeWebSiteFile("web/index.htm.d", "page1234");
  testsupport::TempFolder jar;
  const std::string cookies = jar.file("cookies.txt");
  // The option -c saves the received cookie to the jar and -b sends it back in the second call, a
  // separate process. The signed address is in single quotes so that the shell leaves its special
  // characters alone.
  const auto load = testsupport::runCurl("-sv -c " + cookies + " -H 'If-None-Match: " + eTagOfFile(stored) + "' '" +
                                         url(qmxRequestSigner::signLocalUrl("/web/index.htm")) + "'");
  EXPECT_TRUE(platform::contains(load.output, "< Set-Cookie: " + qmxRequestSigner::setCookieValue())) << load.output;
  const auto command = testsupport::runCurl("-s -o /dev/null -w '%{http_code}' -b " + cookies + " " + url("/reqreadmap"));
  EXPECT_NE(command.output, "403");
  // curl prints 000 when it got no HTTP reply at all, which would otherwise pass the check against
  // 403.
  EXPECT_NE(command.output, "000");
}

}  // namespace
