// Gallery entries of the verification code, pie chart and first-launch guide.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vantel/widgets/qmxPieView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "platform/core/Object.h"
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
