#pragma once
// HTTP requests of the demo, the way the web view makes them: performed off the main
// thread while the main run loop keeps turning, since the local HTTP server hands a
// forwarded request's answer to its page through the main thread.

#include <optional>

#include "platform/net/HttpClient.h"

class qmxDemoHttp {
 public:
  qmxDemoHttp() = delete;

  // The response, or nothing when `seconds` passed or a signal came first (the request
  // itself ends by its own time-outs).
  static std::optional<platform::HttpClient::Response> perform(platform::HttpClient::Request request, double seconds);
  // The body as text, inflated first when the server sent it gzip-encoded.
  static std::string bodyText(const platform::HttpClient::Response& response);
};
