/*
 * Checks the process-wide cache that finds a page by its web path and drops it by the stored file
 * it was read from. A reader takes the generation before reading and hands it to insert, which
 * refuses the page if something was forgotten meanwhile. Pages beyond the byte cap are dropped by
 * last use, and a find counts as a use. As the cache is shared, the fixture empties it around each
 * test.
 */
#include "Kestrum/qmxServer/qmxHTTPPageCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/FileUtil.h"
#include "tests/support/TempFolder.h"

namespace {

using Page = qmxHTTPPageCache::Page;

// The shared cache, emptied, with a cap of its own for the test and the old one back after.
class qmxHTTPPageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_.forgetAll();
    savedLimit_ = cache_.limitBytes();
  }
  void TearDown() override {
    cache_.forgetAll();
    cache_.setLimitBytes(savedLimit_);
  }

  // A page read from <folder>/<relative>.d, with a body of `bodyBytes` bytes.
  Page page(const std::string& relative, size_t bodyBytes = 10) const {
    const std::string stored = folder_.path() + "/" + relative + ".d";
    platform::FileUtil::createPrivateFolder(platform::FileUtil::parentFolder(stored));
    // The file's content differs from the body on purpose: the cache hands back the body given to
    // it.
    platform::FileUtil::writeAtomically(stored, std::string("x1234"));
    return Page{stored, platform::Data(bodyBytes, 'b'), "text/html", 0x21, platform::Date{1700000000}, {}, -1};
  }

  qmxHTTPPageCache& cache_ = qmxHTTPPageCache::shared();
  testsupport::TempFolder folder_;
  size_t savedLimit_ = 0;
};

TEST_F(qmxHTTPPageCacheTest, AKeptPageIsFoundByItsWebPath) {
  cache_.insert("/web/a.htm", page("web/a.htm", 3), cache_.generation());
  const auto found = cache_.find("/web/a.htm");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->body, platform::Data(3, 'b'));
  EXPECT_EQ(found->mimeType, "text/html");
  EXPECT_EQ(found->flags, 0x21);
  EXPECT_FALSE(cache_.find("/web/A.htm")) << "keys are the routing's lower-cased paths";
  EXPECT_FALSE(cache_.find("/web/b.htm"));
  EXPECT_EQ(cache_.count(), 1u);
}

TEST_F(qmxHTTPPageCacheTest, AReadOverlappingAChangeIsNotKept) {
  const uint64_t before = cache_.generation();
  // The forgotten file is another one, yet the insert below is refused: the generation covers the
  // whole cache, not a single path. A page read after the change is kept.
  cache_.forget(folder_.path() + "/web/other.htm.d");
  cache_.insert("/web/a.htm", page("web/a.htm"), before);
  EXPECT_FALSE(cache_.find("/web/a.htm"));
  cache_.insert("/web/a.htm", page("web/a.htm"), cache_.generation());
  EXPECT_TRUE(cache_.find("/web/a.htm"));
}

TEST_F(qmxHTTPPageCacheTest, ForgettingAFileOrAFolderDropsThePagesReadFromIt) {
  struct Case {
    const char* why;
    std::string forgotten;  // below the test folder
    bool aKept;             // web/a.htm
    bool bKept;             // web/sub/b.htm
    bool cKept;             // webx/c.htm
  };
  // Paths are compared by whole folder names after ".." is resolved. So "webx/../web/sub/b.htm.d"
  // drops b.htm alone, and "we" drops nothing although "web" begins with it.
  const Case kCases[] = {
      {"the stored file", "web/a.htm.d", false, true, true},
      {"its folder, and what is below it", "web", false, false, true},
      {"a spelling with a way back", "webx/../web/sub/b.htm.d", true, false, true},
      {"a name that only begins the same", "we", true, true, true},
      {"the file without its suffix is another file", "web/a.htm", true, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    cache_.forgetAll();
    // The generation is read anew for each insert, because the forgetting in the round before
    // would make a saved one stale.
    cache_.insert("/web/a.htm", page("web/a.htm"), cache_.generation());
    cache_.insert("/web/sub/b.htm", page("web/sub/b.htm"), cache_.generation());
    cache_.insert("/webx/c.htm", page("webx/c.htm"), cache_.generation());
    cache_.forget(folder_.path() + "/" + c.forgotten);
    EXPECT_EQ(static_cast<bool>(cache_.find("/web/a.htm")), c.aKept);
    EXPECT_EQ(static_cast<bool>(cache_.find("/web/sub/b.htm")), c.bKept);
    EXPECT_EQ(static_cast<bool>(cache_.find("/webx/c.htm")), c.cKept);
  }
}

TEST_F(qmxHTTPPageCacheTest, APageReadThroughALinkIsNotKept) {
  Page real = page("web/a.htm");
  std::filesystem::create_directory_symlink(folder_.path() + "/web", folder_.path() + "/alias");
  // The page is otherwise one that would be kept, so the refusal can come from the linked path
  // alone.
  real.storedPath = folder_.path() + "/alias/a.htm.d";
  cache_.insert("/alias/a.htm", real, cache_.generation());
  EXPECT_FALSE(cache_.find("/alias/a.htm")) << "a write under the plain name would not reach it";
}

TEST_F(qmxHTTPPageCacheTest, TheCapDropsThePageUsedLongestAgo) {
  const Page one = page("web/1.htm", 1000);
  // The cost of a page is measured, not taken as 1000, so the test holds whatever the cache counts
  // besides the body.
  const size_t each = [&] {
    cache_.insert("/web/1.htm", one, cache_.generation());
    const size_t bytes = cache_.bytes();
    cache_.forgetAll();
    return bytes;
  }();
  // Room for three pages but not four: if a page cost 1200 bytes, the cap would be 4200, three
  // would take 3600 and four 4800.
  cache_.setLimitBytes(3 * each + each / 2);
  for (const char* name : {"1", "2", "3"}) {
    const std::string path = std::string("/web/") + name + ".htm";
    cache_.insert(path, page(path.substr(1), 1000), cache_.generation());
  }
  ASSERT_TRUE(cache_.find("/web/1.htm"));  // used now: "2" is the one used longest ago
  cache_.insert("/web/4.htm", page("web/4.htm", 1000), cache_.generation());
  EXPECT_TRUE(cache_.find("/web/1.htm"));
  EXPECT_FALSE(cache_.find("/web/2.htm"));
  EXPECT_TRUE(cache_.find("/web/3.htm"));
  EXPECT_TRUE(cache_.find("/web/4.htm"));
  EXPECT_LE(cache_.bytes(), cache_.limitBytes());

  cache_.insert("/web/big.htm", page("web/big.htm", 4 * each), cache_.generation());
  EXPECT_FALSE(cache_.find("/web/big.htm")) << "larger than the whole cap";
  EXPECT_EQ(cache_.count(), 3u) << "and nothing was dropped for it";

  // Lowering the cap drops pages at once. One and a half pages leave room for one, and "4" stays
  // because the finds above touched it last.
  cache_.setLimitBytes(each + each / 2);
  EXPECT_EQ(cache_.count(), 1u);
  EXPECT_TRUE(cache_.find("/web/4.htm"));
}

}  // namespace
