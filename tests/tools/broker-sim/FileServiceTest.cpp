/*
 * Checks the form in which files are stored, then starts the file service and fetches from it over
 * HTTP with the platform's client. Each test gets its own service on its own temporary root
 * folder, and get() joins the service's origin and a target into one request.
 */
#include "tools/broker-sim/FileService.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Kestrum/base/qmxCompress.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "platform/net/HttpClient.h"
#include "platform/security/ByteView.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/TempFolder.h"

using brokersim::FileService;
using platform::HttpClient;

namespace {

class FileServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Kept so that TearDown can put it back; an empty optional means the variable was not set and
    // must be removed again. The new value keeps a proxy from the environment out of these local
    // requests.
    if (const char* old = std::getenv("no_proxy")) oldNoProxy_ = old;
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    FileService::Config config;
    config.rootFolder = root_.path();
    service_ = FileService::start(config);
    ASSERT_NE(service_, nullptr);
  }
  void TearDown() override {
    if (oldNoProxy_) {
      ::setenv("no_proxy", oldNoProxy_->c_str(), 1);
    } else {
      ::unsetenv("no_proxy");
    }
  }

  HttpClient::Response get(const std::string& target, HttpClient::Method method = HttpClient::Method::Get) {
    HttpClient::Request request;
    request.method = method;
    request.url = service_->origin() + target;
    return HttpClient::perform(request);
  }

  testsupport::TempAppBundle app_;  // the key settings come from its (empty) tables
  testsupport::TempFolder root_;
  std::optional<std::string> oldNoProxy_;
  std::unique_ptr<FileService> service_;
};

TEST_F(FileServiceTest, StoredFilesCarryTheirChecksumAndCipherPagesUnderKeyA) {
  // The checksum follows the payload low byte first, so 3 + 4 = 7 bytes. The .png payload stays as
  // it is, while the .js below is zipped and enciphered.
  EXPECT_EQ(FileService::storedFile("/a.png", "PNG", 0x12345678), std::string("PNG\x78\x56\x34\x12", 7));
  const std::string stored = FileService::storedFile("/a.js", "var a = 1;", 7);
  const auto bytes = platform::byteView(stored);
  EXPECT_EQ(qmxHttpPrivate::qmxStoredFileChecksum(bytes), 7);
  // The last four bytes are the checksum and must come off before deciphering.
  const platform::Data payload = qmxHttpPrivate::qmxStreamCipherKeyA(bytes.first(bytes.size() - 4));
  const auto plain = uncompressZippedData(payload);
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "var a = 1;");
  // Without a given checksum: the CRC-32 of the payload.
  const std::string crc = FileService::storedFile("/b.png", "abc");
  EXPECT_EQ(qmxHttpPrivate::qmxStoredFileChecksum(platform::byteView(crc)), static_cast<int32_t>(0x352441C2));
}

TEST_F(FileServiceTest, ServesSetFilesBeforeTheRootFolderAndNothingOutsideIt) {
  root_.write("web/a.htm.d", "from root");
  root_.write("web/b.htm.d", "from root");
  service_->setFile("/web/b.htm.d", "set");
  service_->setReply("/web/c.htm.d", {503, "busy", std::nullopt});
  struct Case {
    std::string target;
    long status;
    std::string body;
  };
  // Covers a root file, a set file hiding a root file, a scripted status, a missing file, an
  // escaped "..", a broken escape and a path without the /download prefix.
  const Case cases[] = {
      {"/download/web/a.htm.d", 200, "from root"},
      {"/download/web/b.htm.d", 200, "set"},
      {"/download/web/c.htm.d", 503, "busy"},
      {"/download/web/none.d", 404, ""},
      {"/download/%2e%2e/" + root_.path() + "/web/a.htm.d", 404, ""},
      {"/download/web/%zz", 400, ""},
      {"/web/a.htm.d", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const HttpClient::Response response = get(c.target);
    // ok() is about the transfer, not the status: the 404 and 503 replies pass it too.
    ASSERT_TRUE(response.ok()) << response.message;
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.body);
  }
  EXPECT_EQ(get("/download/web/a.htm.d", HttpClient::Method::Post).status, 405);
  // Refused requests are logged as well: seven from the table and the POST make eight.
  EXPECT_EQ(service_->requests().size(), std::size(cases) + 1);
  EXPECT_EQ(service_->requests().front(), "/download/web/a.htm.d");
}

TEST_F(FileServiceTest, ACutShortTransferFailsAtTheClient) {
  // Announces 50 bytes but sends five.
  service_->setReply("/web/a.htm.d", {200, "12345", 50});
  EXPECT_FALSE(get("/download/web/a.htm.d").ok());
  // The same request now fails because the service is gone.
  service_->stop();
  EXPECT_FALSE(get("/download/web/a.htm.d").ok());
}

}  // namespace
