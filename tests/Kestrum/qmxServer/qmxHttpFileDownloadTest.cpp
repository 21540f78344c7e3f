#include "Kestrum/qmxServer/qmxHttpFileDownload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "Kestrum/base/qmxCompress.h"
#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "platform/core/FileUtil.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempAppBundle.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WebSiteFiles.h"
#include "tools/broker-sim/FileService.h"

using namespace qmxHttpPrivate;
using brokersim::FileService;
using platform::Data;
using platform::FileUtil;

namespace {

// Bounds both the wait for a completion and the wait for idle, so a callback that never comes
// fails the test instead of hanging it.
constexpr std::chrono::seconds kWait{20};
constexpr int64_t kCached = kqmxReplyCachedFile | kqmxReplyCacheHeaders;

struct Result {
  std::optional<platform::Date> date;
  std::optional<Data> data;
  std::string mimeType;
  // Stays -1 when download() gives up waiting, a value that no test expects from a real
  // completion.
  int flags = -1;
};

// Setting the certificate and key is what makes the service speak TLS; starting it with an empty
// config, as the plain http test does, gives a plain server.
std::unique_ptr<FileService> startTls(const FileService::Certificates& certs) {
  FileService::Config config;
  config.certificateFile = certs.certificateFile;
  config.privateKeyFile = certs.privateKeyFile;
  return FileService::start(config);
}

std::string text(const std::optional<Data>& data) { return data ? std::string(data->begin(), data->end()) : "<none>"; }

class qmxHttpFileDownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    // The old value has to be copied before setenv overwrites it. With the loopback names in
    // no_proxy, a proxy configured in the environment does not take the test requests.
    if (const char* old = std::getenv("no_proxy")) oldNoProxy_ = old;
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    certs_ = FileService::makeTestCertificates(certFolder_.path());
    if (!certs_) GTEST_SKIP() << "the openssl command is missing";
    // The client must know the CA before the first download, or the TLS handshake with the test
    // service would fail.
    ASSERT_TRUE(platform::HttpClient::setExtraCAFile(certs_->caFile));
    service_ = startTls(*certs_);
    ASSERT_NE(service_, nullptr);
    keeper_ = qmxHTTPFile::shareqmxHTTPFile();
  }
  // Also runs after a skipped or failed SetUp, when keeper_ is still null. Waiting for idle comes
  // before freeShare() so that work still under way can end before the shared object is let go.
  void TearDown() override {
    if (keeper_) keeper_->waitUntilIdle(kWait);
    qmxHTTPFile::freeShare();
    platform::HttpClient::setExtraCAFile("");
    if (oldNoProxy_) {
      ::setenv("no_proxy", oldNoProxy_->c_str(), 1);
    } else {
      ::unsetenv("no_proxy");
    }
  }

  // Turns the asynchronous download into a blocking call. Port 0 selects the fixture's own
  // service; another port aims the request at a second server.
  Result download(std::string_view path, int64_t type, bool ssl = true, uint16_t port = 0, int session = 4) {
    // The callback shares ownership of the promise, so a completion that arrives after the timeout
    // still has a live object to write to.
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    qmxhttpfiledownloadEx(path, "127.0.0.1", port ? port : service_->port(), type, session, ssl,
                          [promise](std::optional<platform::Date> date, std::optional<Data> data,
                                    const std::string& mimeType, int flags) {
                            promise->set_value(Result{date, std::move(data), mimeType, flags});
                          });
    if (future.wait_for(kWait) != std::future_status::ready) {
      ADD_FAILURE() << "no completion";
      return {};
    }
    Result result = future.get();
    // Waiting for idle after the completion keeps the callers' checks of the disk and the CRC list
    // from racing with work still in progress.
    keeper_->waitUntilIdle(kWait);
    return result;
  }

  std::string site() const { return testsupport::webSiteFolder(); }
  std::string crcList() const { return keeper_->getInitCrclist(4); }
  // Gives nullopt when the file cannot be read, which the tests use as proof that nothing was
  // stored.
  std::optional<std::string> storedFile(const std::string& relative) const {
    auto data = FileUtil::readFile(site() + "/" + relative, 1 << 20);
    return data ? std::optional<std::string>(std::string(data->begin(), data->end())) : std::nullopt;
  }

  // Members are destroyed in reverse order, so the app bundle, declared first, outlives the
  // service and the shared file object that work while it is in place.
  testsupport::TempAppBundle app_;
  testsupport::ManualClock clock_;
  testsupport::TempFolder certFolder_;
  std::optional<std::string> oldNoProxy_;
  std::optional<FileService::Certificates> certs_;
  std::unique_ptr<FileService> service_;
  std::shared_ptr<qmxHTTPFile> keeper_;
};

