// The demo's pie chart: every percentage and slice name it writes reads at 4.5:1 or more
// (WCAG 2.x relative luminance) on what is drawn under it, in both skins on both devices,
// settled, with a slice moved out and with the slices' names. The ground is read from the
// picture itself, drawn once more with the texts taken out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Vantel/widgets/qmxPieView.h"
#include "demo/qmxDemoGallery.h"
#include "platform/ui/Application.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Color.h"
#include "platform/ui/TextLayer.h"
#include "platform/ui/Window.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::Color;
using platform::Rect;

const std::string kMainBundle = std::string(QMX_SOURCE_DIR) + "/demo/bundle";

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(double r, double g, double b) { return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b); }

double contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

std::shared_ptr<qmxPieView> findChart(const std::shared_ptr<platform::View>& view) {
  if (!view) return nullptr;
  if (auto chart = std::dynamic_pointer_cast<qmxPieView>(view)) return chart;
  for (const auto& sub : view->subviews())
    if (auto chart = findChart(sub)) return chart;
  return nullptr;
}

// One text the chart writes, with the rectangle it is drawn in, in window points.
struct Text {
  std::shared_ptr<platform::TextLayer> layer;
  std::string what;
  Rect inWindow;
};

// A layer's frame in the coordinates of the view whose layer holds its topmost layer.
Rect inView(const platform::LayerNode& layer) {
  Rect r = layer.frame();
  for (auto up = layer.superlayer(); up; up = up->superlayer()) {
    const Rect f = up->frame();
    const Rect b = up->bounds();
    r = Rect(r.minX() + f.minX() - b.minX(), r.minY() + f.minY() - b.minY(), r.width(), r.height());
  }
  return r;
}

std::vector<Text> textsOf(const qmxPieView& chart) {
  std::vector<Text> texts;
  const auto& container = *chart.pieView();
  const auto add = [&](const std::shared_ptr<platform::LayerNode>& node, const std::string& what) {
    auto text = std::dynamic_pointer_cast<platform::TextLayer>(node);
    if (!text || text->isHidden() || text->string().empty()) return;
    texts.push_back({text, what + " \"" + text->string() + "\"",
                     container.convertRectTo(inView(*text), nullptr)});
  };
  for (size_t i = 0; i < chart.slices().size(); ++i) {
    const auto& slice = chart.slices()[i];
    if (slice->sublayers().empty()) continue;
    const auto& label = slice->sublayers().front();
    add(label, "percentage of slice " + std::to_string(i));
    if (!label->isHidden() && !label->sublayers().empty()) add(label->sublayers().front(), "name of slice " + std::to_string(i));
  }
  return texts;
}

std::shared_ptr<platform::Image> picture(const qmxDemoGallery::Device& device) {
  const platform::Environment& env = device.environment;
  platform::CairoContext context(env.screenBounds().size, env.screenScale);
  if (!context.isValid()) return nullptr;
  qmxDemoGallery::draw(context);
  return context.image();
}

class qmxDemoPieTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(qmxDemoGallery::prepare(home_.path(), kMainBundle, error)) << error;
  }
  testsupport::TempFolder home_;
};

TEST_F(qmxDemoPieTextTest, EveryPercentageAndNameReadsOnWhatLiesUnderIt) {
  constexpr double kLeast = 4.5;
  struct Case {
    const char* state;
    size_t texts;  // a percentage on every slice, and with the callouts a name too
  };
  const Case cases[] = {{"", 4}, {"selected", 4}, {"callouts", 8}};
  for (const Case& c : cases) {
    const qmxDemoGallery::Entry* entry = nullptr;
    for (const auto& e : qmxDemoGallery::entries())
      if (e.className == "qmxPieView" && e.state == c.state) entry = &e;
    ASSERT_NE(entry, nullptr) << c.state;
    for (const int skin : qmxDemoGallery::kSkins) {
      for (const auto& device : qmxDemoGallery::devices()) {
        SCOPED_TRACE(qmxDemoGallery::fileName(*entry, skin, device));
        qmxDemoGallery::withScene(*entry, skin, device, [&] {
          auto window = platform::Application::shared()->keyWindow();
          auto chart = findChart(window);
          ASSERT_NE(chart, nullptr);
          const std::vector<Text> texts = textsOf(*chart);
          ASSERT_EQ(texts.size(), c.texts);
          // What lies under the texts: the same screen with every text taken out.
          std::vector<std::string> strings;
          for (const Text& t : texts) {
            strings.push_back(t.layer->string());
            t.layer->setString("");
          }
          const auto ground = picture(device);
          for (size_t i = 0; i < texts.size(); ++i) texts[i].layer->setString(strings[i]);
          ASSERT_TRUE(ground);
          const double scale = device.environment.screenScale;
          for (const Text& t : texts) {
            SCOPED_TRACE(t.what);
            const Color& ink = t.layer->foregroundColor();
            const double inkLuminance = luminance(ink.redComponent(), ink.greenComponent(), ink.blueComponent());
            double worst = 21;
            const int x0 = std::max(0, static_cast<int>(std::floor(t.inWindow.minX() * scale)));
            const int y0 = std::max(0, static_cast<int>(std::floor(t.inWindow.minY() * scale)));
            const int x1 = std::min(ground->pixelWidth(), static_cast<int>(std::ceil(t.inWindow.maxX() * scale)));
            const int y1 = std::min(ground->pixelHeight(), static_cast<int>(std::ceil(t.inWindow.maxY() * scale)));
            ASSERT_LT(x0, x1);
            ASSERT_LT(y0, y1);
            for (int y = y0; y < y1; ++y)
              for (int x = x0; x < x1; ++x) {
                const auto p = ground->pixelAt(x, y);
                worst = std::min(worst, contrast(inkLuminance, luminance(p.r / 255.0, p.g / 255.0, p.b / 255.0)));
              }
            EXPECT_GE(worst, kLeast) << "at " << t.inWindow.minX() << "," << t.inWindow.minY() << " "
                                     << t.inWindow.width() << "x" << t.inWindow.height();
          }
        });
      }
    }
  }
}

}  // namespace
