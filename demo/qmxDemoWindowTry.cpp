// qmxdemo-window-try: the desktop window with a small screen to try it by hand and to test it
// under a virtual display. The self-drawn tab bar of the demo bundle's tab-bar profile sits
// at the foot, with one page per item: the first page holds a text field, the second a long
// list that scrolls, the third an order button whose touch waits in a nested run of the loop
// (as a modal dialog does) until the confirm button beside it is touched; the others show
// their name.
//
//   qmxdemo-window-try [--home DIR] [--scale S] [--tablet]
//
// It prints, one line each, as things happen:
//   window ID SCALE          the X11 window id (0 when none) and the desktop pixels per point
//   item K X Y               the middle of the bar's page K, in the window's coordinates
//   field X Y / list X Y     the middle of the text field and of the list
//   order X Y / confirm X Y  the middle of the two buttons
//   ready                    the first frame is on screen
//   page K NAME              the bar switched to page K
//   text TEXT                the field's text changed
//   return TEXT              Return was pressed in the field
//   offset X Y               a drag of the list ended there
//   waiting                  the order button's touch waits for the confirm button
//   confirmed                the wait ended with the confirm button
//   closed                   the user quit
// Without a display it prints the plain message on standard error and exits with 2.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/bars/QMXTabBarProfile.h"
#include "Vantel/bars/QMXUITabBar.h"
#include "Vantel/bars/QMXUITabBarItem.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "demo/qmxDemoDesktopWindow.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoHome.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::View;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr double kBarHeight = 49;
constexpr int kListRows = 60;
constexpr double kRowHeight = 40;
// The order button's wait ends by itself after this, seconds (a test's wait ends first).
constexpr double kModalLimit = 120;

struct Options {
  std::string home;
  double scale = 0;
  bool tablet = false;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--home" || arg == "--scale") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--home") options.home = value;
      if (arg == "--scale") options.scale = platform::doubleValue(value);
      if (value.empty() || (arg == "--scale" && !(options.scale > 0 && options.scale <= 4))) return false;
    } else if (arg == "--tablet") {
      options.tablet = true;
    } else {
      return false;
    }
  }
  return true;
}

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string at(Point p) {
  return std::to_string(std::lround(p.x)) + " " + std::to_string(std::lround(p.y));
}

platform::Environment device(bool tablet) {
  platform::Environment e;
  e.idiom = tablet ? platform::Idiom::Pad : platform::Idiom::Phone;
  e.deviceModel = e.deviceName = tablet ? "iPad" : "iPhone";
  e.screenSize = tablet ? platform::Size{768, 1024} : platform::Size{375, 667};
  e.screenScale = 2;
  e.statusBarHidden = true;
  return e;
}

std::shared_ptr<platform::Label> label(View& parent, const std::string& text, Rect frame) {
  auto l = View::create<platform::Label>(frame);
  l->setText(text);
  l->setFont(platform::Font::named(g_nsFontName.get(), 16));
  l->setTextColor(qmxThemeTextColorLabel());
  parent.addSubview(l);
  return l;
}

// The owner of the screen: hears the bar, the field and the list.
class TryScreen : public platform::Object,
                  public UITabBarDelegateEx,
                  public platform::TextFieldDelegate,
                  public platform::ScrollViewDelegate {
 public:
  QMX_OBJECT(TryScreen, platform::Object)

  void tabBarItemClicked(const std::shared_ptr<platform::TabBarItem>& item) override {
    const auto& items = bar->ayItemList();
    for (size_t k = 0; k < items.size(); ++k) {
      if (items[k] != item) continue;
      showPage(k);
      say("page " + std::to_string(k) + " " + item->title());
    }
  }

  bool textFieldShouldReturn(platform::TextField& textField) override {
    say("return " + textField.text());
    textField.resignFirstResponder();
    return true;
  }

  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override {
    (void)willDecelerate;
    say("offset " + at(scrollView.contentOffset()));
  }

  void showPage(size_t k) {
    for (size_t i = 0; i < pages.size(); ++i) pages[i]->setHidden(i != k);
    if (k != 0) field->resignFirstResponder();
  }

  std::shared_ptr<QMXUITabBar> bar;
  std::vector<std::shared_ptr<View>> pages;
  std::shared_ptr<platform::TextField> field;
  std::shared_ptr<platform::ScrollView> list;
  std::shared_ptr<platform::Button> order;
  std::shared_ptr<platform::Button> confirm;
  bool confirmed = false;
  const qmxDemoDesktopWindow* desktop = nullptr;
};

std::vector<std::shared_ptr<platform::TabBarItem>> tabItems() { return qmxDemoGallery::profileTabItems(); }

