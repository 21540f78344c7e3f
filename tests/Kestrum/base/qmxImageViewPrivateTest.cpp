/*
 * Checks how remote images reach an image view, its cached file and its stored record, using a
 * real loopback HTTP server instead of the network. A test registers answers by request target,
 * starts one of the image calls on the fixture's view, and then runs the main loop until the call
 * lets go of that view and the write queue has drained. Only then are the results compared: the
 * colours noted at each completion, the bytes in the documents folder, the record in the user
 * defaults and the targets requested. Solid pictures stand for the possible sources, so one pixel
 * tells where the shown image came from.
 */
#include "Kestrum/base/qmxImageViewPrivate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxWebFileSource.h"
#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Image.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SavedGlobals.h"
#include "tests/support/TempAppBundle.h"

using platform::Array;
using platform::Color;
using platform::FileUtil;
using platform::Image;
using platform::ImageView;
using platform::Value;
using testsupport::LoopbackHttpServer;

namespace {

std::string png(const Color& color) {
  const platform::Data data = Image::withColor(color, {2, 2})->pngData();
  return std::string(data.begin(), data.end());
}

// Builds one PNG chunk: body length, four-letter type, body, checksum. Both numbers go out high
// byte first, so 4200 (0x1068) becomes 00 00 10 68.
void appendChunk(std::string& out, const char* type, const std::string& body) {
  const auto be32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  // The length counts the body alone, not the type, so IEND with its empty body gets 0.
  be32(static_cast<uint32_t>(body.size()));
  const std::string typed = std::string(type) + body;
  out += typed;
  // The checksum covers type and body but not the length, which is why the two are joined first.
  be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A valid, all-black one-bit grey PNG of side x side pixels: tiny on the wire, large once decoded.
std::string bigPng(uint32_t side) {
  std::string ihdr;
  for (uint32_t v : {side, side})
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<char>((v >> shift) & 0xFF));
  // The explicit length 5 is needed because the bytes contain zeros; built from the bare literal,
  // the string would end after the first byte.
  ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // depth 1, grey, deflate, no filter, no interlace
  // Each row is one filter byte plus its pixels packed eight to a byte, rounded up. For side 4200
  // that is 1 + 525 = 526 bytes a row and 2,209,200 bytes in all; zeros mean no filter and black
  // pixels.
  const std::string raw(static_cast<size_t>(side) * (1 + (side + 7) / 8), '\0');
  // compressBound gives the worst-case size for the buffer. compress then overwrites packedSize
  // with the length really used, and the resize below drops the unused tail, which must not end up
  // in the IDAT chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  std::string out("\x89PNG\r\n\x1A\n", 8);
  appendChunk(out, "IHDR", ihdr);
  appendChunk(out, "IDAT", packed);
  appendChunk(out, "IEND", "");
  return out;
}

// The colour of the top-left pixel, or nothing for no image.
std::optional<Image::Pixel> colourOf(const std::shared_ptr<const Image>& image) {
  if (!image) return std::nullopt;
  return image->pixelAt(0, 0);
}

// Opaque pixels matching Color::red(), blue() and green(). In these tests green is the bundled
// placeholder, while red mostly stands for a cached copy and blue for a download.
const Image::Pixel kRed{255, 0, 0, 255};
const Image::Pixel kBlue{0, 0, 255, 255};
const Image::Pixel kGreen{0, 255, 0, 255};

// Gives one fixed answer for every path, whatever is on disk, and keeps the paths it was asked
// about. FileExists is const, so the list and its lock are mutable.
class FakeWebFiles : public qmxWebFileSource {
 public:
  explicit FakeWebFiles(bool answer) : answer_(answer) {}
  bool FileExists(const std::string& path) const override {
    std::lock_guard lock(mutex_);
    asked_.push_back(path);
    return answer_;
  }
  std::vector<std::string> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  bool answer_;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> asked_;
};

// Member order matters here: the server's handler uses mutex_ and routes_, so both are declared
// before server_ and outlive it on destruction.
class qmxImageViewPrivateTest : public testing::Test {
 protected:
  void SetUp() override {
    g_nSkinType = 0;
    g_qmxLogLevel = 1;
    qmxSetWebFileSource(nullptr);
    // Tests that pass a name ending in holder.png therefore have a green placeholder to fall back
    // on.
    app_.writeBundleFile("image/holder.png", png(Color::green()));
  }
  void TearDown() override {
    // An empty block run with sync returns once the saves queued before it are finished, so none
    // of them runs on into the removal of the fixture's folders.
    qmxImageFileWriteQueue()->sync([] {});
    qmxSetWebFileSource(nullptr);
  }