TEST_F(qmxHttpFileDownloadTest, APageIsFetchedStoredListedAndThenServedFromTheCache) {
  // The number 0x12345678 given here shows up in the CRC list below in decimal, as 305419896.
  const std::string served = FileService::storedFile("/web/a.htm", "<p>hi</p>", 0x12345678);
  service_->setFile("/web/a.htm.d", served);

  const Result fetched = download("/web/a.htm", kCached);
  ASSERT_TRUE(fetched.data);
  // A page is handed over still compressed, which is why the result flags gain kqmxReplyGzip on
  // top of those requested.
  EXPECT_EQ(text(uncompressZippedData(*fetched.data)), "<p>hi</p>");
  EXPECT_EQ(fetched.mimeType, "text/html");
  EXPECT_EQ(fetched.flags, kCached | kqmxReplyGzip);
  ASSERT_TRUE(fetched.date);
  EXPECT_EQ(fetched.date->secondsSince1970, testsupport::ManualClock::kDefaultWallTime);
  // Stored as fetched: still ciphered, trailer kept.
  EXPECT_EQ(storedFile("web/a.htm.d"), served);
  EXPECT_EQ(crcList(), "/web/a.htm.d|305419896|\r\n");
  EXPECT_EQ(service_->requests(), std::vector<std::string>{"/download/web/a.htm.d"});

  const Result cached = download("/web/a.htm", kCached);
  EXPECT_EQ(cached.data, fetched.data);
  EXPECT_EQ(cached.flags, kCached | kqmxReplyGzip);
  struct stat st {};
  ASSERT_EQ(::stat((site() + "/web/a.htm.d").c_str(), &st), 0);
  ASSERT_TRUE(cached.date);
  // A cached answer is dated by the stored file's modification time, seconds plus nanoseconds /
  // 1e9, whereas the fetched one took its date from the manual clock.
  EXPECT_DOUBLE_EQ(cached.date->secondsSince1970, static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9);
  // The count is still one after two downloads, so the second answer came from the stored file.
  EXPECT_EQ(service_->requests().size(), 1u);
}

TEST_F(qmxHttpFileDownloadTest, AFolderPathFetchesItsIndexPageAndListsTheFolderKey) {
  service_->setFile("/web/index.htm.d", FileService::storedFile("/web/index.htm", "index", 7));
  const Result result = download("/web/", kCached);
  ASSERT_TRUE(result.data);
  EXPECT_EQ(text(uncompressZippedData(*result.data)), "index");
  EXPECT_EQ(service_->requests(), std::vector<std::string>{"/download/web/index.htm.d"});
  EXPECT_TRUE(storedFile("web/index.htm.d"));
  // The list key is the path as asked for plus ".d", hence "/web/.d", although the request and the
  // file on disk both use index.htm.d.
  EXPECT_EQ(crcList(), "/web/.d|7|\r\n");
}

TEST_F(qmxHttpFileDownloadTest, AnImageComesBackWithoutItsTrailerAndUnciphered) {
  service_->setFile("/img/b.png", "no");  // the web path without ".d" is another file
  service_->setFile("/img/b.png.d", FileService::storedFile("/img/b.png", "PNGDATA", 5));
  const Result result = download("/img/b.png", kqmxReplyCachedFile);
  EXPECT_EQ(text(result.data), "PNGDATA");
  EXPECT_EQ(result.mimeType, "image/png");
  // Images are delivered uncompressed, so the flags come back exactly as requested.
  EXPECT_EQ(result.flags, kqmxReplyCachedFile);
  EXPECT_EQ(crcList(), "/img/b.png.d|5|\r\n");
}

