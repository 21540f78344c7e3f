/*
 * Prepares the folders a demo run works in: it finds or makes a home, copies a resource bundle
 * into it, and swaps a finished folder into a shared place. The home that comes out of the first
 * step is the input for the bundle copy and for naming the pictures folder beside it. The
 * functions share no state beyond the file system, and each reports failure through its return
 * value with a reason in the error string. The swap relies on rename, so its folders must be on
 * one file system.
 */
#include "demo/qmxDemoHome.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/FileUtil.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> makeFreshFolder(const std::string& parent) {
  // mkdtemp replaces the six X characters in place, so the pattern is copied to a writable buffer
  // with a closing zero, and the final name is read back from it.
  std::string pattern = platform::FileUtil::join(parent, "qmxdemo-XXXXXX");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return std::nullopt;  // mkdtemp makes it 0700
  return std::string(buffer.data());
}

}  // namespace

std::optional<std::string> qmxDemoHome::prepare(const std::string& given, std::string& error) {
  if (!given.empty()) {
    std::error_code ec;
    // A relative path is resolved against the current folder now, so the result stays valid if
    // that folder changes later.
    const fs::path path = fs::absolute(given, ec);
    if (ec) {
      error = "cannot use the home folder " + given + ": " + ec.message();
      return std::nullopt;
    }
    if (fs::exists(path, ec) && !fs::is_directory(path, ec)) {
      error = "the home folder " + path.string() + " is not a folder";
      return std::nullopt;
    }
    if (!platform::FileUtil::createPrivateFolder(path.string())) {
      error = "cannot create the home folder " + path.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    // Dots are resolved in the text alone, without following links: /a/b/../c becomes /a/c.
    return path.lexically_normal().string();
  }
  std::vector<std::string> parents;
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) parents.emplace_back(tmp);
  parents.emplace_back("/tmp");
  // The first parent that works wins, so /tmp is tried only when TMPDIR is unset, empty or fails.
  // The message below therefore describes the failure under /tmp.
  for (const std::string& parent : parents) {
    if (auto folder = makeFreshFolder(parent)) return folder;
  }
  error = "cannot create a home folder under $TMPDIR or /tmp: " + std::string(std::strerror(errno)) +
          " (name one with --home DIR)";
  return std::nullopt;
}

std::string qmxDemoHome::picturesFolderBeside(const std::string& home) {
  // For the home /tmp/qmxdemo-Ab12Cd this gives /tmp/qmxdemo-session.
  return (fs::path(home).parent_path() / kPicturesFolder).string();
}

bool qmxDemoHome::replaceFolder(const std::string& from, const std::string& to, const std::string& scrap,
                                std::string& error) {
  // Another run may put its folder in place between the two renames: a few turns settle it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link fails the folder test instead of being
    // followed to its target.
    if (::lstat(to.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = to + " is not a folder of this user's";
        return false;
      }
      std::error_code ec;
      // An earlier turn may have filled scrap, and rename can't replace a folder that isn't empty.
      // An error here is not checked, since the rename below then fails and reports it.
      fs::remove_all(scrap, ec);
      // ENOENT is let through because another run may have moved the folder away since lstat,
      // which leaves the place free.
      if (::rename(to.c_str(), scrap.c_str()) != 0 && errno != ENOENT) {
        error = "cannot move " + to + " aside: " + std::strerror(errno);
        return false;
      }
    } else if (errno != ENOENT) {
      error = "cannot look at " + to + ": " + std::strerror(errno);
      return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    // These two codes mean a filled folder has appeared at the target again, so the next turn
    // moves that one aside too. Any other error would not pass with a retry.
    if (errno != EEXIST && errno != ENOTEMPTY) {
      error = "cannot move " + from + " to " + to + ": " + std::strerror(errno);
      return false;
    }
  }
  error = "cannot move " + from + " to " + to + ": other runs keep replacing it";
  return false;
}

std::optional<std::string> qmxDemoHome::copyMainBundle(const std::string& sourceMainBundle, const std::string& home,
                                                       const std::string& bundleName, std::string& error) {
  const std::string name = bundleName + ".bundle";
  const fs::path source = fs::path(sourceMainBundle) / name;
  std::error_code ec;
  // Checked before anything is deleted, so a wrong source leaves the earlier copy in place.
  if (!fs::is_directory(source, ec)) {
    error = "no " + name + " in " + sourceMainBundle;
    return std::nullopt;
  }
  const fs::path mainBundle = fs::path(home) / kWorkingBundleFolder;
  // Removing a folder that doesn't exist is no error, so a first run passes here as well.
  fs::remove_all(mainBundle, ec);
  if (ec) {
    error = "cannot replace the bundle copy " + mainBundle.string() + ": " + ec.message();
    return std::nullopt;
  }
  fs::create_directories(mainBundle, ec);
  // The copy is skipped when the folder could not be made, so ec still holds the first reason.
  if (!ec) fs::copy(source, mainBundle / name, fs::copy_options::recursive, ec);
  if (ec) {
    error = "cannot copy " + source.string() + " to " + mainBundle.string() + ": " + ec.message();
    return std::nullopt;
  }
  // Returns the folder that contains the bundle, not the bundle itself.
  return mainBundle.string();
}