  // Answers `target` (path and query as sent); an unknown target gets 404.
  void route(const std::string& target, int status, std::string body) {
    std::lock_guard lock(mutex_);
    LoopbackHttpServer::Response response;
    response.status = status;
    response.body = std::move(body);
    // Assigning replaces an earlier answer for the same target, which lets the looped tests reuse
    // one target with a new body per case.
    routes_[target] = std::move(response);
  }
  std::string url(const std::string& target) const { return server_.url(target); }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.target);
    return out;
  }

  // Every completion notes what the image view shows at that moment.
  qmxImageCompletion noteShown() {
    // shown_ has no lock, so this relies on completions running on the thread that runs the test
    // and its main loop. An empty entry means the call completed while the view had no image.
    return [this] { shown_.push_back(colourOf(view_->image())); };
  }
  // A call is over once its last step has handed the image view back to the main queue;
  // then its saves are waited for.
  void waitDone() {
    // A use count of 1 means that only the fixture still holds the view. A test that keeps another
    // copy of view_ would make this wait run into its limit.
    ASSERT_TRUE(platform::RunLoop::main().runFor(30, [&] { return view_.use_count() == 1; }));
    qmxImageFileWriteQueue()->sync([] {});
  }

  std::string cache(const std::string& file) const { return FileUtil::join(app_.documents(), file); }
  // The record is keyed by the file name as passed to the call. It is null when nothing was saved,
  // [path] after the Ex form and [version, path] after the versioned forms.
  Value record(const std::string& file) const { return platform::UserDefaults::standard()->objectForKey(file); }
  // A missing log reads as empty text, so checking that something is absent proves little unless
  // another check finds an expected line.
  std::string logText() const {
    return FileUtil::readTextFile(FileUtil::join(platform::AppFolders::home(), "qmxLog/qmxLog.file"), 1 << 20)
        .value_or("");
  }

  testsupport::SavedGlobals globals_;  // the skin and log level SetUp assigns
  testsupport::TempAppBundle app_;
  std::mutex mutex_;
  std::map<std::string, LoopbackHttpServer::Response> routes_;
  LoopbackHttpServer server_{[this](const LoopbackHttpServer::Request& request) {
    std::lock_guard lock(mutex_);
    auto found = routes_.find(request.target);
    if (found != routes_.end()) return found->second;
    LoopbackHttpServer::Response missing;
    missing.status = 404;
    missing.body = "not here";
    return missing;
  }};
  std::shared_ptr<ImageView> view_ = platform::View::create<ImageView>();
  std::vector<std::optional<Image::Pixel>> shown_;
};

// The bodies isolate the reason for each refusal: the 404 carries a valid picture, and the
// oversized body begins with one, so neither is refused for bad image data. The last case is small
// to send but decodes to 4200 x 4200 = 17,640,000 pixels.
TEST_F(qmxImageViewPrivateTest, LoadShowsOnlyWhatDecodesWithinTheCapsAndAlwaysCompletes) {
  struct Case {
    const char* why;
    int status;
    std::string body;
    std::optional<Image::Pixel> want;
  };
  const Case cases[] = {
      {"an image", 200, png(Color::red()), kRed},
      {"not found", 404, png(Color::red()), std::nullopt},
      {"no image data", 200, "<html>oops</html>", std::nullopt},
      {"empty body", 200, "", std::nullopt},
      {"body above the cap", 200, png(Color::red()) + std::string(kQmxRemoteImageMaxBytes, 'x'), std::nullopt},
      {"too many pixels once decoded", 200, bigPng(4200), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    shown_.clear();
    // Without this, the red picture of the first case would still be in the view and hide that a
    // later load showed nothing.
    view_->setImage(nullptr);
    route("/img", c.status, c.body);
    loadImageFromURL(view_, url("/img"), noteShown());
    waitDone();
    // Comparing the whole list also proves that the completion ran exactly once, on failure as on
    // success.
    EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{c.want}));
  }
}

