// The folder a run without --home leaves its pictures in, put in place of the last run's.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo/qmxDemoHome.h"
#include "platform/core/FileUtil.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class qmxDemoHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = tmp_.file("qmxdemo-abcdef");
    fs::create_directories(home_ + "/session");
    tmp_.write("qmxdemo-abcdef/session/index.html", "new");
    target_ = qmxDemoHome::picturesFolderBeside(home_);
    scrap_ = home_ + "/replaced-session";
  }

  bool replace(std::string& error) const { return qmxDemoHome::replaceFolder(home_ + "/session", target_, scrap_, error); }

  testsupport::TempFolder tmp_;
  std::string home_;
  std::string target_;
  std::string scrap_;
};

TEST_F(qmxDemoHomeTest, ThePicturesTakeThePlaceOfTheLastRunsWhole) {
  EXPECT_EQ(target_, tmp_.file("qmxdemo-session"));
  // The first run finds no folder there; a later run finds one with more in it than it brings.
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier folder" : "none yet");
    if (earlier) {
      fs::create_directories(home_ + "/session");
      tmp_.write("qmxdemo-abcdef/session/index.html", "newer");
      tmp_.write("qmxdemo-session/01-old.png", "old");
    }
    std::string error;
    ASSERT_TRUE(replace(error)) << error;
    EXPECT_FALSE(fs::exists(home_ + "/session"));
    EXPECT_EQ(platform::FileUtil::readTextFile(target_ + "/index.html", 100).value_or(""), earlier ? "newer" : "new");
    EXPECT_FALSE(fs::exists(target_ + "/01-old.png"));
    // What it replaced lies in the home, which goes at exit.
    EXPECT_EQ(fs::exists(scrap_ + "/01-old.png"), earlier);
  }
}

TEST_F(qmxDemoHomeTest, WhatIsNotThisUsersFolderIsLeftAlone) {
  // A link planted where the folder goes would have the run empty, or write into, its target.
  testsupport::TempFolder elsewhere;
  elsewhere.write("keep.txt", "mine");
  struct Case {
    const char* why;
    void (*plant)(const std::string& target, const std::string& elsewhere);
  };
  const Case cases[] = {
      {"a link to a folder",
       [](const std::string& target, const std::string& other) { fs::create_directory_symlink(other, target); }},
      {"a file", [](const std::string& target, const std::string&) {
         ASSERT_TRUE(platform::FileUtil::writeAtomically(target, std::string_view("a file")));
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    c.plant(target_, elsewhere.path());
    std::string error;
    EXPECT_FALSE(replace(error));
    EXPECT_NE(error.find("is not a folder of this user's"), std::string::npos) << error;
    // The pictures stay where they were written, and the planted thing is as it was.
    EXPECT_TRUE(platform::FileUtil::isRegularFile(home_ + "/session/index.html"));
    EXPECT_TRUE(platform::FileUtil::isRegularFile(elsewhere.file("keep.txt")));
    EXPECT_FALSE(fs::exists(elsewhere.file("index.html")));
    fs::remove(target_);
  }
}

}  // namespace
