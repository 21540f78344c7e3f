#include "Kestrum/base/qmxImageViewPrivate.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxWebFileSource.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpClient.h"

using platform::Data;
using platform::DispatchQueue;
using platform::HttpClient;
using platform::Image;
using platform::ImageView;
using platform::Value;

namespace {

// The steps of one call as seen from its background block. Every change to the image view
// and every completion is queued on the main queue; when the block ends, its references
// to the view and the completion are handed to the main queue too, so the view never
// goes away on a background thread.
class Steps {
 public:
  Steps(std::shared_ptr<ImageView> view, qmxImageCompletion completion)
      : view_(std::move(view)), completion_(std::move(completion)) {}
  ~Steps() {
    DispatchQueue::main()->async([view = std::move(view_), completion = std::move(completion_)] {});
  }
  Steps(const Steps&) = delete;
  Steps& operator=(const Steps&) = delete;

  void show(std::shared_ptr<const Image> image) {
    DispatchQueue::main()->async([view = view_, image = std::move(image)] { view->setImage(image); });
  }
  void complete() {
    if (completion_) DispatchQueue::main()->async([completion = completion_] { completion(); });
  }

 private:
  std::shared_ptr<ImageView> view_;
  qmxImageCompletion completion_;
};

void startCall(const std::shared_ptr<ImageView>& view, qmxImageCompletion completion,
               std::function<void(Steps&)> work) {
  if (!view) return;
  DispatchQueue::global()->async([view, completion = std::move(completion), work = std::move(work)]() mutable {
    Steps steps(std::move(view), std::move(completion));
    work(steps);
  });
}

enum class Fetch { Data, NoData, BadAddress };

// The body of a 2xx answer, at most `cap` bytes; anything else is no data.
Fetch fetch(const std::string& url, size_t cap, Data& body) {
  HttpClient::Request request;
  request.url = url;
  request.maxBodyBytes = cap;
  request.followRedirects = true;
  HttpClient::Response response = HttpClient::perform(request);
  if (response.error == HttpClient::Error::InvalidRequest) return Fetch::BadAddress;
  if (!response.ok() || response.status < 200 || response.status > 299 || response.body.empty()) return Fetch::NoData;
  body = std::move(response.body);
  return Fetch::Data;
}

// A PNG begins with its 8-byte signature and the IHDR chunk (4-byte length, "IHDR"),
// whose first fields are the width and the height, big-endian, at offsets 16 and 20.
// The decoder checks the rest; here only the announced size is bounded.
bool announcedSizeAcceptable(const Data& png) {
  if (png.size() < 24 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) return false;
  const auto be32 = [&](size_t at) {
    return (uint64_t{png[at]} << 24) | (uint64_t{png[at + 1]} << 16) | (uint64_t{png[at + 2]} << 8) | png[at + 3];
  };
  return be32(16) * be32(20) <= kQmxRemoteImageMaxPixels;
}

std::shared_ptr<const Image> decode(const Data& data) {
  if (!announcedSizeAcceptable(data)) return nullptr;
  return Image::fromData(data);
}

// Addresses may carry values of the account in their query: the log gets the rest only.
std::string addressForLog(std::string_view url) { return std::string(url.substr(0, url.find_first_of("?#"))); }

void logDownloadFailed(std::string_view url, const char* function, int line) {
  qmxWriteLogEntry(__FILE__, function, line, platform::format("图片下载失败: %@", addressForLog(url)));
}

// The path of the cached copy as found (also when the file is empty), after showing the
// copy, or the placeholder when there is none, and then the completion.
std::optional<std::string> showCachedCopy(Steps& steps, const std::string& file, std::string_view placeholder) {
  std::optional<std::string> path = GetDocumentPath(file, false);
  if (path && !path->empty() && qmxWebFileExists(*path)) {
    std::optional<Data> data = platform::FileUtil::readFile(*path, kQmxRemoteImageMaxBytes);
    if (data && !data->empty()) {
      steps.show(decode(*data));
      steps.complete();
      return path;
    }
  }
  steps.show(imageQmxNamed(placeholder));
  steps.complete();
  return path;
}

// Writes the cached copy, then its record, on the one save queue; `path` from the call's
// cached-copy step or made now.
void save(Data data, std::optional<std::string> path, const std::string& file, std::optional<int32_t> version) {
  if (!path) path = GetDocumentPath(file, true);
  if (!path || path->empty()) return;
  platform::Array record;
  if (version) record.emplace_back(*version);
  record.emplace_back(*path);
  qmxImageFileWriteQueue()->async([data = std::move(data), path = *path, file, record = std::move(record)] {
    if (platform::FileUtil::writeAtomically(path, data)) {
      platform::UserDefaults::standard()->set(file, Value(record));
    } else {
      qmxWriteLogEntry(__FILE__, "save", __LINE__, platform::format("写入失败: %@", path));
    }
  });
}

// The stored version of the file: element 0 of a record of more than one element, else 0.
int32_t storedVersion(const std::string& file) {
  const Value record = platform::UserDefaults::standard()->objectForKey(file);
  const platform::Array* elements = record.asArray();
  return elements && elements->size() > 1 ? (*elements)[0].intValue() : 0;
}

// The text after the first `open`, cut before the first `close` in it; "" without `open`.
std::string tagged(std::string_view text, std::string_view open, std::string_view close) {
  const size_t at = text.find(open);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + open.size());
  return std::string(rest.substr(0, rest.find(close)));
}