TEST_F(qmxImageViewPrivateTest, ExFormWithoutCacheOrNetworkShowsThePlaceholderOnce) {
  // The entry is stored by hand under the lock because route() sets only status and body, not the
  // action.
  LoopbackHttpServer::Response close;
  close.action = LoopbackHttpServer::Response::Action::Close;
  {
    std::lock_guard lock(mutex_);
    routes_["/img"] = close;
  }
  // The placeholder is named by the last component of the file name.
  setImageFromUrlEx(view_, url("/img"), "ads/holder.png", noteShown());
  waitDone();
  // One entry: the placeholder step completes, and the failed download adds no second completion.
  EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{kGreen}));
  EXPECT_FALSE(FileUtil::exists(cache("ads/holder.png")));
  EXPECT_TRUE(record("ads/holder.png").isNull());
}

TEST_F(qmxImageViewPrivateTest, ExFormShowsTheCachedCopyThenSavesAndShowsTheDownload) {
  app_.writeDocumentsFile("logo.png", png(Color::red()));
  route("/logo", 200, png(Color::blue()));
  setImageFromUrlEx(view_, url("/logo"), "logo.png", noteShown());
  waitDone();
  // Two completions for one call: the first sees the cached red, the second the downloaded blue.
  EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{kRed, kBlue}));
  EXPECT_EQ(FileUtil::readTextFile(cache("logo.png"), 1 << 20), png(Color::blue()));
  EXPECT_EQ(record("logo.png"), Value(Array{Value(cache("logo.png"))}));
}

// The target has no route, so the download ends in a 404 and the single completion comes from the
// cache step. The view is not cleared between cases: the garbage case starts with green showing
// and expects no image, so a found but undecodable file empties the view and brings no
// placeholder.
TEST_F(qmxImageViewPrivateTest, ExFormCachedFileStates) {
  struct Case {
    const char* why;
    std::optional<std::string> cached;  // nothing: no file
    std::optional<Image::Pixel> first;
  };
  const Case cases[] = {
      {"an empty file counts as missing", "", kGreen},
      {"a file that is no image counts as found", "garbage", std::nullopt},
      {"no file", std::nullopt, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    shown_.clear();
    // Removes what the previous case left, since the last case writes no file and must find none.
    FileUtil::remove(cache("holder.png"));
    if (c.cached) app_.writeDocumentsFile("holder.png", *c.cached);
    setImageFromUrlEx(view_, url("/missing"), "holder.png", noteShown());
    waitDone();
    EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{c.first}));
  }
}

TEST_F(qmxImageViewPrivateTest, CachedCopyIsLookedForThroughTheWebFileSource) {
  app_.writeDocumentsFile("holder.png", png(Color::red()));
  // The red file is on disk but the source denies it, so green proves that the source decides and
  // not the disk. The asked list then shows one query, made with the full path in the documents
  // folder.
  auto files = std::make_shared<FakeWebFiles>(false);
  qmxSetWebFileSource(files);
  setImageFromUrlEx(view_, "", "holder.png", noteShown());
  waitDone();
  EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{kGreen}));
  EXPECT_EQ(files->asked(), std::vector<std::string>{cache("holder.png")});
}

TEST_F(qmxImageViewPrivateTest, NamesThatLeaveTheDocumentsFolderCacheNothing) {
  route("/img", 200, png(Color::blue()));
  // Both "../evil.png" and this absolute path lead to the same place next to the documents folder,
  // so the single check after the loop covers both.
  const std::string outside = FileUtil::join(FileUtil::parentFolder(app_.documents()), "evil.png");
  for (const std::string& name : std::vector<std::string>{"../evil.png", outside, "a\\evil.png", "a/./evil.png"}) {
    SCOPED_TRACE(name);
    shown_.clear();
    setImageFromUrlEx(view_, url("/img"), name, noteShown());
    waitDone();
    EXPECT_EQ(shown_.back(), kBlue);  // shown, not cached
    EXPECT_TRUE(record(name).isNull());
  }
  EXPECT_FALSE(FileUtil::exists(outside));
}