// Any answer but a complete 200 is a failed fetch: no data, no date, nothing stored.
TEST_F(qmxHttpFileDownloadTest, FailedFetchesStoreNothing) {
  struct Case {
    const char* why;
    FileService::Reply reply;
  };
  // The body is well formed in each case, so only the status or the length can make the fetch
  // fail. The last case announces 100 bytes more than it sends.
  const std::string body = FileService::storedFile("/web/a.htm", "<p>hi</p>");
  const Case cases[] = {
      {"404", {404, body, std::nullopt}},
      {"500 with a body", {500, body, std::nullopt}},
      {"transfer cut short", {200, body, body.size() + 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    service_->setReply("/web/a.htm.d", c.reply);
    const Result result = download("/web/a.htm", kCached);
    EXPECT_FALSE(result.data);
    EXPECT_FALSE(result.date);
    EXPECT_EQ(result.mimeType, "text/html");
    // Type and flags follow the requested path even when there is no data, so a failed page fetch
    // still reports text/html and the gzip flag.
    EXPECT_EQ(result.flags, kCached | kqmxReplyGzip);
    EXPECT_FALSE(storedFile("web/a.htm.d"));
    EXPECT_EQ(crcList(), "");
  }
}

TEST_F(qmxHttpFileDownloadTest, ABodyOfFourBytesOrLessIsHandedOnUnchangedAndNotStored) {
  // Four bytes is the upper edge of the short-body case.
  service_->setFile("/web/a.htm.d", "abcd");
  const Result result = download("/web/a.htm", kCached);
  EXPECT_EQ(text(result.data), "abcd");
  EXPECT_FALSE(result.date);
  EXPECT_FALSE(storedFile("web/a.htm.d"));
  EXPECT_EQ(crcList(), "");
}

TEST_F(qmxHttpFileDownloadTest, AServerWithAnUntrustedCertificateGivesNoData) {
  testsupport::TempFolder otherFolder;
  // This second certificate set comes with its own CA, which the client was never given; SetUp
  // registered only the fixture's.
  const auto other = FileService::makeTestCertificates(otherFolder.path());
  ASSERT_TRUE(other);
  auto untrusted = startTls(*other);
  ASSERT_NE(untrusted, nullptr);
  untrusted->setFile("/web/a.htm.d", FileService::storedFile("/web/a.htm", "evil"));
  const Result result = download("/web/a.htm", kCached, true, untrusted->port());
  EXPECT_FALSE(result.data);
  EXPECT_FALSE(storedFile("web/a.htm.d"));
  EXPECT_EQ(crcList(), "");
}

TEST_F(qmxHttpFileDownloadTest, PlainHttpOnlyWhereTheSettingAllowsIt) {
  auto plain = FileService::start({});
  ASSERT_NE(plain, nullptr);
  plain->setFile("/img/b.png.d", FileService::storedFile("/img/b.png", "PNG", 1));

  // Without SSL asked for, the fetch still goes over https, which a plain server cannot speak.
  EXPECT_FALSE(download("/img/b.png", kCached, false, plain->port()).data);
  const Result url = download(plain->origin() + "/download/img/b.png.d", kqmxReplyFullUrl);
  EXPECT_FALSE(url.data);
  // Neither attempt got as far as a request the plain server could record.
  EXPECT_TRUE(plain->requests().empty());

  // The setting is written between downloads of one test, so it must take effect on the next call
  // without a restart.
  app_.writeStringsTable(kqmxAllowPlainDownloadTable, {{std::string(kqmxAllowPlainDownloadKey), "1"}});
  EXPECT_EQ(text(download("/img/b.png", kCached, false, plain->port()).data), "PNG");
  // Asking for SSL keeps https even where plain http is allowed.
  ASSERT_TRUE(qmxhttpfiledel("/img/b.png.d"));
  // Needs the stored copy deleted first; otherwise the cache would answer with data and hide the
  // refused connection.
  EXPECT_FALSE(download("/img/b.png", kCached, true, plain->port()).data);
}

TEST_F(qmxHttpFileDownloadTest, PathSegmentsArePercentEncodedInTheAddress) {
  const std::string webPath = "/web/a b#?%&.png";
  service_->setFile(webPath + ".d", FileService::storedFile(webPath, "X", 3));
  const Result result = download(webPath, kCached);
  EXPECT_EQ(text(result.data), "X");
  // The service records the address as sent, with space, #, ?, % and & escaped, while the file on
  // disk keeps the raw characters.
  EXPECT_EQ(service_->requests(), std::vector<std::string>{"/download/web/a%20b%23%3F%25%26.png.d"});
  EXPECT_TRUE(storedFile("web/a b#?%&.png.d"));

  struct Case {
    const char* host;
    // Held as int so that 65536 stays out of range in the table; a 16-bit field would wrap it to 0
    // and repeat the case above it.
    int port;
    const char* path;
    bool https;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"10.0.0.1", 8002, "/web/a.htm", true, "https://10.0.0.1:8002/download/web/a.htm.d"},
      {"files.example", 80, "web/a.htm", false, "http://files.example:80/download/web/a.htm.d"},
      {"10.0.0.1", 8002, "/查看/a.htm", true, "https://10.0.0.1:8002/download/%E6%9F%A5%E7%9C%8B/a.htm.d"},
      {"", 8002, "/web/a.htm", true, std::nullopt},
      {"evil.example/x?", 8002, "/web/a.htm", true, std::nullopt},
      {"user@host", 8002, "/web/a.htm", true, std::nullopt},
      {"10.0.0.1", 0, "/web/a.htm", true, std::nullopt},
      {"10.0.0.1", 65536, "/web/a.htm", true, std::nullopt},
  };
  // Accepted inputs gain the /download prefix and the .d suffix, with a missing leading slash
  // added and non-ASCII text escaped byte by byte as UTF-8. An empty host, a host containing
  // characters that would change the address structure, and ports 0 and 65536 give no address at
  // all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(qmxHttpFileDownloadUrl(c.host, c.port, c.path, c.https), c.url);
  }
}

