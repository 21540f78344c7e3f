/*
 * Checks which file imageQmxNamed picks for a name and when a remembered choice is given up. The
 * tests place PNG files of different widths in up to four places, ask for a name and tell from the
 * width which file was used. Skin type and bundle name are globals that steer the search, so tests
 * that change them depend on their being put back. The later tests age the files, so that lookups
 * are remembered, and then change them inside or between drawing passes.
 */
#include "Kestrum/base/qmxImagePrivate.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/FileUtil.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ViewRenderer.h"
#include "tests/support/TempAppBundle.h"

using platform::Color;
using platform::FileUtil;
using platform::Image;

namespace {

// Listed in the order in which the places are searched, from the downloaded copy to the main
// bundle.
enum class Where { Documents, Resources, Fallback, MainBundle };

const char* whereName(Where w) {
  switch (w) {
    case Where::Documents: return "documents copy";
    case Where::Resources: return "resource bundle";
    case Where::Fallback: return "fallback bundle";
    case Where::MainBundle: return "main bundle";
  }
  return "";
}

// A PNG whose pixel width tells the files apart.
std::string pngOfWidth(int width) {
  // At scale 1 a point is a pixel, so the requested width is the one read back with pixelWidth().
  const platform::Data bytes = Image::withColor(Color::red(), {static_cast<double>(width), 1}, 1)->pngData();
  return std::string(bytes.begin(), bytes.end());
}

platform::Environment unitScaleScreen() {
  platform::Environment env;
  env.screenScale = 1;  // the named lookup would otherwise prefer "@2x" files on its own
  return env;
}

struct Placed {
  Where where;
  std::string file;
};

class qmxImagePrivateTest : public testing::Test {
 protected:
  // The cache of named images outlives a test; without clearing it, an image from an earlier test
  // could answer for a file of the same name.
  void SetUp() override { Image::clearNamedCache(); }
  void TearDown() override {
    g_nSkinType = 0;
    Image::clearNamedCache();
  }

  // The same file name lands in the folder that belongs to the place: an image folder for the
  // first three, the top level for the main bundle. The path is returned so that a test can remove
  // or rewrite the file.
  std::string write(Where where, const std::string& file, const std::string& bytes) const {
    switch (where) {
      case Where::Documents: return app.writeDocumentsFile("qmx_iphone.bundle/image/" + file, bytes);
      case Where::Resources: return app.writeBundleFile("image/" + file, bytes);
      case Where::Fallback: return app.writeBundleFile("image/" + file, bytes, "qmx");
      case Where::MainBundle: {
        const std::string path = app.mainBundle() + "/" + file;
        FileUtil::writeAtomically(path, bytes);
        return path;
      }
    }
    return "";
  }

  // Puts every file of `order` in place, each with its own width, then takes the winner
  // away again and again: the lookup must find them exactly in this order, then nothing.
  void expectSearchOrder(std::string_view name, std::string_view add, const std::vector<Placed>& order,
                         const std::vector<Placed>& neverUsed = {}) const {
    std::vector<std::string> paths;
    // Widths start at 1 and follow the expected order, so the width of a found image names its
    // place in the list.
    for (size_t i = 0; i < order.size(); ++i)
      paths.push_back(write(order[i].where, order[i].file, pngOfWidth(static_cast<int>(i) + 1)));
    // The width of 999 lies beyond the widths used in the lists, so a wrongly chosen file shows up
    // at once.
    for (const Placed& p : neverUsed) write(p.where, p.file, pngOfWidth(999));
    for (size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE(std::string(whereName(order[i].where)) + " " + order[i].file);
      auto image = imageQmxNamed(name, add);
      ASSERT_TRUE(image);
      EXPECT_EQ(image->pixelWidth(), static_cast<int>(i) + 1);
      // Taking the winner away makes the next file in the list the expected answer. The cache is
      // cleared as well, since the image just found could otherwise be returned again.
      FileUtil::remove(paths[i]);
      Image::clearNamedCache();
    }
    EXPECT_FALSE(imageQmxNamed(name, add)) << "only never-used files are left";
  }