TEST_F(qmxImageViewPrivateTest, UndecodableDownloadIsLoggedWithoutItsQuery) {
  route("/img?token=s3cret", 200, "not an image");
  setImageFromUrlEx(view_, url("/img?token=s3cret"), "holder.png", noteShown());
  waitDone();
  EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{kGreen}));
  const std::string log = logText();
  // Finding the message with the URL cut before its query shows that the log was really written;
  // the absence check below would also pass on an empty log.
  EXPECT_TRUE(platform::contains(log, "图片下载失败: " + url("/img")));
  EXPECT_FALSE(platform::contains(log, "s3cret"));
}

// The stored version is appended to the version URL, and the image is fetched when the answer
// names a different one. With [2, path] stored, /ver?v=2 is requested; an answer of 3 leads to
// /new and the record [3, path]. The test is for difference, not for greater: an answer without a
// version counts as 0 and still replaces a stored 2.
TEST_F(qmxImageViewPrivateTest, VersionedFormFetchesOnlyANewVersion) {
  struct Case {
    const char* why;
    Value stored;  // the record before the call
    std::string answer;
    bool fetched;
    Value want;  // the record after the call
  };
  const std::string path = cache("holder.png");
  const std::string image = url("/new");
  const Value ex(Array{Value(path)});
  const Case cases[] = {
      {"tagged, same version", Value(Array{Value(3), Value(path)}),
       "<x><img_url>" + image + "</img_url><img_version>3</img_version></x>", false,
       Value(Array{Value(3), Value(path)})},
      {"tagged, newer version", Value(Array{Value(2), Value(path)}),
       "<img_url>" + image + "</img_url><img_version>3</img_version>", true, Value(Array{Value(3), Value(path)})},
      {"plain answer", Value(), image + "|4", true, Value(Array{Value(4), Value(path)})},
      {"no version tag: version 0, same as none stored", Value(), "<img_url>" + image + "</img_url>", false,
       Value()},
      {"no version tag against a stored version", Value(Array{Value(2), Value(path)}),
       "<img_url>" + image + "</img_url>", true, Value(Array{Value(0), Value(path)})},
      {"an Ex record reads as version 0", ex, image + "|0", false, ex},
      {"neither tags nor separator", Value(), image, false, Value()},
  };
  route("/new", 200, png(Color::blue()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    shown_.clear();
    FileUtil::remove(path);
    platform::UserDefaults::standard()->set("holder.png", c.stored);
    // Mirrors the version the call is expected to send. A one-element record holds just a path, so
    // element 0 is read as a version only when there are at least two; otherwise 0 is sent.
    const std::string versionTarget = platform::format("/ver?v=%d", c.stored.isArray() && c.stored.asArray()->size() > 1
                                                                       ? (*c.stored.asArray())[0].intValue()
                                                                       : 0);
    route(versionTarget, 200, c.answer);
    // The server's request list grows across all cases, so the count taken here marks where this
    // case's requests begin.
    const size_t before = server_.requests().size();
    setImageFromUrl(view_, url("/ver?v="), "holder.png", noteShown());
    waitDone();
    std::vector<std::string> want = {versionTarget};
    if (c.fetched) want.push_back("/new");
    const std::vector<std::string> all = targets();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<ptrdiff_t>(before), all.end()), want);
    EXPECT_EQ(record("holder.png"), c.want);
    // The file was removed before the call, so the placeholder comes first in every case; a fetch
    // adds a second completion with the new picture.
    if (c.fetched) {
      EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{kGreen, kBlue}));
      EXPECT_EQ(FileUtil::readTextFile(path, 1 << 20), png(Color::blue()));
    } else {
      EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{kGreen}));
    }
  }
}

TEST_F(qmxImageViewPrivateTest, TarnFormSavesANewerImageWithoutShowingIt) {
  app_.writeDocumentsFile("holder.png", png(Color::red()));
  route("/ver?v=0", 200, url("/new") + "|5");
  route("/new", 200, png(Color::blue()));
  setImageFromUrlForTarn(view_, url("/ver?v="), "holder.png", noteShown());
  waitDone();
  // The second completion follows the save, yet the view still shows the old red picture, while
  // the record already names version 5.
  EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{kRed, kRed}));
  EXPECT_EQ(colourOf(view_->image()), kRed);
  EXPECT_EQ(record("holder.png"), Value(Array{Value(5), Value(cache("holder.png"))}));

  // The next call shows it from the cache.
  route("/ver?v=5", 200, url("/new") + "|5");
  shown_.clear();
  setImageFromUrlForTarn(view_, url("/ver?v="), "holder.png", noteShown());
  waitDone();
  EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{kBlue}));
}

