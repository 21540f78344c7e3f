/*
 * Checks the secret store that keeps its items in one file: the modes of file and folders, what
 * other stores on the same file see, and what happens when the file is corrupt, changed from
 * outside or cannot be written. The store keeps what it has read in memory, so many tests read
 * first, change the file by another route, and read again. Failures come back as a status, and a
 * failed change must leave the earlier items readable.
 */
#include "platform/security/FileSecretStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace platform {
namespace {

class FileSecretStoreTest : public testing::Test {
 protected:
  // Gives the permission bits without the file type. A path that cannot be read gives 0, which
  // equals none of the modes expected here, so a missing file fails the check.
  static unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  static void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

  testsupport::TempFolder temp_;
  const std::string& root_ = temp_.path();
  // Two levels that do not exist at the start, so the store has to create a parent as well as its
  // own folder.
  const std::string folder_ = root_ + "/private/keychain";
};

TEST_F(FileSecretStoreTest, KeepsItsFilePrivateAndCreatesNothingBeforeTheFirstChange) {
  FileSecretStore store(folder_);
  // A read of a store that has no folder yet is a plain miss, not an error, and must not create
  // the folder.
  EXPECT_EQ(store.copyMatching("s", "a").status, SecretStatus::ItemNotFound);
  EXPECT_FALSE(std::filesystem::exists(folder_));

  ASSERT_EQ(store.add("s", "a", bytes("secret")), SecretStatus::Success);
  EXPECT_EQ(modeOf(folder_), 0700u);
  EXPECT_EQ(modeOf(root_ + "/private"), 0700u);  // missing parents are private as well
  EXPECT_EQ(modeOf(store.filePath()), 0600u);
  // Only the store's file is left behind: the temporary file of the atomic write is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

TEST_F(FileSecretStoreTest, TightensALooseFolderAndFileOnTheNextChange) {
  std::filesystem::create_directories(folder_);
  ::chmod(folder_.c_str(), 0755);
  FileSecretStore store(folder_);
  // The first change finds the folder already there with mode 0755 and must tighten it. The file
  // is then loosened by hand, so that the update has something to tighten too.
  ASSERT_EQ(store.add("s", "a", bytes("1")), SecretStatus::Success);
  ::chmod(store.filePath().c_str(), 0644);
  ASSERT_EQ(store.update("s", "a", bytes("2")), SecretStatus::Success);
  EXPECT_EQ(modeOf(folder_), 0700u);
  EXPECT_EQ(modeOf(store.filePath()), 0600u);
}

TEST_F(FileSecretStoreTest, ANewStoreOnTheSameFolderSeesEveryChange) {
  {
    FileSecretStore first(folder_);
    ASSERT_EQ(first.add("s", "kept", bytes("one")), SecretStatus::Success);
    ASSERT_EQ(first.add("s", "changed", bytes("old")), SecretStatus::Success);
    ASSERT_EQ(first.add("s", "gone", bytes("x")), SecretStatus::Success);
    ASSERT_EQ(first.update("s", "changed", bytes("new")), SecretStatus::Success);
    ASSERT_EQ(first.delete_("s", "gone"), SecretStatus::Success);
  }
  FileSecretStore second(folder_);
  EXPECT_EQ(second.copyMatching("s", "kept").value, bytes("one"));
  EXPECT_EQ(second.copyMatching("s", "changed").value, bytes("new"));
  EXPECT_EQ(second.copyMatching("s", "gone").status, SecretStatus::ItemNotFound);
  // The new store must look at the items on disk before it adds; otherwise it would overwrite the
  // kept value and report success.
  EXPECT_EQ(second.add("s", "kept", bytes("dup")), SecretStatus::DuplicateItem);
}

// What is kept of a file is shared by every store on it and dropped when many files are in
// use: each store still answers what its file holds, whoever changed it.
TEST_F(FileSecretStoreTest, StoresOnOneFileAndOnManyFilesAnswerWhatTheirFilesHold) {
  // Both stores exist before the file does, so the reader has to notice its creation as well as
  // the later changes.
  FileSecretStore reader(folder_);
  FileSecretStore writer(folder_);
  ASSERT_EQ(writer.add("s", "a", bytes("1")), SecretStatus::Success);
  EXPECT_EQ(reader.copyMatching("s", "a").value, bytes("1"));
  ASSERT_EQ(writer.update("s", "a", bytes("2")), SecretStatus::Success);
  EXPECT_EQ(reader.copyMatching("s", "a").value, bytes("2"));

  // More files than are kept: the reader's file is dropped and read again.
  std::vector<std::unique_ptr<FileSecretStore>> others;
  // Each round uses a new file and then goes back to the reader's, so the reader is checked while
  // files come into use and others are dropped.
  for (int i = 0; i < 12; ++i) {
    others.push_back(std::make_unique<FileSecretStore>(root_ + "/other" + std::to_string(i)));
    ASSERT_EQ(others.back()->add("s", "a", bytes(std::to_string(i))), SecretStatus::Success);
    EXPECT_EQ(others.back()->copyMatching("s", "a").value, bytes(std::to_string(i)));
    EXPECT_EQ(reader.copyMatching("s", "a").value, bytes("2"));
  }
  // Changed after the loop, so a reader that still answered from what it had read there would say
  // 2 instead of 3.
  ASSERT_EQ(writer.update("s", "a", bytes("3")), SecretStatus::Success);
  for (size_t i = 0; i < others.size(); ++i) {
    EXPECT_EQ(others[i]->copyMatching("s", "a").value, bytes(std::to_string(i)));
  }
  EXPECT_EQ(reader.copyMatching("s", "a").value, bytes("3"));
  ASSERT_EQ(writer.delete_("s", "a"), SecretStatus::Success);
  EXPECT_EQ(reader.copyMatching("s", "a").status, SecretStatus::ItemNotFound);
}

TEST_F(FileSecretStoreTest, ACorruptFileReadsAsEmptyAndIsReplacedByTheNextChange) {
  struct Case {
    const char* why;
    std::string content;
  };
  // Besides plain garbage there are well-formed lists that are still not usable: a dictionary
  // where an array is expected, an item with both names but no v_Data, and an item whose names are
  // strings instead of data.
  const Case cases[] = {
      {"not a property list", "garbage \x01\x02"},
      {"empty", ""},
      {"root of another kind", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"},
      {"item without its value",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>svce</key><data>cw==</data>"
       "<key>acct</key><data>YQ==</data></dict></array></plist>"},
      {"names that are not data",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>svce</key><string>s</string>"
       "<key>acct</key><string>a</string><key>v_Data</key><data>YQ==</data></dict></array></plist>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove_all(folder_);
    FileSecretStore store(folder_);
    ASSERT_EQ(store.add("s", "a", bytes("before")), SecretStatus::Success);
    // The store has just written this file itself, so it must notice the new content and not
    // answer from memory with the old item.
    writeFile(store.filePath(), c.content);
    EXPECT_EQ(store.copyMatching("s", "a").status, SecretStatus::ItemNotFound);
    // Success and not DuplicateItem: the item from before the corruption no longer counts.
    EXPECT_EQ(store.add("s", "a", bytes("after")), SecretStatus::Success);
    // A separate store object reads the file, which shows that the new item reached the disk.
    EXPECT_EQ(FileSecretStore(folder_).copyMatching("s", "a").value, bytes("after"));
  }
}

// What a store read is kept in memory; a file changed behind its back right after a read
// (in place with the same size, replaced, removed) must still be read as it now is.
TEST_F(FileSecretStoreTest, AFileChangedBehindTheStoreIsReadAsItNowIs) {
  // A second store produces valid files for the same item name, which the test then puts in place
  // of the first store's file.
  const std::string other = root_ + "/other";
  FileSecretStore store(folder_);
  FileSecretStore source(other);
  ASSERT_EQ(store.add("s", "a", bytes("one")), SecretStatus::Success);
  ASSERT_EQ(source.add("s", "a", bytes("two")), SecretStatus::Success);
  // The full bytes of a store file whose value is two. That value is as long as one, so the files
  // have equal sizes and size alone cannot tell them apart.
  std::string replacement;
  {
    std::ifstream in(source.filePath(), std::ios::binary);
    replacement.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(store.copyMatching("s", "a").value, bytes("one"));

  writeFile(store.filePath(), replacement);  // in place, the same size
  EXPECT_EQ(store.copyMatching("s", "a").value, bytes("two"));

  ASSERT_EQ(source.update("s", "a", bytes("333")), SecretStatus::Success);
  // This also takes the file away from source, which then holds nothing. That is why its next add,
  // of five, succeeds and is not a duplicate.
  std::filesystem::rename(source.filePath(), store.filePath());  // replaced
  EXPECT_EQ(store.copyMatching("s", "a").value, bytes("333"));

  std::filesystem::remove(store.filePath());
  EXPECT_EQ(store.copyMatching("s", "a").status, SecretStatus::ItemNotFound);
  writeFile(store.filePath(), replacement);  // made again while known to be missing
  EXPECT_EQ(store.copyMatching("s", "a").value, bytes("two"));

  // The whole folder replaced by one holding other items.
  ASSERT_EQ(source.add("s", "a", bytes("five")), SecretStatus::Success);
  // The path of the store's file stays the same, but both the folder and the file behind it are
  // now others.
  std::filesystem::rename(folder_, root_ + "/old");
  std::filesystem::rename(other, folder_);
  EXPECT_EQ(store.copyMatching("s", "a").value, bytes("five"));
  // Removes the parent too, so the next add has to create both levels again.
  std::filesystem::remove_all(root_ + "/private");
  EXPECT_EQ(store.copyMatching("s", "a").status, SecretStatus::ItemNotFound);
  EXPECT_EQ(store.add("s", "a", bytes("four")), SecretStatus::Success);
  EXPECT_EQ(store.copyMatching("s", "a").value, bytes("four"));
}

TEST_F(FileSecretStoreTest, AnUnwritableFolderGivesAnIoStatusAndKeepsTheOldItems) {
  // The superuser may write in spite of mode 0500, so the failure this test needs would not occur.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not bind the superuser";
  }
  FileSecretStore store(folder_);
  ASSERT_EQ(store.add("s", "a", bytes("1")), SecretStatus::Success);
  ::chmod(folder_.c_str(), 0500);
  // The existing file is still writable; what fails is creating a new file beside it. The store
  // tightens loose modes but does not give a folder back a missing write permission.
  EXPECT_EQ(store.add("s", "b", bytes("2")), SecretStatus::IO);
  ::chmod(folder_.c_str(), 0700);
  EXPECT_EQ(store.copyMatching("s", "a").value, bytes("1"));
  // The failed add must not linger in memory either, or the store would return an item that its
  // file does not hold.
  EXPECT_EQ(store.copyMatching("s", "b").status, SecretStatus::ItemNotFound);
}

// The store's folder cannot be created where a plain file stands, so the first change fails with a
// status and not an exception.
TEST_F(FileSecretStoreTest, AFolderPathThatIsAFileGivesAnIoStatus) {
  writeFile(root_ + "/plainfile", "x");
  FileSecretStore store(root_ + "/plainfile");
  EXPECT_EQ(store.add("s", "a", bytes("1")), SecretStatus::IO);
}

}  // namespace
}  // namespace platform
