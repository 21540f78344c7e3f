/*
 * Asks stat, which follows symbolic links, for a path's permission bits.
 */
#include "tests/support/FileMode.h"

#include <sys/stat.h>

namespace testsupport {

unsigned fileMode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace testsupport
