/*
 * Makes a uniquely named folder with mkdtemp, keeps its path, and deletes the whole tree when the
 * object is destroyed; if mkdtemp fails the path stays empty and the destructor returns at once.
 */
#include "tests/support/TempFolder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace testsupport {

TempFolder::TempFolder() {
  std::string base = std::filesystem::temp_directory_path().string() + "/qmxtest.XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  // mkdtemp replaces the six X's in place, so it needs a writable buffer ending in a zero byte,
  // which copying the string's characters alone does not give.
  name.push_back('\0');
  if (::mkdtemp(name.data())) path_ = name.data();
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable so removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                           std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempFolder::write(std::string_view name, std::string_view bytes) const {
  std::string p = file(name);
  std::error_code ec;
  // An ofstream creates no folders, so for a name such as "a/b.txt" the folder a must exist before
  // the open.
  std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

}  // namespace testsupport