// The key window with the bar and its pages.
std::shared_ptr<platform::Window> build(TryScreen& screen, const std::shared_ptr<TryScreen>& owner) {
  if (!g_pQMXTabBarProfile) g_pQMXTabBarProfile = std::make_shared<QMXTabBarProfile>();
  g_pQMXTabBarProfile->LoadTabBarItem();
  const platform::Environment env = platform::Environment::current();
  const Rect frame = env.applicationFrame();
  const double w = frame.width();
  const double h = frame.height();
  // The bar spreads its slots by half the room left beside each: slots a fifth of the width
  // fill it on any screen, as a host does.
  g_pQMXTabBarProfile->setNFixedIconWidth(static_cast<int>(w / 5));

  auto window = View::create<platform::Window>();
  window->setBackgroundColor(qmxThemeBackgroundColor());
  auto root = View::create(frame);
  root->setBackgroundColor(qmxThemeBackgroundColor());
  window->addSubview(root);

  screen.bar = View::create<QMXUITabBar>(Rect(0, h - kBarHeight, w, kBarHeight));
  screen.bar->SetItemList(tabItems());
  screen.bar->setDelegate(owner);
  const auto& items = screen.bar->ayItemList();
  for (size_t k = 0; k < std::max<size_t>(items.size(), 1); ++k) {
    auto page = View::create(Rect(0, 0, w, h - kBarHeight));
    page->setBackgroundColor(qmxThemeBackgroundColor());
    root->addSubview(page);
    screen.pages.push_back(page);
    label(*page, k < items.size() ? items[k]->title() : "", Rect(16, 24, w - 32, 28));
  }
  root->addSubview(screen.bar);

  screen.field = View::create<platform::TextField>(Rect(16, 72, w - 32, 36));
  screen.field->setBorderStyle(platform::TextBorderStyle::RoundedRect);
  screen.field->setBackgroundColor(platform::Color::white(1));
  screen.field->setPlaceholder("股票代码");
  screen.field->setDelegate(owner);
  screen.pages[0]->addSubview(screen.field);

  if (screen.pages.size() > 1) {
    View& page = *screen.pages[1];
    screen.list = View::create<platform::ScrollView>(Rect(0, 64, w, page.bounds().height() - 64));
    screen.list->setContentSize({w, kListRows * kRowHeight});
    screen.list->setClipsToBounds(true);
    screen.list->setDelegate(owner);
    for (int row = 0; row < kListRows; ++row) {
      label(*screen.list, "第 " + std::to_string(row + 1) + " 行", Rect(16, row * kRowHeight + 6, w - 32, 28));
    }
    page.addSubview(screen.list);
  }
  if (screen.pages.size() > 2) {
    View& page = *screen.pages[2];
    auto button = [&](const std::string& title, Rect frame) {
      auto b = platform::Button::buttonWithType(platform::ButtonType::System);
      b->setFrame(frame);
      b->setTitle(title, platform::ControlState::Normal);
      b->setBackgroundColor(platform::Color::white(0.85));
      page.addSubview(b);
      return b;
    };
    screen.order = button("下单", Rect(16, 72, (w - 48) / 2, 44));
    screen.confirm = button("确认", Rect(32 + (w - 48) / 2, 72, (w - 48) / 2, 44));
    TryScreen* self = &screen;
    screen.order->addAction(
        [self](platform::Control&) {
          self->confirmed = false;
          say("waiting");
          platform::RunLoop::main().runFor(kModalLimit, [self] { return self->confirmed || self->desktop->closed(); });
          if (self->confirmed) say("confirmed");
        },
        platform::ControlEvent::TouchUpInside);
    screen.confirm->addAction([self](platform::Control&) { self->confirmed = true; },
                              platform::ControlEvent::TouchUpInside);
  }
  screen.showPage(0);
  return window;
}

// Where the bar's page k is touched, in the window's coordinates (points).
Point itemMiddle(const QMXUITabBar& bar, size_t k) {
  int64_t gap = 0;
  int64_t width = 0;
  const Rect first = bar.InitDrawRect(gap, width);
  const Point inBar{first.minX() + static_cast<double>(k) * static_cast<double>(width + gap) + width / 2.0,
                    bar.bounds().height() / 2};
  return bar.convertPointTo(inBar, nullptr);
}

Point middleOf(const View& view) { return view.convertPointTo(Point{view.bounds().midX(), view.bounds().midY()}, nullptr); }

int run(const Options& options) {
  const platform::Environment env = device(options.tablet);
  platform::Environment::setCurrent(env);
  std::string error;
  auto desktop = qmxDemoDesktopWindow::open("qmxdemo window", env.screenBounds().size, error, options.scale);
  if (!desktop) {
    std::fprintf(stderr, "%s\n", qmxDemoDesktopWindow::noDisplayMessage(error).c_str());
    return qmxDemoDesktopWindow::kExitNoDisplay;
  }
  const auto home = qmxDemoHome::prepare(options.home, error);
  if (!home || !qmxDemoGallery::prepare(*home, std::string(QMX_DEMO_SOURCE_DIR) + "/bundle", error)) {
    std::fprintf(stderr, "qmxdemo-window-try: %s\n", error.c_str());
    return kExitFailed;
  }
  int code = kExitOk;
  {
    auto owner = std::make_shared<TryScreen>();
    owner->desktop = desktop.get();
    desktop->show(build(*owner, owner));
    char id[32];
    std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(desktop->nativeWindowId()));
    say(std::string("window ") + id + " " + std::to_string(desktop->scale()));
    for (size_t k = 0; k < static_cast<size_t>(owner->bar->GetDisplayCount()); ++k) {
      say("item " + std::to_string(k) + " " + at(desktop->desktopPointOf(itemMiddle(*owner->bar, k))));
    }
    say("field " + at(desktop->desktopPointOf(middleOf(*owner->field))));
    if (owner->list) say("list " + at(desktop->desktopPointOf(middleOf(*owner->list))));
    if (owner->order) {
      say("order " + at(desktop->desktopPointOf(middleOf(*owner->order))));
      say("confirm " + at(desktop->desktopPointOf(middleOf(*owner->confirm))));
    }
    if (desktop->pump(0)) say("ready");
    std::string text = owner->field->text();
    while (desktop->pump(0.05)) {
      if (owner->field->text() != text) {
        text = owner->field->text();
        say("text " + text);
      }
    }
    say("closed");
    platform::Application::shared()->removeAllWindows();
    desktop.reset();
  }
  if (options.home.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(*home, ec);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: qmxdemo-window-try [--home DIR] [--scale S] [--tablet]\n");
    return kExitUsage;
  }
  return run(options);
}