TEST_F(qmxHttpFileDownloadTest, HostileWebPathsFetchAndStoreNothing) {
  const std::string outside = app_.home() + "/Library/Documents/HttpServer/victim.htm.d";
  // Covers the parent step written plainly, percent-encoded and with a backslash. The service is
  // given a file for each, so missing data cannot be put down to a missing file, and the empty
  // request list shows the path was turned down before any fetch.
  for (const char* path : {"/../victim.htm", "/%2e%2e/victim.htm", "/..\\victim.htm"}) {
    SCOPED_TRACE(path);
    service_->setFile(std::string(path) + ".d", FileService::storedFile("/victim.htm", "evil"));
    EXPECT_FALSE(download(path, kCached).data);
  }
  EXPECT_TRUE(service_->requests().empty());
  EXPECT_FALSE(FileUtil::exists(outside));
}

TEST_F(qmxHttpFileDownloadTest, AFullUrlIsFetchedDirectlyAsHtmlWhenItsTypeIsUnknown) {
  service_->setFile("/page", "hello");
  // A full URL is used as it stands: no ".d" is added, and the body returns whole, with no trailer
  // cut off, no date and no entry in the list.
  const Result result = download(service_->origin() + "/download/page", kqmxReplyFullUrl);
  EXPECT_EQ(text(result.data), "hello");
  EXPECT_EQ(result.mimeType, "text/html");
  EXPECT_EQ(result.flags, kqmxReplyFullUrl);
  EXPECT_FALSE(result.date);
  EXPECT_EQ(crcList(), "");
  // A file: address yields no data, so full URLs do not become a way to read local files.
  EXPECT_FALSE(download("file:///etc/passwd", kqmxReplyFullUrl).data);
}

TEST_F(qmxHttpFileDownloadTest, ALocalLoadHandsTheStoredFileBackAsItLies) {
  const std::string stored = FileService::storedFile("/web/a.htm", "<p>hi</p>", 9);
  ASSERT_NE(testsupport::writeWebSiteFile("web/a.htm.d", stored), "");
  const Result result = download("/web/a.htm", kqmxReplyLocalLoad);
  // The bytes equal the stored file, trailer included, and no gzip flag is added, unlike a cached
  // page load.
  EXPECT_EQ(text(result.data), stored);
  EXPECT_EQ(result.flags, kqmxReplyLocalLoad);
  EXPECT_FALSE(download("/web/missing.htm", kqmxReplyLocalLoad).data);
  EXPECT_TRUE(service_->requests().empty());
}

TEST_F(qmxHttpFileDownloadTest, AnUnreachableFileServiceGivesNoDataAndNoFile) {
  // The port is read while the service still runs and then passed explicitly, so download() does
  // not have to ask a stopped service for it.
  const uint16_t port = service_->port();
  service_->stop();
  const Result result = download("/web/a.htm", kCached, true, port);
  EXPECT_FALSE(result.data);
  EXPECT_FALSE(result.date);
  EXPECT_FALSE(storedFile("web/a.htm.d"));
}

TEST_F(qmxHttpFileDownloadTest, ReadingTheStoredFileOnlyCompletesOnTheMainQueue) {
  const std::string stored = FileService::storedFile("/web/index.htm", "<p>hi</p>", 9);
  ASSERT_NE(testsupport::writeWebSiteFile("web/index.htm.d", stored), "");
  std::vector<Result> results;
  // Completions arrive on the main thread, so results needs no lock. Blocking on a future as
  // download() does would stop the main loop from delivering them, hence the runFor() calls.
  const auto collect = [&results](std::optional<platform::Date> date, std::optional<Data> data,
                                  const std::string& mimeType, int flags) {
    EXPECT_TRUE(platform::RunLoop::isMainThread());
    results.push_back(Result{date, std::move(data), mimeType, flags});
  };
  // One at a time: each call runs on a queue of its own.
  qmxhttpfilecomplete("/web/", collect);
  // Waiting for the first result before starting the second call fixes the order, so results[0]
  // belongs to the page and results[1] to the image.
  ASSERT_TRUE(platform::RunLoop::main().runFor(30, [&] { return results.size() == 1; }));
  qmxhttpfilecomplete("/img/none.png", collect);
  ASSERT_TRUE(platform::RunLoop::main().runFor(30, [&] { return results.size() == 2; }));
  EXPECT_EQ(text(results[0].data), stored);
  EXPECT_EQ(results[0].mimeType, "text/html");
  EXPECT_EQ(results[0].flags, kqmxReplyGzip);
  EXPECT_FALSE(results[1].data);
  EXPECT_EQ(results[1].mimeType, "image/png");
  // The missing image still reports its type and the cache header flag; only the data is absent.
  EXPECT_EQ(results[1].flags, kqmxReplyCacheHeaders);
}

}  // namespace
