/*
 * Points the local servers at free ports through the strings table and takes down the shared
 * servers, channels and server list in its destructor. It holds the bundle by reference, so the
 * bundle must be declared first and outlive it.
 */
#include "tests/support/LocalServerEnvironment.h"

#include "Kestrum/qmxServer/qmxHTTPFile.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "Kestrum/qmxSocket/qmxMoblieStockComm.h"

namespace testsupport {

LocalServerEnvironment::LocalServerEnvironment(const TempAppBundle& app,
                                               const TempAppBundle::Entries& serverEntries)
    : app_(app) {
  setServerEntries(serverEntries);
}

LocalServerEnvironment::~LocalServerEnvironment() {
  qmxlocalHTTPServer::freeShareInstance();
  // The channels hold the servers as observers; freeing them ends the servers too.
  qmxMoblieStockComm::freeAllCommInstance();
  QMXServerListDeal::freeShareClass();
  qmxHTTPFile::freeShare();
  // This global lasts for the whole process, so it is reset by hand.
  g_nDefaultSession = 0;
}

void LocalServerEnvironment::setServerEntries(const TempAppBundle::Entries& serverEntries) {
  // The port base is put in on each rewrite, so callers pass only their extra entries.
  TempAppBundle::Entries entries = {{"qmxserver_httpPortBase", "0"}};
  entries.insert(entries.end(), serverEntries.begin(), serverEntries.end());
  app_.writeStringsTable("qmxappserver", entries);
}

}  // namespace testsupport
