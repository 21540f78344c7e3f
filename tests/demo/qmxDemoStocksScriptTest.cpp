// The script that makes the demo's stock file: it writes the committed file's bytes again,
// and an option is never taken for the name of the file to write.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/FileUtil.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kScript = std::string(QMX_SOURCE_DIR) + "/scripts/make-demo-stocks.py";
const std::string kStockFile = std::string(QMX_SOURCE_DIR) + "/demo/bundle/qmx_iphone.bundle/qmxDemoStocks.txt";

// Runs the script with the arguments inside `folder`, so a file it writes by a relative
// name lands there.
testsupport::ProcessResult runScript(const std::string& folder, const std::string& arguments) {
  return testsupport::runProcess({"sh", "-c", "cd '" + folder + "' && exec python3 '" + kScript + "' " + arguments});
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(qmxDemoStocksScriptTest, OptionsAreNeverTakenForTheFileToWrite) {
  if (!testsupport::programExists("python3")) GTEST_SKIP() << "python3 is not installed";
  const auto committed = platform::FileUtil::readTextFile(kStockFile, size_t{8} << 20);
  ASSERT_TRUE(committed);
  struct Case {
    const char* arguments;
    int exitCode;
    const char* out;  // a text standard output holds
    const char* err;  // a text standard error holds
  };
  const Case kCases[] = {
      {"--help", 0, "usage:", ""},
      {"-h", 0, "usage:", ""},
      {"--out=x.txt", 2, "", "unrecognized arguments: --out=x.txt"},
      {"-o x.txt", 2, "", "unrecognized arguments: -o"},
      {"x.txt y.txt", 2, "", "unrecognized arguments: y.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    testsupport::TempFolder folder;
    const auto run = runScript(folder.path(), c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{}) << "a file was written";
  }
  // Nothing above wrote the committed file either.
  EXPECT_EQ(platform::FileUtil::readTextFile(kStockFile, size_t{8} << 20), committed);
}

TEST(qmxDemoStocksScriptTest, WritesTheCommittedBytesAgain) {
  if (!testsupport::programExists("python3")) GTEST_SKIP() << "python3 is not installed";
  testsupport::TempFolder folder;
  for (const char* name : {"stocks.txt", "-- -stocks.txt"}) {
    SCOPED_TRACE(name);
    const auto run = runScript(folder.path(), name);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  const auto committed = platform::FileUtil::readTextFile(kStockFile, size_t{8} << 20);
  ASSERT_TRUE(committed);
  EXPECT_EQ(platform::FileUtil::readTextFile(folder.file("stocks.txt"), size_t{8} << 20), committed);
  // A name that starts with "-" is a file after "--".
  EXPECT_EQ(platform::FileUtil::readTextFile(folder.file("-stocks.txt"), size_t{8} << 20), committed);
}

}  // namespace
