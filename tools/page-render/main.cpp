// page-render FILE.html [--width W] [--out PNG]
// Lays a page out as the web view does (its styles and scripts included; the page has no
// base URL, so it loads nothing from outside) and prints every element with an id and its
// border box in CSS pixels as JSON: {"width":W,"height":H,"boxes":[{"id":..,"x":..,...}]}.
// With --out the page is also drawn into a PNG of its full height.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/web/WebPage.h"

namespace {

int usage() {
  std::cerr << "usage: page-render FILE.html [--width W] [--out PNG]\n";
  return 2;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string number(double value) {
  std::ostringstream out;
  out << std::round(value * 100) / 100;
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  std::string out;
  double width = 640;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--width" && i + 1 < argc) {
      char* end = nullptr;
      width = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(width >= 1 && width <= 10000)) return usage();
    } else if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
      file = arg;
    } else {
      return usage();
    }
  }
  if (file.empty()) return usage();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "page-render: cannot read " << file << "\n";
    return 1;
  }
  std::stringstream source;
  source << in.rdbuf();

  // The web view's bounds hold here as in the app (layout, text shaping, scripts, images),
  // but the drawing's time bound: the PNG is one drawing of the whole page, with no next
  // frame to leave a rest to.
  platform::WebEngineOptions options = platform::WebEngine::options();
  options.drawMilliseconds = 0;
  platform::WebEngine::configure(options);

  auto page = platform::WebPage::create();
  bool done = false;
  page->onLoadFinish = [&done] { done = true; };
  page->onLoadFail = [&done](const platform::WebError&) { done = true; };
  page->loadHTMLString(source.str());
  platform::RunLoop::main().runUntil(platform::Clock::shared().after(30), [&] { return done; });
  if (!done) {
    std::cerr << "page-render: the page did not finish loading\n";
    return 1;
  }

  const platform::Size size = page->contentSize(width);
  std::cout << "{\"width\":" << number(width) << ",\"height\":" << number(size.height) << ",\"boxes\":[";
  bool first = true;
  for (const auto& box : page->elementBoxes(width)) {
    std::cout << (first ? "" : ",") << "\n  {\"id\":" << jsonString(box.id) << ",\"x\":" << number(box.frame.minX())
              << ",\"y\":" << number(box.frame.minY()) << ",\"width\":" << number(box.frame.width())
              << ",\"height\":" << number(box.frame.height()) << "}";
    first = false;
  }
  std::cout << "\n]}\n";

  if (!out.empty()) {
    platform::CairoContext context(platform::Size{width, std::max(1.0, size.height)});
    page->draw(context, platform::Rect(0, 0, width, std::max(1.0, size.height)));
    if (!context.isValid() || !context.writePNG(out)) {
      std::cerr << "page-render: cannot write " << out << "\n";
      return 1;
    }
  }
  return 0;
}
