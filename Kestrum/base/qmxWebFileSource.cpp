/*
 * Holds one process-wide file source behind a mutex and sends existence checks to it, or to the
 * file system when none is set.
 */
#include "Kestrum/base/qmxWebFileSource.h"

#include <mutex>

#include "platform/core/FileUtil.h"

namespace {

struct Registration {
  std::mutex mutex;
  std::shared_ptr<const qmxWebFileSource> source;
};

Registration& registration() {
  // Built on first use, so registering works even during static initialization.
  static Registration r;
  return r;
}

}  // namespace

void qmxSetWebFileSource(std::shared_ptr<const qmxWebFileSource> source) {
  Registration& r = registration();
  std::lock_guard lock(r.mutex);
  r.source = std::move(source);
}

std::shared_ptr<const qmxWebFileSource> qmxGetWebFileSource() {
  Registration& r = registration();
  std::lock_guard lock(r.mutex);
  // The copy shares ownership: a source replaced meanwhile lives until the caller lets go.
  return r.source;
}

bool qmxWebFileExists(const std::string& path) {
  // Asked outside the lock: a source may take its time over the file system.
  if (auto source = qmxGetWebFileSource()) return source->FileExists(path);
  return platform::FileUtil::exists(path);
}
