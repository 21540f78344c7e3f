// Gallery entries of the dialogs: the message box of each type over a trading screen. On a
// tablet the box is the platform's alert, drawn in its own window above the screen.

#include <functional>
#include <string>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "Vantel/foundation/qmxAfxMessageBox.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "demo/qmxDemoGallery.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"

namespace {

using platform::Rect;
using platform::View;

// Closes what the entry showed when the scene ends, so nothing outlives its picture.
class SceneCloser : public platform::Object {
 public:
  QMX_OBJECT(SceneCloser, platform::Object)
  explicit SceneCloser(std::function<void()> close) : close_(std::move(close)) {}
  ~SceneCloser() override {
    if (close_) close_();
  }

 private:
  std::function<void()> close_;
};

struct BoxSample {
  const char* state;
  int32_t type;
  const char* message;
};

const BoxSample kSamples[] = {
    {"type0", 0, "行情数据已刷新，轻触任意处关闭。"},
    {"type1", 1, "委托已提交，合同号 20231114001。"},
    {"type2", 2, "网络连接失败，请检查网络设置后重试。"},
    {"type3", 3, "确认以 12.34 元买入 演示科技(800001) 1000 股？"},
};

// A plain order screen behind the box: the title band and a few rows.
void buildScreen(View& root) {
  const double w = root.bounds().size.width;
  auto band = View::create(Rect(0, 0, w, 44));
  band->setBackgroundColor(qmxThemeBackgroundColorTitle());
  root.addSubview(band);
  auto title = View::create<platform::Label>(band->bounds());
  title->setText("买入");
  title->setFont(platform::Font::named(g_nsFontNameBold.get(), 18));
  title->setTextColor(platform::Color::whiteColor());
  title->setTextAlignment(platform::TextAlignment::Center);
  band->addSubview(title);
  const char* rows[][2] = {{"证券代码", "800001"}, {"证券名称", "演示科技"}, {"委托价格", "12.34"}, {"委托数量", "1000"}};
  double y = 60;
  for (const auto& row : rows) {
    for (int i = 0; i < 2; ++i) {
      auto label = View::create<platform::Label>(Rect(i == 0 ? 16 : w / 2, y, w / 2 - 16, 36));
      label->setText(row[i]);
      label->setFont(platform::Font::named(g_nsFontName.get(), 16));
      label->setTextColor(i == 0 ? qmxThemeHQFixTextColor() : qmxThemeTextColorNormal());
      root.addSubview(label);
    }
    auto line = View::create(Rect(0, y + 40, w, 1));
    line->setBackgroundColor(qmxThemeBorderColorGrid());
    root.addSubview(line);
    y += 44;
  }
}

void buildBox(const BoxSample& sample, View& root, qmxDemoGallery::Scene& scene) {
  buildScreen(root);
  const auto shown = qmxAfxMessageBlockAndCloseAnimated(sample.message, "", {}, sample.type, {}, false, {}, false);
  std::weak_ptr<View> weak = shown;
  scene.keep(std::make_shared<SceneCloser>([weak] {
    auto view = weak.lock();
    if (auto box = std::dynamic_pointer_cast<QMXUIMessageBox>(view)) box->hide();
    if (auto alert = std::dynamic_pointer_cast<platform::AlertView>(view)) alert->dismissWithClickedButtonIndex(0, false);
  }));
}

}  // namespace

void qmxDemoGallery::addDialogEntries(std::vector<Entry>& entries) {
  for (const BoxSample& sample : kSamples)
    entries.push_back(Entry{"QMXUIMessageBox", sample.state,
                            [&sample](View& root, Scene& scene) { buildBox(sample, root, scene); }});
}
