// Lays a page out from arbitrary markup and style, under the engine's layout bounds: it
// must finish (laid out or halted), draw, and answer hit tests without harm.
//
// Input: byte 0 picks the width (64 to 1,087 points); the rest up to the first NUL is the
// page's markup, what follows it a style sheet placed before the markup.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzPieces.h"
#include "platform/ui/FixedTextMeasurer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/web/WebDocument.h"
#include "platform/ui/web/WebPageLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Fixed metrics: no font files, and the same layout on every machine.
  static const platform::TextMeasurer::Scope measurer(std::make_shared<platform::FixedTextMeasurer>());
  const double width = 64 + (data[0] << 2);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = input.find('\0');
  std::string html;
  if (split != std::string_view::npos) html = "<style>" + std::string(input.substr(split + 1)) + "</style>";
  html += input.substr(0, split);

  const auto document = platform::WebDocument::parse(html);
  platform::WebPageLayout layout;
  platform::WebEngineOptions options;
  options.layoutMilliseconds = 2000;
  options.layoutMaxBoxes = 200'000;
  layout.setOptions(options);
  int overruns = 0;
  layout.onOverrun = [&overruns](const std::string&) { ++overruns; };
  const platform::Size content = layout.contentSize(*document, width);
  check(content.height >= 0);
  check(overruns == (layout.halted() ? 1 : 0));
  platform::RecordingContext context;
  layout.draw(*document, context, platform::Rect(0, 0, width, 2000));
  if (layout.halted()) check(context.operationsOf(platform::RecordingContext::Kind::Text).empty());
  layout.elementAt(*document, width, platform::Point{width / 2, 20});
  layout.boxesWithId(*document, width);
  check(overruns <= 1);
  return 0;
}
