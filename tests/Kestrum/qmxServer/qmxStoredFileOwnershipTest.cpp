// The local server serves a stored web file only when it is what the app itself stored: a
// regular file with one link, owned by the app. A hard link planted in the web root (to a
// file elsewhere, or a second name of a stored file), a FIFO or a file of another owner is
// answered as a missing file. Real local server on loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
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

class qmxStoredFileOwnershipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = qmxlocalHTTPServer::getShareInstance(2);
    ASSERT_TRUE(server_->isRunning());
    port_ = server_->port();
  }

  // Status and body of a GET of the web path.
  std::pair<int, std::string> get(const std::string& target) {
    LocalHttpClient client(port_);
    client.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n");
    const auto reply = client.readReply();
    if (!reply) return {0, ""};
    return {reply->status(), reply->body};
  }

  testsupport::TempAppBundle app_;
  testsupport::WireGlobals wire_;
  testsupport::ManualClock clock_;
  testsupport::LocalServerEnvironment servers_{app_};
  std::shared_ptr<qmxlocalHTTPServer> server_;
  uint16_t port_ = 0;
};

TEST_F(qmxStoredFileOwnershipTest, OnlyFilesTheAppStoredAreServed) {
  testsupport::TempFolder outside;
  const std::string secret = outside.file("secret.txt");
  ASSERT_TRUE(platform::FileUtil::writeAtomically(secret, std::string("outside secret1234")));
  const std::string site = testsupport::webSiteFolder();
  ASSERT_FALSE(testsupport::writeWebSiteFile("web/real.txt.d", std::string("inside") + "1234").empty());
  ASSERT_FALSE(testsupport::writeWebSiteFile("web/twin.txt.d", std::string("twin") + "1234").empty());

  std::error_code ec;
  // A hard link to a file outside the web root (same file system: the temporary folders
  // share one), and a second name for a stored file.
  std::filesystem::create_hard_link(secret, site + "/web/linked.txt.d", ec);
  if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
  std::filesystem::create_hard_link(site + "/web/twin.txt.d", site + "/web/twin2.txt.d", ec);
  ASSERT_FALSE(ec);
  ASSERT_EQ(::mkfifo((site + "/web/pipe.txt.d").c_str(), 0600), 0);

  struct Case {
    const char* why;
    std::string target;
    int wantStatus;
    std::string wantBody;  // for 200
  };
  const Case cases[] = {
      {"a stored file", "/web/real.txt", 200, "inside"},
      {"a hard link to a file outside", "/web/linked.txt", 404, ""},
      {"a stored file with a second name", "/web/twin.txt", 404, ""},
      {"the second name", "/web/twin2.txt", 404, ""},
      {"a FIFO (reading it would block)", "/web/pipe.txt", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto [status, body] = get(c.target);
    EXPECT_EQ(status, c.wantStatus);
    if (c.wantStatus == 200) {
      EXPECT_EQ(body, c.wantBody);
    }
    EXPECT_FALSE(platform::contains(body, "outside"));
  }

  // Once the second name is gone the stored file is the app's alone again.
  ASSERT_TRUE(std::filesystem::remove(site + "/web/twin2.txt.d"));
  EXPECT_EQ(get("/web/twin.txt"), (std::pair<int, std::string>{200, "twin"}));
}

TEST_F(qmxStoredFileOwnershipTest, AFileOfAnotherOwnerIsNotServed) {
  const std::string own = testsupport::writeWebSiteFile("web/own.txt.d", std::string("own") + "1234");
  const std::string foreign = testsupport::writeWebSiteFile("web/foreign.txt.d", std::string("foreign") + "1234");
  ASSERT_FALSE(own.empty() || foreign.empty());
  // Giving a file away takes the right to change owners.
  if (::chown(foreign.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "cannot give a file to another owner here";
  EXPECT_EQ(get("/web/own.txt"), (std::pair<int, std::string>{200, "own"}));
  EXPECT_EQ(get("/web/foreign.txt").first, 404);
}

}  // namespace
