/*
 * Performs one HTTP request with a time limit and turns a response body into text. The completion
 * callback stores the response in an outcome guarded by a mutex, and the waiting caller watches
 * that same outcome until it is filled. bodyText works on a finished response alone.
 */
#include "demo/qmxDemoHttp.h"

#include <memory>
#include <mutex>

#include "Kestrum/base/qmxCompress.h"
#include "demo/qmxDemoWait.h"
#include "platform/core/Text.h"

std::optional<platform::HttpClient::Response> qmxDemoHttp::perform(platform::HttpClient::Request request,
                                                                   double seconds) {
  struct Outcome {
    std::mutex mutex;
    std::optional<platform::HttpClient::Response> response;
  };
  // Shared with the callback, which may come after the demo stopped waiting.
  auto outcome = std::make_shared<Outcome>();
  platform::HttpClient::performAsync(std::move(request), nullptr, [outcome](platform::HttpClient::Response response) {
    std::lock_guard lock(outcome->mutex);
    outcome->response = std::move(response);
  });
  const auto arrived = [&] {
    std::lock_guard lock(outcome->mutex);
    return outcome->response.has_value();
  };
  // No lock is held while waiting, so the callback can get in to store the response.
  if (qmxDemoWait::until(seconds, arrived) != qmxDemoWait::Result::Done) return std::nullopt;
  std::lock_guard lock(outcome->mutex);
  return outcome->response;
}

std::string qmxDemoHttp::bodyText(const platform::HttpClient::Response& response) {
  const auto encoding = response.header("Content-Encoding");
  if (encoding && platform::equalsIgnoringCase(*encoding, "gzip")) {
    // A body that does not inflate falls through and is returned as received.
    if (auto plain = uncompressZippedData(response.body)) return std::string(plain->begin(), plain->end());
  }
  return std::string(response.body.begin(), response.body.end());
}
