#include "demo/qmxDemoGallery.h"

#include <filesystem>
#include <system_error>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;

platform::Environment deviceEnvironment(bool pad) {
  platform::Environment e;
  e.idiom = pad ? platform::Idiom::Pad : platform::Idiom::Phone;
  e.deviceModel = e.deviceName = pad ? "iPad" : "iPhone";
  e.systemVersion = "9.0";
  e.screenSize = pad ? platform::Size{768, 1024} : platform::Size{320, 568};
  e.screenScale = pad ? 1 : 2;
  e.statusBarHeight = 20;
  return e;
}

std::shared_ptr<platform::Label> statusLabel(const std::string& text, Rect frame, platform::TextAlignment alignment,
                                             bool bold) {
  auto label = platform::View::create<platform::Label>(frame);
  label->setText(text);
  label->setFont(platform::Font::named(bold ? g_nsFontNameBold.get() : g_nsFontName.get(), 12));
  label->setTextColor(Color::whiteColor());
  label->setTextAlignment(alignment);
  return label;
}

// The device's status bar, a window above the application as on the device.
std::shared_ptr<platform::Window> makeStatusBar(const platform::Environment& env) {
  const Rect frame = env.statusBarFrame();
  auto bar = platform::View::create<platform::Window>(frame);
  bar->setWindowLevel(platform::kWindowLevelStatusBar);
  bar->setBackgroundColor(qmxThemeBackgroundColorTitle());
  const double w = frame.width();
  bar->addSubview(statusLabel("QMX 4G", Rect(6, 2, 100, 16), platform::TextAlignment::Left, false));
  bar->addSubview(statusLabel("9:41", Rect(w / 2 - 40, 2, 80, 16), platform::TextAlignment::Center, true));
  bar->addSubview(statusLabel("100%", Rect(w - 106, 2, 100, 16), platform::TextAlignment::Right, false));
  return bar;
}

std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string indexHtml(const std::vector<qmxDemoGallery::Entry>& entries) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"zh-Hans\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Screen components</title>\n<style>\n"
      "body { font-family: sans-serif; background: #e6e7ea; color: #222; margin: 24px; }\n"
      "h1 { font-size: 22px; } h2 { font-size: 17px; margin: 28px 0 10px; }\n"
      ".row { display: flex; flex-wrap: wrap; gap: 18px; align-items: flex-start; }\n"
      "figure { margin: 0; background: #fff; padding: 8px; border-radius: 6px; box-shadow: 0 1px 3px #0003; }\n"
      "figcaption { font: 12px monospace; margin-top: 6px; text-align: center; }\n"
      "img.phone { width: 260px; } img.tablet { width: 330px; }\n"
      "</style>\n</head>\n<body>\n<h1>Screen components: black skin (0) and white skin (1), phone and tablet</h1>\n";
  for (const auto& entry : entries) {
    std::string title = entry.className + (entry.state.empty() ? "" : " (" + entry.state + ")");
    html += "<section>\n<h2>" + htmlEscaped(title) + "</h2>\n<div class=\"row\">\n";
    for (const auto& device : qmxDemoGallery::devices()) {
      for (int skin : qmxDemoGallery::kSkins) {
        const std::string name = htmlEscaped(qmxDemoGallery::fileName(entry, skin, device));
        html += "<figure><img class=\"" + device.name + "\" src=\"" + name + "\" alt=\"" + name +
                "\"><figcaption>" + name + "</figcaption></figure>\n";
      }
    }
    html += "</div>\n</section>\n";
  }
  html += "</body>\n</html>\n";
  return html;
}

}  // namespace

const std::vector<qmxDemoGallery::Entry>& qmxDemoGallery::entries() {
  static const std::vector<Entry> all = [] {
    std::vector<Entry> list;
    addFoundationEntries(list);
    addNoticeEntries(list);
    addDialogEntries(list);
    addFormEntries(list);
    addChoiceEntries(list);
    addWebEntries(list);
    addMenuEntries(list);
    addPagingEntries(list);
    addGridEntries(list);
    addFormContainerEntries(list);
    addPickerEntries(list);
    addTitleBarEntries(list);
    addCommandRowEntries(list);
    addSegmentEntries(list);
    addSwitchEntries(list);
    addTabViewEntries(list);
    addPageBarEntries(list);
    addMorePanelEntries(list);
    addDrawnWidgetEntries(list);
    addGuideEntries(list);
    return list;
  }();
  return all;
}

