/*
 * Runs the local HTTP servers, one for each session kind, and checks which of them start, how long
 * they live and which addresses they give out. A server is reached through getShareInstance, which
 * creates or restarts it on demand, and it is also listed as an observer of the channel of its
 * kind. Servers, channels and g_nDefaultSession are shared by the whole process, so a test that
 * sets up several configurations has to undo each one before the next.
 */
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kestrum/qmxServer/qmxHTTPData.h"
#include "Kestrum/qmxServer/qmxlocalHTTPConnection.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"
#include "platform/core/Value.h"
#include "tests/support/LocalHttpClient.h"
#include "tests/support/LocalServerEnvironment.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/WireGlobals.h"

namespace {

class qmxlocalHTTPServerTest : public ::testing::Test {
 protected:
  // Looks through the observers of the kind's channel for one that is a qmxlocalHTTPServer; the
  // cast is needed because the list holds observers by a common type.
  static bool registered(int kind) {
    auto channel = qmxMoblieStockComm::getInstance(kind);
    if (!channel) return false;
    for (const auto& observer : channel->ayObjList()) {
      if (dynamic_cast<qmxlocalHTTPServer*>(observer.get())) return true;
    }
    return false;
  }

  testsupport::TempAppBundle app_;
  testsupport::WireGlobals wire_;
  testsupport::ManualClock clock_;
  testsupport::LocalServerEnvironment servers_{app_};
};

TEST_F(qmxlocalHTTPServerTest, InitStartsTheConfiguredSessions) {
  struct Case {
    const char* why;
    testsupport::TempAppBundle::Entries entries;
    int defaultSession;
    std::vector<int> kinds;
  };
  // A session index n becomes kind 2 to the power n: "1|2||3" gives kinds 2, 4 and 8, and default
  // session 2 gives kind 4.
  const Case kCases[] = {
      {"nothing configured: index 1, kind 2", {}, 0, {2}},
      {"empty pieces are skipped", {{"qmxserver_httpStart", "1|2||3"}}, 0, {2, 4, 8}},
      {"the host's default session", {}, 2, {4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    servers_.setServerEntries(c.entries);
    g_nDefaultSession = c.defaultSession;
    qmxlocalHTTPServer::httpServerInit();
    // Kinds that were not asked for are checked too, so a server started in excess fails the row.
    for (int kind : {1, 2, 4, 8, 16, 32}) {
      const bool wanted = std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
      EXPECT_EQ(registered(kind), wanted) << "kind " << kind;
    }
    for (int kind : c.kinds) {
      auto server = qmxlocalHTTPServer::getShareInstance(kind);
      EXPECT_TRUE(server->isRunning());
      EXPECT_NE(server->port(), 0);
      EXPECT_EQ(server->getSession(), kind);
    }
    // Servers and channels both go before the next row. If they stayed, kinds 2 and 8 of the
    // second row would still be registered in the third, which wants only 4.
    qmxlocalHTTPServer::freeShareInstance();
    qmxMoblieStockComm::freeAllCommInstance();
    g_nDefaultSession = 0;
  }
}

TEST_F(qmxlocalHTTPServerTest, GetShareInstanceKeepsOneServerPerKindAndRestartsIt) {
  auto server = qmxlocalHTTPServer::getShareInstance(2);
  ASSERT_TRUE(server->isRunning());
  EXPECT_EQ(qmxlocalHTTPServer::getShareInstance(2), server);
  // With the settings untouched, kind 0 and no argument both lead to kind 4, not to the kind 2
  // that httpServerInit starts when nothing is configured.
  EXPECT_EQ(qmxlocalHTTPServer::getShareInstance(0), qmxlocalHTTPServer::getShareInstance(4))
      << "kind 0 stands for the default link type's kind";
  EXPECT_EQ(qmxlocalHTTPServer::getShareInstance(), qmxlocalHTTPServer::getShareInstance(4));

  const uint16_t port = server->port();
  // Stopping keeps the server object and its port for the next request; freeing, further down,
  // gives the object up.
  qmxlocalHTTPServer::stopShareInstance(2);
  EXPECT_FALSE(server->isRunning());
  EXPECT_EQ(qmxlocalHTTPServer::getShareInstance(2), server);
  EXPECT_TRUE(server->isRunning()) << "asking again restarts it";
  EXPECT_EQ(server->port(), port);

  qmxlocalHTTPServer::freeShareInstance(2);
  EXPECT_FALSE(server->isRunning());
  auto second = qmxlocalHTTPServer::getShareInstance(2);
  EXPECT_NE(second, server) << "a freed kind gets a new server";
  EXPECT_TRUE(registered(2));
}

TEST_F(qmxlocalHTTPServerTest, LocalServersServeLocalConnections) {
  auto server = qmxlocalHTTPServer::getShareInstance(2);
  testsupport::LocalHttpClient client(server->port());
  // A missing page is enough here: a 404 that can be read back shows that the connection was
  // accepted, its request parsed and a reply sent.
  client.send("GET /nothing.htm HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) + "\r\n\r\n");
  auto reply = client.readReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status(), 404);
}

TEST_F(qmxlocalHTTPServerTest, LocalUrls) {
  const int port = qmxlocalHTTPServer::getShareInstance(2)->port();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string path;
    std::string url;
  };
  const Case kCases[] = {
      {"index.html", base + "/index.html"},
      {"/index.html", base + "/index.html"},
      {"\\index.html", base + "\\index.html"},
      {"web/a.htm?x=1", base + "/web/a.htm?x=1"},
      {"https://example.com/a", "https://example.com/a"},
      {"http://127.0.0.1:1/a", "http://127.0.0.1:1/a"},
      {"HTTP://x/a", base + "/HTTP://x/a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(qmxlocalHTTPServer::getLocalHttpUrl(c.path, 2), c.url);
  }
  const int defaultPort = qmxlocalHTTPServer::getShareInstance()->port();
  EXPECT_EQ(qmxlocalHTTPServer::getLocalHttpUrl("a.htm"), "http://127.0.0.1:" + std::to_string(defaultPort) + "/a.htm");
}

TEST_F(qmxlocalHTTPServerTest, WebServerPortIsThePortOfTheDefaultServer) {
  // Session index 1 is kind 2, hence the comparison with getShareInstance(2) below.
  g_nDefaultSession = 1;
  qmxlocalHTTPServer::httpServerInit();
  platform::Dictionary answer;
  // The value is asked for by its lower-case name but answered under the upper-case one.
  const platform::Dictionary asked{{"webserverport", platform::Value("")}};
  qmxHTTPData::getlocalValue(answer, &asked, 0);
  EXPECT_EQ(answer["WEBSERVERPORT"].stringOrEmpty(),
            std::to_string(qmxlocalHTTPServer::getShareInstance(2)->port()));
}

}  // namespace
