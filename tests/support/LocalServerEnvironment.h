#pragma once
// For tests of the local HTTP servers: the "qmxappserver" strings table of a TempAppBundle
// set so every server takes a free port (port base 0), plus any further entries; on the
// way out every local server, channel and server list is freed and the web-file cache
// forgotten, so the next test starts clean.
//
//   testsupport::TempAppBundle app;
//   testsupport::LocalServerEnvironment servers(app);
//   auto server = qmxlocalHTTPServer::getShareInstance(2);   // listening on a free port

#include "tests/support/TempAppBundle.h"

namespace testsupport {

class LocalServerEnvironment {
 public:
  explicit LocalServerEnvironment(const TempAppBundle& app, const TempAppBundle::Entries& serverEntries = {});
  ~LocalServerEnvironment();
  LocalServerEnvironment(const LocalServerEnvironment&) = delete;
  LocalServerEnvironment& operator=(const LocalServerEnvironment&) = delete;

  // Rewrites "qmxappserver": port base 0 and these entries.
  void setServerEntries(const TempAppBundle::Entries& serverEntries);

 private:
  const TempAppBundle& app_;
};

}  // namespace testsupport
