/*
 * Puts the demo page and its style sheet where the application can get them. pack writes the page
 * in stored form into the resource bundle, publishStyle gives the sheet in the same form to the
 * file service, and downloadStyle fetches it from a service by port. The sheet therefore has to be
 * published before it is downloaded.
 */
#include "demo/qmxDemoPage.h"

#include <memory>
#include <mutex>

#include "Kestrum/qmxServer/qmxHttpFileDownload.h"
#include "demo/qmxDemoWait.h"
#include "platform/core/FileUtil.h"
#include "tools/broker-sim/FileService.h"

namespace {

// The limit handed to both source reads, 1,048,576 bytes.
constexpr size_t kMaxPageBytes = 1024 * 1024;

}  // namespace

bool qmxDemoPage::pack(const std::string& sourceFile, const std::string& resourceBundle, std::string& error) {
  const auto page = platform::FileUtil::readTextFile(sourceFile, kMaxPageBytes);
  if (!page) {
    error = "cannot read the demo page " + sourceFile;
    return false;
  }
  const std::string folder = platform::FileUtil::join(resourceBundle, kWebFolder);
  const std::string target = platform::FileUtil::join(resourceBundle, std::string(kWebPath) + ".d");
  // The broker packs web files for its file service; the demo borrows the simulated
  // broker's packer, so the shipped file is exactly what a download would store.
  const std::string stored = brokersim::FileService::storedFile(kWebPath, *page);
  // The folder comes first because the file is written into it; a failure of either step gives the
  // same message.
  if (!platform::FileUtil::createPrivateFolder(folder) || !platform::FileUtil::writeAtomically(target, stored, 0644)) {
    error = "cannot write " + target;
    return false;
  }
  return true;
}

bool qmxDemoPage::publishStyle(brokersim::FileService& service, const std::string& sourceFile, std::string& error) {
  const auto sheet = platform::FileUtil::readTextFile(sourceFile, kMaxPageBytes);
  if (!sheet) {
    error = "cannot read the style sheet " + sourceFile;
    return false;
  }
  // Registered under the sheet's path with ".d" added, "/web/qmxdemo.css.d".
  service.setFile(std::string(kStylePath) + ".d", brokersim::FileService::storedFile(kStylePath, *sheet));
  return true;
}

std::optional<size_t> qmxDemoPage::downloadStyle(uint16_t port, int session, double seconds) {
  struct Outcome {
    std::mutex mutex;
    bool done = false;
    std::optional<size_t> size;
  };
  // Shared with the callback, so the outcome still exists if the download ends after the wait did.
  auto outcome = std::make_shared<Outcome>();
  qmxHttpPrivate::qmxhttpfiledownloadEx(
      kStylePath, "127.0.0.1", port, kqmxReplyCachedFile, session, true,
      [outcome](std::optional<platform::Date>, std::optional<platform::Data> data, const std::string&, int) {
        std::lock_guard lock(outcome->mutex);
        // Set even without data, so a failed download ends the wait at once and leaves the size
        // empty.
        outcome->done = true;
        if (data) outcome->size = data->size();
      });
  // The result of the wait is not needed: after a time-out the size is still unset, which already
  // means nothing was fetched.
  qmxDemoWait::until(seconds, [&] {
    std::lock_guard lock(outcome->mutex);
    return outcome->done;
  });
  std::lock_guard lock(outcome->mutex);
  return outcome->size;
}
