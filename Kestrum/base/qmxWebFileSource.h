#pragma once
// The web-file cache as the base services see it: only whether a file is there. The local
// web bridge's cache implements it and registers itself; until one is registered, a plain
// look at the file system answers. Registration and lookups are safe from any thread.

#include <memory>
#include <string>

class qmxWebFileSource {
 public:
  virtual ~qmxWebFileSource() = default;
  // YES when a file or folder exists at the full path.
  virtual bool FileExists(const std::string& path) const = 0;
};

// Kept until replaced; nullptr goes back to the plain look.
void qmxSetWebFileSource(std::shared_ptr<const qmxWebFileSource> source);
std::shared_ptr<const qmxWebFileSource> qmxGetWebFileSource();
// FileExists of the registered source, else whether a file or folder is at the path.
bool qmxWebFileExists(const std::string& path);
