// Gallery entries of the verification code, pie chart and first-launch guide.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/widgets/qmxPieView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "platform/core/Object.h"
#include "platform/ui/TextLayer.h"
#include "platform/ui/Transaction.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::View;

// A day's money flow of one stock, as quote screens show it.
class FlowSource : public platform::Object, public qmxPieViewDataSource {
 public:
  struct Slice {
    const char* name;
    double value;
    Color colour;
  };
  std::vector<Slice> slices = {
      {"主力流入", 3520, Color(230 / 255.0, 60 / 255.0, 60 / 255.0)},
      {"散户流入", 1860, Color(245 / 255.0, 140 / 255.0, 100 / 255.0)},
      {"散户流出", 1240, Color(110 / 255.0, 190 / 255.0, 130 / 255.0)},
      {"主力流出", 2680, Color(40 / 255.0, 150 / 255.0, 80 / 255.0)},
  };

  size_t numberOfSlicesInPieView(qmxPieView&) override { return slices.size(); }
  double qmxPieView_valueForSliceAtIndex(qmxPieView&, size_t i) override { return slices.at(i).value; }
  std::optional<Color> qmxPieView_colorForSliceAtIndex(qmxPieView&, size_t i) override { return slices.at(i).colour; }
  std::optional<std::string> qmxPieChart(qmxPieView&, size_t i) override { return std::string(slices.at(i).name); }
};

// WCAG 2.x relative luminance and contrast ratio.
double luminance(const Color& c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redComponent()) + 0.7152 * linear(c.greenComponent()) + 0.0722 * linear(c.blueComponent());
}

double contrast(const Color& a, const Color& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ink of every text on the pie, white or black, whichever reads better on the slice it
// reads worst on: one ink for all, since a slice's name may run over its neighbour.
Color inkOnSlices(const std::vector<FlowSource::Slice>& slices) {
  const auto worst = [&](const Color& ink) {
    double least = 21;
    for (const auto& slice : slices) least = std::min(least, contrast(ink, slice.colour));
    return least;
  };
  const Color white = Color::whiteColor();
  const Color black = Color::black();
  return worst(white) >= worst(black) ? white : black;
}

// The chart draws its percentages white and its names grey whatever the slices' colours:
// the host gives the text layers of every slice its ink.
void inkTexts(const qmxPieView& chart, const Color& ink) {
  for (const auto& slice : chart.slices()) {
    if (slice->sublayers().empty()) continue;
    auto label = std::dynamic_pointer_cast<platform::TextLayer>(slice->sublayers().front());
    if (!label) continue;
    label->setForegroundColor(ink);
    if (label->sublayers().empty()) continue;
    if (auto name = std::dynamic_pointer_cast<platform::TextLayer>(label->sublayers().front()))
      name->setForegroundColor(ink);
  }
}

enum class PieState { Settled, Selected, Callouts };

void buildPie(View& root, qmxDemoGallery::Scene& scene, PieState state) {
  auto screen = qmxDemoGalleryFormPage::page(root, "资金流向");
  const double w = screen->bounds().width();
  const double side = std::min(w, 420.0);
  auto chart = View::create<qmxPieView>(Rect((w - side) / 2, 64, side, side));
  auto source = std::make_shared<FlowSource>();
  scene.keep(source);
  chart->setQmxDataSource(std::shared_ptr<qmxPieViewDataSource>(source, source.get()));
  chart->fLabelRadius = chart->fPieRadius() * 0.62;
  chart->bShowInfo = state == PieState::Callouts;
  // The picture shows the slices where the animation leaves them.
  chart->fAnimationSpeed = 0;
  screen->addSubview(chart);
  chart->reloadData();
  chart->updateTimerFired();
  inkTexts(*chart, inkOnSlices(source->slices));
  if (state == PieState::Selected) {
    // Shown where the slide out ends.
    platform::Transaction::begin();
    platform::Transaction::setDisableActions(true);
    chart->notifyDelegateOfSelectionChangeFrom(-1, 0);
    platform::Transaction::commit();
  }
}

}  // namespace

void qmxDemoGallery::addDrawnWidgetEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"qmxPieView", "", [](View& root, Scene& s) { buildPie(root, s, PieState::Settled); }});
  entries.push_back(Entry{"qmxPieView", "selected", [](View& root, Scene& s) { buildPie(root, s, PieState::Selected); }});
  entries.push_back(Entry{"qmxPieView", "callouts", [](View& root, Scene& s) { buildPie(root, s, PieState::Callouts); }});
}