  testsupport::TempAppBundle app;
  platform::Environment::Scope screen{unitScaleScreen()};
};

// The place is the outer loop: all variants in one folder come before the first variant in the
// next. With the eight names of the skin test this gives 3 * 8 + 8 = 32 files to find in turn.
std::vector<Placed> inEveryPlace(const std::vector<std::string>& repoFiles, const std::vector<std::string>& mainFiles) {
  std::vector<Placed> all;
  for (Where w : {Where::Documents, Where::Resources, Where::Fallback})
    for (const std::string& f : repoFiles) all.push_back({w, f});
  for (const std::string& f : mainFiles) all.push_back({Where::MainBundle, f});
  return all;
}

TEST_F(qmxImagePrivateTest, WithASkinTheSkinVariantsComeFirstInEachFolderThenThePlainOnes) {
  g_nSkinType = 1;
  const std::vector<std::string> files = {
      "QMXTabBarBG_1.png",  "QMXTabBarBG_1@2x.png", "QMXTabBarBG_1.9.png", "QMXTabBarBG_1.9@2x.png",
      "QMXTabBarBG.png",    "QMXTabBarBG@2x.png",   "QMXTabBarBG.9.png",   "QMXTabBarBG.9@2x.png",
  };
  expectSearchOrder("QMXTabBarBG.png", "", inEveryPlace(files, files));
}

TEST_F(qmxImagePrivateTest, WithoutASkinOnlyThePlainVariantsAreTried) {
  g_nSkinType = 0;
  const std::vector<std::string> files = {"icon.png", "icon@2x.png", "icon.9.png", "icon.9@2x.png"};
  // Skin type 0 means no suffix at all, so files ending in "_0" must stay unused even when nothing
  // else is left.
  const std::vector<Placed> never = {{Where::Documents, "icon_0.png"}, {Where::MainBundle, "icon_0.png"}};
  expectSearchOrder("icon.png", "", inEveryPlace(files, files), never);
}

TEST_F(qmxImagePrivateTest, NamesSplitAtTheLastDotAndTakeTheAddition) {
  struct Case {
    const char* why;
    int skin;
    const char* name;
    const char* add;
    std::vector<std::string> files;
  };
  // The name is cut at its last dot, so "bg.9.png" has the base "bg.9" and its nine-patch variant
  // is "bg.9.9.png". The addition joins the base before the skin suffix: "star", "_sel" and skin 1
  // give "star_sel_1.png".
  const Case cases[] = {
      {"no extension means png", 0, "arrow", "", {"arrow.png", "arrow@2x.png", "arrow.9.png", "arrow.9@2x.png"}},
      {"two dots: the base keeps the first", 0, "bg.9.png", "", {"bg.9.png", "bg.9@2x.png", "bg.9.9.png"}},
      {"another extension", 0, "pic.jpg", "", {"pic.jpg", "pic@2x.jpg"}},
      {"the addition goes before the skin suffix", 1, "star.png", "_sel",
       {"star_sel_1.png", "star_sel_1@2x.png", "star_sel.png", "star_sel.9@2x.png"}},
      {"a skin of 2", 2, "tab.png", "", {"tab_2.png", "tab_2.9.png", "tab.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    g_nSkinType = c.skin;
    std::vector<Placed> order;
    for (const std::string& f : c.files) order.push_back({Where::Resources, f});
    expectSearchOrder(c.name, c.add, order);
  }
}

TEST_F(qmxImagePrivateTest, TheFirstFolderHoldingAnyCandidateWins) {
  g_nSkinType = 2;
  write(Where::Fallback, "icon_2.png", pngOfWidth(7));
  // The plain file in the documents folder beats the skin variant in the fallback bundle: the
  // folder counts for more than the skin.
  write(Where::Documents, "icon.png", pngOfWidth(3));
  auto image = imageQmxNamed("icon.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 3);
}

TEST_F(qmxImagePrivateTest, AFileThatDoesNotDecodeEndsTheFolderSearchAndFallsToTheNamedLookup) {
  // The search goes by the existence of a file. Once this one is found the later folders are not
  // asked, and after decoding fails only the main bundle remains, which is why the image of width
  // 5 is never returned.
  write(Where::Documents, "icon.png", "not a png");
  write(Where::Resources, "icon.png", pngOfWidth(5));
  EXPECT_FALSE(imageQmxNamed("icon.png")) << "the resource bundle is not asked after a found file";
  write(Where::MainBundle, "icon.png", pngOfWidth(6));
  auto image = imageQmxNamed("icon.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 6);
}

TEST_F(qmxImagePrivateTest, TheDownloadedCopyFollowsTheBundleName) {
  g_nsBundlename = "other";
  write(Where::Documents, "icon.png", pngOfWidth(4));  // under qmx_iphone.bundle: not looked at
  app.writeDocumentsFile("other.bundle/image/icon.png", pngOfWidth(8));
  auto image = imageQmxNamed("icon.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 8);
  // TearDown does not restore the bundle name, so it is put back here for the tests that follow.
  g_nsBundlename = "qmx_iphone";
}

TEST_F(qmxImagePrivateTest, NamesThatLeaveTheirFolderGiveNoImage) {
  // The path climbs out of the image folder, so the file ends up at the top of the resource
  // bundle, just where the first names below would lead if they were followed.
  write(Where::Resources, "../secret.png", pngOfWidth(2));
  write(Where::MainBundle, "secret.png", pngOfWidth(2));
  const std::string outside = app.home() + "/outside.png";
  FileUtil::writeAtomically(outside, pngOfWidth(2));
  // Shows that the plain name works, so the refusals below are due to the form of the name and not
  // to a missing file.
  ASSERT_TRUE(imageQmxNamed("secret.png")) << "the file itself is there";

  struct Case {
    const char* name;
    const char* add;
  };
  const Case cases[] = {
      {"../secret.png", ""},  {"image/../../secret.png", ""}, {"x.png", "/../../secret"},
      {"a\\b.png", ""},       {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "+" + c.add);
    EXPECT_FALSE(imageQmxNamed(c.name, c.add));
  }
  EXPECT_FALSE(imageQmxNamed(outside));
  // The explicit length of 11 keeps the zero byte inside the name. Cut at that byte, the name
  // would be "secret", for which a file exists.
  EXPECT_FALSE(imageQmxNamed(std::string_view("secret\0.png", 11)));
}

TEST_F(qmxImagePrivateTest, ImagePathLooksInOneGivenBundle) {
  const std::string bundle = app.bundlePath("qmx");
  g_nSkinType = 1;
  // The bundle path can be formed before the folder exists; the lookup then finds nothing.
  EXPECT_EQ(qmxImagePath(bundle, "btn", "png"), std::nullopt) << "the bundle does not exist yet";
  const std::string plain2x = write(Where::Fallback, "btn@2x.png", pngOfWidth(1));
  EXPECT_EQ(qmxImagePath(bundle, "btn", "png"), plain2x);
  const std::string skin9 = write(Where::Fallback, "btn_1.9.png", pngOfWidth(1));
  // Even the nine-patch skin variant goes before the plain "@2x" file found a moment ago, and the
  // new file is noticed at once. With the skin back at 0 the plain one wins again.
  EXPECT_EQ(qmxImagePath(bundle, "btn", "png"), skin9);
  EXPECT_EQ(qmxImagePath(bundle, "btn", "jpg"), std::nullopt);
  EXPECT_EQ(qmxImagePath(bundle, "../image/btn", "png"), std::nullopt);
  g_nSkinType = 0;
  EXPECT_EQ(qmxImagePath(bundle, "btn", "png"), plain2x);
  EXPECT_EQ(qmxImagePath(app.home() + "/missing", "btn", "png"), std::nullopt);
  EXPECT_EQ(qmxImagePath(plain2x, "btn", "png"), std::nullopt) << "a file is no bundle";
}

TEST_F(qmxImagePrivateTest, ColourImagesAreOnePixel) {
  auto image = qmxCreateImageWithColor(Color(0, 0, 1, 1));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 1);
  EXPECT_EQ(image->pixelHeight(), 1);
  EXPECT_EQ(image->scale(), 1);
  // Colour parts from 0 to 1 become bytes from 0 to 255, so full blue reads 0, 0, 255, 255.
  EXPECT_EQ(image->pixelAt(0, 0), (Image::Pixel{0, 0, 255, 255}));
  EXPECT_EQ(qmxCreateImageWithColor(Color::clear())->pixelAt(0, 0).a, 0);
}

}  // namespace

// Every file and folder under `root` last changed `secondsAgo` ago: lookups made over such
// a tree are remembered (a fresher time could hide a second change in the same clock step).
void ageFolder(const std::string& root, int secondsAgo) {
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    std::filesystem::last_write_time(entry.path(), when);
  // The iterator visits what is inside the root but not the root itself, so the root gets its time
  // separately.
  std::filesystem::last_write_time(root, when);
}

void ageTree(const testsupport::TempAppBundle& app, int secondsAgo) {
  ageFolder(app.home(), secondsAgo);
  ageFolder(app.mainBundle(), secondsAgo);
}

TEST_F(qmxImagePrivateTest, ARememberedLookupSeesEveryChangeOfItsFilesAndFolders) {
  struct Case {
    const char* change;
    // Given the image's base name and the path of its file in the resource bundle.
    std::function<void(const std::string& base, const std::string& resource)> apply;
    int width;  // of the image found afterwards
  };
  // The file starts with width 1 and the fallback copy has width 2, so the expected width tells
  // what the lookup did: 3 and 4 come from new content in the same file, 5 from the documents copy
  // that goes first, and 2 from falling back after the removal.
  const Case cases[] = {
      {"the file replaced",
       [this](const auto& base, const auto&) { write(Where::Resources, base + ".png", pngOfWidth(3)); }, 3},
      {"the file rewritten in place",
       [](const auto&, const auto& resource) {
         std::ofstream(resource, std::ios::binary | std::ios::trunc) << pngOfWidth(4);
       },
       4},
      {"a downloaded copy arrived",
       [this](const auto& base, const auto&) { write(Where::Documents, base + ".png", pngOfWidth(5)); }, 5},
      {"the file removed", [](const auto&, const auto& resource) { FileUtil::remove(resource); }, 2},
  };
  app.writeDocumentsFile("keep", "");  // the documents folder exists, the downloaded copy does not
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // A fresh name for each case keeps files left by the previous ones, such as the downloaded
    // copy, from answering.
    const std::string base = "icon" + std::to_string(++k);
    const std::string resource = write(Where::Resources, base + ".png", pngOfWidth(1));
    write(Where::Fallback, base + ".png", pngOfWidth(2));
    // A minute is old enough for the lookup to be remembered; with files just written, the check
    // for the same image below would not test the memory.
    ageTree(app, 60);
    const auto first = imageQmxNamed(base + ".png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 1);
    // Compares the pointers, not the pixels: an unchanged tree must give back the very same image
    // object.
    EXPECT_EQ(imageQmxNamed(base + ".png"), first) << "nothing changed: the same image";
    c.apply(base, resource);
    const auto after = imageQmxNamed(base + ".png");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pixelWidth(), c.width);
  }
}

TEST_F(qmxImagePrivateTest, WithinOneDrawingAChangeShowsFromTheNextDrawing) {
  write(Where::Resources, "icon.png", pngOfWidth(1));
  ageTree(app, 60);
  {
    // The pass lasts until the end of the block, and its end is what lets the new file be seen.
    const platform::DrawingPass pass;
    EXPECT_EQ(imageQmxNamed("icon.png")->pixelWidth(), 1);
    write(Where::Resources, "icon.png", pngOfWidth(2));
    EXPECT_EQ(imageQmxNamed("icon.png")->pixelWidth(), 1) << "files hold still while a screen is drawn";
  }
  const platform::DrawingPass next;
  EXPECT_EQ(imageQmxNamed("icon.png")->pixelWidth(), 2);
}

namespace {

// Changes to the files and folders of remembered lookups, made while screens are drawn:
// each must show from the next drawing, both where the folders are watched and where
// stamps are read instead (no inotify, or past its limits).
struct PassCase {
  const char* name;
  // Makes the tree the lookup of "icon.png" starts from (before it is aged).
  std::function<void(const testsupport::TempAppBundle&)> setup;
  std::function<void(const testsupport::TempAppBundle&)> change;
  int before;  // width of the image found before the change, 0 for none
  int after;
};

// A rename changes the entries of the parent folder while the files inside keep their own times.
// Looking at the image file alone would miss it.
void moveFolder(const std::string& from, const std::string& to) { std::filesystem::rename(from, to); }

std::string resourceImage(const testsupport::TempAppBundle& app, const std::string& file) {
  return app.bundlePath() + "/image/" + file;
}

// The resource bundle holds icon.png of width 1, the fallback bundle one of width 2.
void inResourcesAndFallback(const testsupport::TempAppBundle& app) {
  app.writeBundleFile("image/icon.png", pngOfWidth(1));
  app.writeBundleFile("image/icon.png", pngOfWidth(2), "qmx");
}

// A folder that does not exist yet matters as much as a file that does: several cases begin
// without the localisation folder, the downloaded bundle or its image folder, and create it later.
// The numbers are the widths found before and after; in "LastFileRemoved" the 0 stands for no
// image.
const PassCase kPassCases[] = {
    {"FileRewrittenInPlace", inResourcesAndFallback,
     [](const auto& app) {
       std::ofstream(resourceImage(app, "icon.png"), std::ios::binary | std::ios::trunc) << pngOfWidth(3);
     },
     1, 3},
    {"FileReplacedUnderTheSameName", inResourcesAndFallback,
     [](const auto& app) { FileUtil::writeAtomically(resourceImage(app, "icon.png"), pngOfWidth(3)); }, 1, 3},
    {"FileAddedThatNowWins", [](const auto& app) { app.writeBundleFile("image/icon@2x.png", pngOfWidth(1)); },
     [](const auto& app) { app.writeBundleFile("image/icon.png", pngOfWidth(3)); }, 1, 3},
    {"FileRemoved", inResourcesAndFallback, [](const auto& app) { FileUtil::remove(resourceImage(app, "icon.png")); },
     1, 2},
    {"LastFileRemoved", [](const auto& app) { app.writeBundleFile("image/icon.png", pngOfWidth(1)); },
     [](const auto& app) { FileUtil::remove(resourceImage(app, "icon.png")); }, 1, 0},
    {"LocalisationFolderAppears",
     [](const auto& app) {
       // Creates the image folder without a matching file, so the change adds just the
       // localisation folder and not the folder around it.
       app.writeBundleFile("image/other.png", pngOfWidth(1));
       app.writeBundleFile("image/icon.png", pngOfWidth(2), "qmx");
     },
     [](const auto& app) { app.writeBundleFile("image/Base.lproj/icon.png", pngOfWidth(4)); }, 2, 4},
    {"FileAddedToALocalisationFolder",
     [](const auto& app) {
       app.writeBundleFile("image/Base.lproj/other.png", pngOfWidth(1));
       app.writeBundleFile("image/icon.png", pngOfWidth(2), "qmx");
     },
     [](const auto& app) { app.writeBundleFile("image/Base.lproj/icon.png", pngOfWidth(4)); }, 2, 4},
    {"ImageFolderRenamedAway", inResourcesAndFallback,
     [](const auto& app) { moveFolder(app.bundlePath() + "/image", app.bundlePath() + "/image.old"); }, 1, 2},
    {"BundleRenamedAway", inResourcesAndFallback,
     [](const auto& app) { moveFolder(app.bundlePath(), app.bundlePath("old")); }, 1, 2},
    {"DownloadedCopyMovedIn",
     [](const auto& app) {
       app.writeBundleFile("image/icon.png", pngOfWidth(1));
       app.writeDocumentsFile("keep", "");
     },
     [](const auto& app) {
       // The copy is built under another name and then renamed, so the whole bundle appears in one
       // step.
       app.writeDocumentsFile("incoming/image/icon.png", pngOfWidth(5));
       moveFolder(app.documents() + "/incoming", app.documents() + "/qmx_iphone.bundle");
     },
     1, 5},
    {"DownloadedCopyGetsItsImageFolder",
     [](const auto& app) {
       app.writeBundleFile("image/icon.png", pngOfWidth(1));
       // The bundle folder exists beforehand but has no image folder, so the change happens one
       // level deeper than in the case above.
       app.writeDocumentsFile("qmx_iphone.bundle/keep", "");
     },
     [](const auto& app) { app.writeDocumentsFile("qmx_iphone.bundle/image/icon.png", pngOfWidth(5)); }, 1, 5},
};

struct PassParam {
  // Points into kPassCases, which lives as long as the program, so parameters may be copied
  // freely.
  const PassCase* c;
  bool watched;     // the folders may be watched; else stamps only
  bool duringPass;  // the change is made while a screen is drawn, else between two
};

std::string passParamName(const PassParam& p) {
  // GoogleTest accepts only letters, digits and underscores in these names, so the parts are
  // joined with underscores.
  return std::string(p.c->name) + (p.watched ? "_Watched" : "_Stamps") +
         (p.duringPass ? "_DuringADrawing" : "_BetweenDrawings");
}

// GoogleTest finds this function by its name and argument type and uses it to show the parameter;
// without it the raw bytes would be printed.
void PrintTo(const PassParam& p, std::ostream* os) { *os << passParamName(p); }

class qmxImagePassTest : public qmxImagePrivateTest, public testing::WithParamInterface<PassParam> {
 protected:
  void SetUp() override {
    qmxImagePrivateTest::SetUp();
    // The switch is not part of the fixture and would carry over to other tests, so TearDown turns
    // it off again.
    qmxImageLookupsByStampsOnlyForTesting(!GetParam().watched);
  }
  void TearDown() override {
    qmxImageLookupsByStampsOnlyForTesting(false);
    qmxImagePrivateTest::TearDown();
  }

  static int widthFound() {
    const auto image = imageQmxNamed("icon.png");
    // Gives 0 when nothing is found, matching the convention of PassCase.
    return image ? image->pixelWidth() : 0;
  }
};

TEST_P(qmxImagePassTest, AChangeShowsFromTheNextDrawing) {
  const PassCase& c = *GetParam().c;
  c.setup(app);
  ageTree(app, 60);
  {
    const platform::DrawingPass pass;
    EXPECT_EQ(widthFound(), c.before);
    // The second call asks for a name already looked up in this pass and must agree with the
    // first.
    EXPECT_EQ(widthFound(), c.before);
    if (GetParam().duringPass) {
      c.change(app);
      // Empties the cache of named images, so the old width has to come from what the pass itself
      // holds and not from that cache.
      Image::clearNamedCache();
      EXPECT_EQ(widthFound(), c.before) << "files hold still while a screen is drawn";
    }
  }
  if (!GetParam().duringPass) {
    c.change(app);
    Image::clearNamedCache();
  }
  // The first pass must notice the change; the second checks that the new answer lasts and does
  // not slip back to the old one.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "the next drawing" : "the one after");
    const platform::DrawingPass pass;
    EXPECT_EQ(widthFound(), c.after);
    EXPECT_EQ(widthFound(), c.after);
  }
}

std::vector<PassParam> passParams() {
  std::vector<PassParam> params;
  // Combines the eleven cases with both ways of noticing changes and both moments of change, which
  // makes 11 * 2 * 2 = 44 tests.
  for (const PassCase& c : kPassCases)
    for (bool watched : {true, false})
      for (bool during : {true, false}) params.push_back({&c, watched, during});
  return params;
}

INSTANTIATE_TEST_SUITE_P(Changes, qmxImagePassTest, testing::ValuesIn(passParams()),
                         [](const testing::TestParamInfo<PassParam>& info) { return passParamName(info.param); });

// Where the folders are watched, a drawing gives remembered images without looking at their
// files: a file changed while a screen is drawn shows from the next drawing, even for a name
// not yet asked for in this one. Where stamps are read, the first ask of a drawing sees it.
TEST_F(qmxImagePrivateTest, WithWatchesADrawingDoesNotLookAtRememberedFiles) {
  // Where the system gives no inotify (a locked-down container, its limits reached) the
  // lookups read stamps, which the other cases cover.
  if (const int fd = ::inotify_init1(IN_CLOEXEC); fd < 0) {
    GTEST_SKIP() << "inotify cannot be had here";
  } else {
    ::close(fd);
  }
  const std::string icon = write(Where::Resources, "icon.png", pngOfWidth(1));
  write(Where::Resources, "other.png", pngOfWidth(7));
  ageTree(app, 60);
  struct Case {
    bool watched;
    int midDrawing;  // width of icon.png asked for first after the change within the drawing
  };
  // The first pass makes the lookup of icon.png a remembered one. In the second the file changes
  // before that name is asked for: with watches the remembered width 1 is still given, with stamps
  // the new width 3 is seen at once.
  for (const Case c : {Case{true, 1}, Case{false, 3}}) {
    SCOPED_TRACE(c.watched ? "watched" : "stamps");
    qmxImageLookupsByStampsOnlyForTesting(!c.watched);
    {
      const platform::DrawingPass pass;
      EXPECT_EQ(imageQmxNamed("icon.png")->pixelWidth(), 1);
    }
    {
      const platform::DrawingPass pass;
      // Asking for another name first gets the drawing's lookups under way before icon.png
      // changes.
      EXPECT_EQ(imageQmxNamed("other.png")->pixelWidth(), 7);
      std::ofstream(icon, std::ios::binary | std::ios::trunc) << pngOfWidth(3);
      EXPECT_EQ(imageQmxNamed("icon.png")->pixelWidth(), c.midDrawing);
    }
    const platform::DrawingPass next;
    EXPECT_EQ(imageQmxNamed("icon.png")->pixelWidth(), 3);
    // Restores width 1 and the old times, so the second case starts from the same tree as the
    // first.
    std::ofstream(icon, std::ios::binary | std::ios::trunc) << pngOfWidth(1);
    ageTree(app, 60);
  }
  qmxImageLookupsByStampsOnlyForTesting(false);
}

// A 1 x 1 PNG of the colour: files of the same size whatever the colour.
std::string onePixel(const Color& color) {
  const platform::Data bytes = Image::withColor(color, {1, 1}, 1)->pngData();
  return std::string(bytes.begin(), bytes.end());
}

// A file read in a drawing right after it was written carries a stamp too young to tell a
// second change in the same clock step (same file, same size, same time): outside the
// drawing the lookup must still see that change.
TEST_F(qmxImagePrivateTest, AFileRewrittenInTheClockStepOfADrawingIsSeenOutsideIt) {
  const std::string red = onePixel(Color::red());
  const std::string blue = onePixel(Color::blue());
  // Files of different sizes would give the change away by size alone, and the test would no
  // longer depend on the time stamp.
  ASSERT_EQ(red.size(), blue.size());
  const std::string path = write(Where::Resources, "icon.png", pngOfWidth(3));
  ageTree(app, 60);
  // Starts from a remembered lookup of the aged file, so the red file is met as a change and not
  // as a first find.
  EXPECT_EQ(imageQmxNamed("icon.png")->pixelWidth(), 3);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << red;
  const auto redTime = std::filesystem::last_write_time(path);
  {
    const platform::DrawingPass pass;
    EXPECT_EQ(imageQmxNamed("icon.png")->pixelAt(0, 0), (Image::Pixel{255, 0, 0, 255}));
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << blue;
  // Puts back the time of the red file. Path, size and time now equal those seen in the drawing,
  // so a lookup that trusted the stamp would still return red.
  std::filesystem::last_write_time(path, redTime);  // as when both writes fall in one clock step
  EXPECT_EQ(imageQmxNamed("icon.png")->pixelAt(0, 0), (Image::Pixel{0, 0, 255, 255}));
}

}  // namespace
