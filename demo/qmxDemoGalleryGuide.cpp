// Gallery entries of the verification code and the first-launch guide: a login form whose
// code is drawn from a seeded source (so the picture is the same at every run), and the
// guide's first and last pages slid in over the home screen.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/forms/qmxUITextField.h"
#include "Vantel/widgets/PavoGuideViewController.h"
#include "Vantel/widgets/qmxIdentifyCodeView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "demo/qmxDemoGalleryLabel.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::View;

// A fixed sequence for a repeatable picture (splitmix64); the view's own source is the
// kernel's generator.
qmxIdentifyCodeView::RandomSource seededSource(uint64_t seed) {
  auto state = std::make_shared<uint64_t>(seed);
  return [state]() -> std::optional<uint32_t> {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
  };
}

std::string number(double v) { return std::to_string(static_cast<int>(v)); }

void buildCode(View& root) {
  auto screen = qmxDemoGalleryFormPage::page(root, "交易登录");
  const double w = screen->bounds().width();
  const std::string rect = "rect=105,7," + number(w - 120) + ",30|";
  qmxDemoGalleryFormPage::row(*screen, 50, "资金账号")
      ->addSubview(qmxUITextField::initWithProperty(rect + "text=880012345|textalignment=left|type=isnumber"));
  qmxDemoGalleryFormPage::row(*screen, 94, "交易密码")
      ->addSubview(qmxUITextField::initWithProperty(rect + "text=123456|password=1|textalignment=left|keyboardtype=numberonly"));
  auto codeRow = qmxDemoGalleryFormPage::row(*screen, 138, "验证码");
  codeRow->addSubview(qmxUITextField::initWithProperty("rect=105,7," + number(w - 250) + ",30|placeholder=请输入"));
  auto code = qmxIdentifyCodeView::initWithFrame(Rect(w - 135, 4, 120, 36), 5, false);
  code->setRandomSource(seededSource(20260416));
  code->setBackgroundColor(Color::rgba(0.93, 0.93, 0.88));
  code->setClBackground(Color::rgba(0.93, 0.93, 0.88));
  codeRow->addSubview(code);
  const Color hint = g_nSkinType.load() == 0 ? Color::white(0.7) : Color::white(0.35);
  qmxDemoGalleryLabel(*screen, "看不清？轻点验证码换一张", Rect(15, 190, w - 30, 20), 13, hint);
}

void buildGuide(View& root, qmxDemoGallery::Scene& scene, bool last) {
  // The home screen the guide slides over.
  qmxDemoGalleryFormPage::page(root, "首页");
  auto guide = PavoGuideViewController::initWithNibName();
  scene.keep(guide);
  guide->showGuide();
  if (last) {
    const double width = guide->pageScroll()->frame().width();
    guide->pageScroll()->setContentOffset({width * 4, 0});
    guide->scrollViewDidEndDecelerating(*guide->pageScroll());
  }
}

}  // namespace

void qmxDemoGallery::addGuideEntries(std::vector<Entry>& entries) {
  entries.push_back({"qmxIdentifyCodeView", "", [](View& root, Scene&) { buildCode(root); }});
  entries.push_back({"PavoGuideViewController", "first", [](View& root, Scene& scene) { buildGuide(root, scene, false); }});
  entries.push_back({"PavoGuideViewController", "last", [](View& root, Scene& scene) { buildGuide(root, scene, true); }});
}