TEST_F(qmxImageViewPrivateTest, CurrentRecordWithoutItsFileShowsThePlaceholderAndFetchesNothing) {
  platform::UserDefaults::standard()->set("holder.png", Value(Array{Value(7), Value(cache("holder.png"))}));
  route("/ver?v=7", 200, url("/new") + "|7");
  // The image is available on the server, so its absence from the targets means it was not
  // requested rather than that it failed.
  route("/new", 200, png(Color::blue()));
  setImageFromUrl(view_, url("/ver?v="), "holder.png", noteShown());
  waitDone();
  EXPECT_EQ(shown_, (std::vector<std::optional<Image::Pixel>>{kGreen}));
  EXPECT_EQ(targets(), std::vector<std::string>{"/ver?v=7"});
}

TEST_F(qmxImageViewPrivateTest, VersionAnswerAboveItsCapIsIgnored) {
  // The answer starts out well formed and names a new version; the padding alone takes it past the
  // cap. No request for /new and no record show that it was dropped as a whole.
  route("/ver?v=0", 200, url("/new") + "|5" + std::string(kQmxVersionAnswerMaxBytes, ' '));
  route("/new", 200, png(Color::blue()));
  setImageFromUrl(view_, url("/ver?v="), "holder.png", noteShown());
  waitDone();
  EXPECT_EQ(targets(), std::vector<std::string>{"/ver?v=0"});
  EXPECT_TRUE(record("holder.png").isNull());
}

// Many calls for one file save different versions at once; afterwards the record names
// the version whose bytes are in the file.
TEST_F(qmxImageViewPrivateTest, ConcurrentSavesLeaveFileAndRecordInAgreement) {
  constexpr int kCalls = 12;
  std::vector<std::string> images;
  for (int k = 1; k <= kCalls; ++k) {
    // Each picture has its own red level, k out of 255, so its bytes identify the version. Version
    // k is stored at index k - 1.
    images.push_back(png(Color(k / 255.0, 0, 0)));
    route(platform::format("/img%d", k), 200, images.back());
  }
  // Each version request names the next image and its number as version.
  std::atomic<int> next = 0;
  // A second server ignores the target and numbers requests by arrival: the first gets 1, the
  // twelfth 12, and a thirteenth would wrap to 1. The counter is atomic because requests may be
  // handled at the same time.
  LoopbackHttpServer versions([&](const LoopbackHttpServer::Request&) {
    const int k = next.fetch_add(1) % kCalls + 1;
    LoopbackHttpServer::Response response;
    response.body = url(platform::format("/img%d", k)) + platform::format("|%d", k);
    return response;
  });

  std::vector<std::shared_ptr<ImageView>> views;
  for (int i = 0; i < kCalls; ++i) {
    views.push_back(platform::View::create<ImageView>());
    setImageFromUrl(views.back(), versions.url("/ver?v="), "holder.png", {});
  }
  // waitDone watches only view_, so the same wait is done here for every view: each call is over
  // when the vector holds the last reference.
  ASSERT_TRUE(platform::RunLoop::main().runFor(60, [&] {
    for (const auto& v : views)
      if (v.use_count() > 1) return false;
    return true;
  }));
  qmxImageFileWriteQueue()->sync([] {});

  const Value saved = record("holder.png");
  ASSERT_TRUE(saved.isArray());
  // Which version is saved last is not fixed, so any from 1 to 12 is accepted. What must hold is
  // the pairing: a record with version 5 requires the file to contain images[4].
  const int version = (*saved.asArray())[0].intValue();
  ASSERT_GE(version, 1);
  ASSERT_LE(version, kCalls);
  EXPECT_EQ(FileUtil::readTextFile(cache("holder.png"), 1 << 20), images[static_cast<size_t>(version - 1)]);
}

}  // namespace
