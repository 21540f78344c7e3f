/*
 * Locates the site's files under the application home and writes them there, creating the parent
 * folder first and returning an empty string if either step fails.
 */
#include "tests/support/WebSiteFiles.h"

#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"

namespace testsupport {

using platform::FileUtil;

std::string webSiteFolder() {
  return FileUtil::join(platform::AppFolders::home(), "Library/Documents/HttpServer/qmxSite");
}

std::string writeWebSiteFile(const std::string& relative, std::string_view bytes) {
  const std::string path = FileUtil::join(webSiteFolder(), relative);
  if (!FileUtil::createPrivateFolder(FileUtil::parentFolder(path)) || !FileUtil::writeAtomically(path, bytes)) return {};
  return path;
}

}  // namespace testsupport