const std::vector<qmxDemoGallery::Device>& qmxDemoGallery::devices() {
  static const std::vector<Device> all = {{"phone", deviceEnvironment(false)}, {"tablet", deviceEnvironment(true)}};
  return all;
}

std::string qmxDemoGallery::fileName(const Entry& entry, int skin, const Device& device) {
  std::string name = entry.className;
  if (!entry.state.empty()) name += "-" + entry.state;
  return platform::format("%@-%d-%@.png", name, skin, device.name);
}

bool qmxDemoGallery::prepare(const std::string& home, const std::string& mainBundle, std::string& error) {
  if (!platform::FileUtil::isDirectory(platform::FileUtil::join(mainBundle, "qmx_iphone.bundle"))) {
    error = "no qmx_iphone.bundle in " + mainBundle;
    return false;
  }
  if (!platform::AppFolders::setHome(home)) {
    error = "cannot create the folders in " + home;
    return false;
  }
  platform::AppFolders::setMainBundle(mainBundle);
  g_nsBundlename = "qmx_iphone";
  KestrumInit();
  QMXCSystermConfig::freeShareClass();
  QMXCSystermConfig::initShareClass();
  return true;
}

void qmxDemoGallery::withScene(const Entry& entry, int skin, const Device& device, const std::function<void()>& use) {
  platform::Environment::Scope environment(device.environment);
  const int savedSkin = g_nSkinType.load();
  g_nSkinType = skin;
  auto app = platform::Application::shared();
  app->removeAllWindows();
  {
    Scene scene;
    const platform::Environment& env = device.environment;
    scene.keyWindow_ = platform::View::create<platform::Window>();
    scene.keyWindow_->setBackgroundColor(qmxThemeBackgroundColor());
    auto root = platform::View::create(env.applicationFrame());
    root->setBackgroundColor(qmxThemeBackgroundColor());
    scene.keyWindow_->addSubview(root);
    scene.keyWindow_->makeKeyAndVisible();
    scene.statusBar_ = makeStatusBar(env);
    if (entry.build) entry.build(*root, scene);
    if (use) use();
  }
  app->removeAllWindows();
  g_nSkinType = savedSkin;
}

void qmxDemoGallery::draw(platform::Context& context) {
  for (const auto& window : platform::Application::shared()->visibleWindows()) {
    context.save();
    const Rect frame = window->frame();
    context.translate(frame.origin.x, frame.origin.y);
    platform::drawViewTree(*window, context);
    context.restore();
  }
}

std::shared_ptr<platform::Image> qmxDemoGallery::render(const Entry& entry, int skin, const Device& device) {
  std::shared_ptr<platform::Image> image;
  withScene(entry, skin, device, [&] {
    const platform::Environment& env = device.environment;
    platform::CairoContext context(env.screenBounds().size, env.screenScale);
    if (!context.isValid()) return;
    draw(context);
    image = context.image();
  });
  return image;
}

std::optional<std::vector<std::string>> qmxDemoGallery::writeAll(const std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!platform::FileUtil::isDirectory(folder)) {
    error = "cannot create the folder " + folder;
    return std::nullopt;
  }
  std::vector<std::string> written;
  for (const auto& entry : entries()) {
    for (const auto& device : devices()) {
      for (int skin : kSkins) {
        const std::string name = fileName(entry, skin, device);
        const auto image = render(entry, skin, device);
        // Pictures and index are for anyone to open, unlike the system's private files.
        const platform::Data png = image ? image->pngData() : platform::Data();
        if (png.empty() || !platform::FileUtil::writeAtomically(platform::FileUtil::join(folder, name),
                                                                std::span<const uint8_t>(png), 0644)) {
          error = "cannot render or write " + platform::FileUtil::join(folder, name);
          return std::nullopt;
        }
        written.push_back(name);
      }
    }
  }
  const std::string index = platform::FileUtil::join(folder, "index.html");
  if (!platform::FileUtil::writeAtomically(index, indexHtml(entries()), 0644)) {
    error = "cannot write " + index;
    return std::nullopt;
  }
  written.push_back("index.html");
  return written;
}