// "address|version" of a tagged answer; a plain answer is that line already.
std::string versionAnswerLine(const std::string& answer) {
  const std::string address = tagged(answer, "<img_url>", "</img_url>");
  if (address.empty()) return answer;
  return address + "|" + tagged(answer, "<img_version>", "</img_version>");
}

void setImageFromVersion(const std::shared_ptr<ImageView>& view, std::string_view versionUrl, std::string_view file,
                         qmxImageCompletion completion, bool showNewImage) {
  startCall(view, std::move(completion),
            [url = std::string(versionUrl), file = std::string(file), showNewImage](Steps& steps) {
              std::optional<std::string> path = showCachedCopy(steps, file, file);
              if (url.empty()) return;
              const int32_t stored = storedVersion(file);
              Data answer;
              if (fetch(platform::format("%@%d", url, stored), kQmxVersionAnswerMaxBytes, answer) != Fetch::Data)
                return;
              const std::optional<std::string> text = platform::stringFromUtf8(answer);
              if (!text || text->empty()) return;
              const std::vector<std::string> parts = platform::split(versionAnswerLine(*text), "|");
              if (parts.size() < 2) return;
              const int32_t version = platform::intValue(parts[1]);
              if (version == stored) return;
              Data data;
              const Fetch fetched = fetch(parts[0], kQmxRemoteImageMaxBytes, data);
              if (fetched == Fetch::BadAddress) return;
              std::shared_ptr<const Image> image = fetched == Fetch::Data ? decode(data) : nullptr;
              if (!image) {
                logDownloadFailed(parts[0], "setImageFromUrl", __LINE__);
                return;
              }
              save(std::move(data), std::move(path), file, version);
              if (showNewImage) steps.show(std::move(image));
              steps.complete();
            });
}

}  // namespace

void loadImageFromURL(const std::shared_ptr<ImageView>& view, std::string_view url, qmxImageCompletion completion) {
  startCall(view, std::move(completion), [url = std::string(url)](Steps& steps) {
    Data data;
    if (fetch(url, kQmxRemoteImageMaxBytes, data) == Fetch::Data) {
      if (auto image = decode(data)) steps.show(std::move(image));
    }
    steps.complete();
  });
}

void setImageFromUrlEx(const std::shared_ptr<ImageView>& view, std::string_view url, std::string_view file,
                       qmxImageCompletion completion) {
  startCall(view, std::move(completion), [url = std::string(url), file = std::string(file)](Steps& steps) {
    const size_t slash = file.rfind('/');
    std::optional<std::string> path =
        showCachedCopy(steps, file, slash == std::string::npos ? file : file.substr(slash + 1));
    if (url.empty()) return;
    Data data;
    if (fetch(url, kQmxRemoteImageMaxBytes, data) != Fetch::Data) return;  // an empty answer is dropped
    std::shared_ptr<const Image> image = decode(data);
    if (!image) {
      logDownloadFailed(url, "setImageFromUrlEx", __LINE__);
      return;
    }
    save(std::move(data), std::move(path), file, std::nullopt);
    steps.show(std::move(image));
    steps.complete();
  });
}

void setImageFromUrl(const std::shared_ptr<ImageView>& view, std::string_view versionUrl, std::string_view file,
                     qmxImageCompletion completion) {
  setImageFromVersion(view, versionUrl, file, std::move(completion), true);
}

void setImageFromUrlForTarn(const std::shared_ptr<ImageView>& view, std::string_view versionUrl,
                            std::string_view file, qmxImageCompletion completion) {
  setImageFromVersion(view, versionUrl, file, std::move(completion), false);
}

std::shared_ptr<DispatchQueue> qmxImageFileWriteQueue() {
  static const std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial("filewrite");
  return queue;
}
