#pragma once
// Permission bits of a file or folder, for tests of private files (0600) and folders (0700).

#include <string>

namespace testsupport {

// The mode bits (07777) of the path; 0 when it does not exist.
unsigned fileMode(const std::string& path);

}  // namespace testsupport
