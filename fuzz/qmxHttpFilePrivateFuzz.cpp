// Feeds arbitrary text to the web-file cache as a web path, and arbitrary bytes to it as a
// stored file. A web path that is accepted resolves, every link followed, inside the web
// root; a stored file's checksum is its last four bytes, and its payload deciphers back.
//
// The web root holds a page, a link inside it, links out of it and a link loop:
//   web/a.htm   web/in -> ../web   web/up -> ../..   out -> /   loop -> loop
//
// Input: the web path, and at the same time the stored file's bytes.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHttpFilePrivate.h"
#include "fuzz/FuzzPieces.h"
#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"

namespace {

namespace fs = std::filesystem;

std::string gRoot;  // the web root with its links resolved

// Resolves an absolute path part by part, following every link (a dangling one too, by its
// text) at most 40 times; nothing for a loop.
std::optional<std::string> resolved(const std::string& path) {
  std::vector<std::string> todo = platform::splitNonEmpty(path, "/");
  std::reverse(todo.begin(), todo.end());
  std::vector<std::string> done;
  for (int links = 0; !todo.empty();) {
    const std::string part = todo.back();
    todo.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      if (!done.empty()) done.pop_back();
      continue;
    }
    const std::string here = "/" + platform::join(done, "/") + (done.empty() ? "" : "/") + part;
    char target[4096];
    const ssize_t n = ::readlink(here.c_str(), target, sizeof target - 1);
    if (n < 0) {
      done.push_back(part);
      continue;
    }
    if (++links > 40) return std::nullopt;
    const std::string_view text(target, static_cast<size_t>(n));
    if (platform::hasPrefix(text, "/")) done.clear();
    std::vector<std::string> more = platform::splitNonEmpty(text, "/");
    for (auto it = more.rbegin(); it != more.rend(); ++it) todo.push_back(*it);
  }
  return "/" + platform::join(done, "/");
}

void checkConfined(const std::string& path) {
  if (path.empty()) return;
  const std::optional<std::string> where = resolved(path);
  check(where.has_value());
  check(*where == gRoot || platform::hasPrefix(*where, gRoot + "/"));
}

}  // namespace

namespace {

// The home folder of the run, under the temporary folder the run is given ($TMPDIR),
// removed when the fuzzer exits (libFuzzer ends by exit).
char gHome[4096];

void removeHome() {
  std::error_code ec;
  fs::remove_all(gHome, ec);  // the links inside are removed, never followed
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_qmxLogLevel = 0;
  const char* tmp = std::getenv("TMPDIR");
  const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qmxfuzz-XXXXXX";
  check(pattern.size() < sizeof gHome);
  std::copy(pattern.begin(), pattern.end(), gHome);
  gHome[pattern.size()] = '\0';
  check(::mkdtemp(gHome) != nullptr);
  check(std::atexit(removeHome) == 0);
  check(platform::AppFolders::setHome(gHome));
  const fs::path site = qmxHttpPrivate::qmxHttpSiteFolder();
  fs::create_directories(site / "web");
  check(platform::FileUtil::writeAtomically((site / "web/a.htm").string(), std::string_view("<p>a</p>")));
  fs::create_directory_symlink("../web", site / "web/in");
  fs::create_directory_symlink("../..", site / "web/up");
  fs::create_directory_symlink("/", site / "out");
  fs::create_symlink("loop", site / "loop");
  gRoot = fs::canonical(site).string();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkConfined(qmxHttpPrivate::qmxHttpfilepath(text));
  checkConfined(qmxHttpPrivate::qmxHttpfilepathRSA(text));

  const std::span<const uint8_t> stored(data, size);
  const std::optional<int32_t> checksum = qmxHttpPrivate::qmxStoredFileChecksum(stored);
  check(checksum.has_value() == (size >= kqmxStoredFileTrailerBytes));
  if (checksum) {
    const uint8_t* t = data + size - kqmxStoredFileTrailerBytes;
    check(static_cast<uint32_t>(*checksum) ==
          (uint32_t{t[0]} | uint32_t{t[1]} << 8 | uint32_t{t[2]} << 16 | uint32_t{t[3]} << 24));
    const std::span<const uint8_t> payload = stored.first(size - kqmxStoredFileTrailerBytes);
    const platform::Data plain = qmxHttpPrivate::qmxStreamCipherKeyA(payload);
    check(plain.size() == payload.size());
    const platform::Data again = qmxHttpPrivate::qmxStreamCipherKeyA(plain);
    check(std::equal(again.begin(), again.end(), payload.begin(), payload.end()));
  }
  return 0;
}
