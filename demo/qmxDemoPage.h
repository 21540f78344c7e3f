#pragma once
// The demo page: a small HTML page with a script that posts a quote request to "/reqxml"
// and shows the JSON answer in its element "answer". Its source is demo/web/qmxdemo.htm;
// the demo ships it in the bundle copy's web folder as a stored file (the form the broker's
// file service delivers: gzip, enciphered under cipher key A, checksum trailer), from where
// the one-time installation copies it into the web-file cache. Its style sheet
// (demo/web/qmxdemo.css) comes the other road: from the trading server's file service,
// downloaded into the cache the way the local server fetches a web file it lacks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace brokersim {
class FileService;
}

class qmxDemoPage {
 public:
  static constexpr const char* kWebFolder = "web";
  static constexpr const char* kWebPath = "/web/qmxdemo.htm";
  static constexpr const char* kStylePath = "/web/qmxdemo.css";

  qmxDemoPage() = delete;

  // Writes the stored file of the page into "<resourceBundle>/web/"; needs the strings
  // tables loaded (the cipher key is a setting). False, with a reason, on failure.
  static bool pack(const std::string& sourceFile, const std::string& resourceBundle, std::string& error);
  // Puts the style sheet on the file service as its stored file.
  static bool publishStyle(brokersim::FileService& service, const std::string& sourceFile, std::string& error);
  // Downloads the style sheet over https from the file service at 127.0.0.1:`port` into
  // the cache of the session's pages, serving the main run loop meanwhile; the size of
  // the sheet, or nothing when it could not be fetched within `seconds`.
  static std::optional<size_t> downloadStyle(uint16_t port, int session, double seconds);

  // What the page shows once loaded in the application's web view container.
  struct Shown {
    std::string title;
    std::string status;  // the text of its element "status"
    std::string state;   // "data-state" of its element "answer": answered, failed or waiting
    std::string answer;  // the text of its element "answer"
  };
  // Loads the local page address `url` in a web view container (which signs it) and serves
  // the main run loop until the page's request was answered or failed, for at most
  // `seconds`; nothing when the page did not load in that time.
  static std::optional<Shown> showInWebView(const std::string& url, double seconds);
};
