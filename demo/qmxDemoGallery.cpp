/*
 * Renders a catalogue of screen components to PNG pictures, one for each entry, device and skin,
 * and an HTML index that links them. prepare() points the platform at its folders and resource
 * bundle and must succeed before rendering starts. writeAll() then walks entries, devices and
 * skins, and each picture passes through withScene(), which sets up the device and skin, builds
 * the component in fresh windows and lets draw() paint them. The skin, the environment and the
 * application's window list are process-wide state, so scenes run one after another and cannot be
 * nested. fileName() ties the pictures on disk to the links in the index.
 */
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoHtml.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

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

// Sizes are in points. With the scale of 2 a phone picture comes out at 640 x 1136 pixels and a
// tablet picture at 1536 x 2048.
platform::Environment deviceEnvironment(bool pad) {
  platform::Environment e;
  e.idiom = pad ? platform::Idiom::Pad : platform::Idiom::Phone;
  e.deviceModel = e.deviceName = pad ? "iPad" : "iPhone";
  e.systemVersion = "9.0";
  e.screenSize = pad ? platform::Size{768, 1024} : platform::Size{320, 568};
  // Both at the device scale of 2, so that text and lines are as sharp on tablets as on phones.
  e.screenScale = 2;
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
  // The labels are placed from the bar's width with a margin of 6 points at both ends. On a bar
  // 320 points wide they span 6 to 106, 120 to 200 and 214 to 314, so they do not overlap.
  const Rect frame = env.statusBarFrame();
  auto bar = platform::View::create<platform::Window>(frame);
  bar->setWindowLevel(platform::kWindowLevelStatusBar);
  bar->setBackgroundColor(qmxThemeBackgroundColorTitle());
  const double w = frame.width();
  const double h = frame.height();
  bar->addSubview(statusLabel("QMX 4G", Rect(6, 0, 100, h), platform::TextAlignment::Left, false));
  bar->addSubview(statusLabel("9:41", Rect(w / 2 - 40, 0, 80, h), platform::TextAlignment::Center, true));
  bar->addSubview(statusLabel("100%", Rect(w - 106, 0, 100, h), platform::TextAlignment::Right, false));
  return bar;
}

std::string htmlEscaped(const std::string& text) { return qmxDemoHtmlEscaped(text); }

// The id of a component's section: its class name, with anything but letters and digits
// made a "-" so that it stays a plain fragment.
std::string anchorOf(const std::string& className) {
  // "Foo::Bar" becomes "c-Foo--Bar", one dash for each replaced byte. Class names that differ only
  // in such characters would share an id, and links to the second would land on the first. The
  // cast below is needed because isalnum is undefined for negative char values.
  std::string id = "c-";
  for (char c : className) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  return id;
}

// Any skin other than 0 counts as white here.
const char* skinName(int skin) { return skin == 0 ? "black" : "white"; }

// Widths of the pictures on the overview, in CSS pixels: small enough that the states of
// a component and both skins stand next to each other; each links to the full picture.
constexpr int kPhoneThumbWidth = 150;
constexpr int kTabletThumbWidth = 210;

}  // namespace

// Groups the entries by class, then writes the contents list and one table per class, with states
// as columns and devices as rows. The links are bare file names, so the page works only in the
// same folder as the pictures.
std::string qmxDemoGallery::indexHtml() {
  // Components in the order of their entries, each with its states in that order.
  std::vector<std::pair<std::string, std::vector<const Entry*>>> components;
  for (const auto& entry : entries()) {
    // A search by name, so entries of one class need not stand together in the list; the class
    // keeps the place of its first entry. The stored pointers stay valid because entries() returns
    // a static list that does not change after it is built.
    auto it = std::find_if(components.begin(), components.end(),
                           [&](const auto& c) { return c.first == entry.className; });
    // The iterator is taken anew from insert, since growing the vector may invalidate the old one.
    if (it == components.end()) it = components.insert(components.end(), {entry.className, {}});
    it->second.push_back(&entry);
  }

  std::string html =
      "<!DOCTYPE html>\n<html lang=\"zh-Hans\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<title>Screen components</title>\n<style>\n"
      "body { font-family: sans-serif; background: #e6e7ea; color: #222; margin: 24px; }\n"
      "h1 { font-size: 22px; margin: 0 0 6px; } h2 { font-size: 18px; margin: 0 0 10px; }\n"
      "p.note { margin: 0 0 16px; color: #555; }\n"
      "nav { background: #fff; border-radius: 6px; padding: 10px 16px; box-shadow: 0 1px 3px #0003; }\n"
      "nav ol { columns: 4 220px; margin: 8px 0; padding-left: 24px; }\n"
      "nav li { margin: 2px 0; } nav .count { color: #777; font-size: 12px; }\n"
      "section { background: #fff; border-radius: 6px; padding: 12px 16px; margin: 24px 0; "
      "box-shadow: 0 1px 3px #0003; }\n"
      ".scroll { overflow-x: auto; }\n"
      "table { border-collapse: collapse; }\n"
      "th, td { border: 1px solid #d4d6da; padding: 6px 8px; vertical-align: top; text-align: center; }\n"
      "thead th { background: #f2f3f5; font: 600 13px monospace; }\n"
      "tbody th { background: #f2f3f5; font-size: 13px; white-space: nowrap; }\n"
      "figure { display: inline-block; margin: 0 2px; }\n"
      "figcaption { font-size: 11px; color: #555; margin-top: 2px; }\n"
      "img { display: block; height: auto; border: 1px solid #bbb; }\n"
      "img.phone { width: " + std::to_string(kPhoneThumbWidth) + "px; }\n"
      "img.tablet { width: " + std::to_string(kTabletThumbWidth) + "px; }\n"
      "a.top { float: right; font-size: 12px; }\n"
      "</style>\n</head>\n<body>\n"
      "<h1 id=\"contents\">Screen components</h1>\n"
      "<p class=\"note\">Each component with its states side by side; in each cell the black skin (0) "
      "next to the white skin (1), phones above tablets. A picture links to its full size.</p>\n"
      "<nav>\n<strong>Contents</strong>\n<ol>\n";
  for (const auto& [className, states] : components) {
    html += "<li><a href=\"#" + anchorOf(className) + "\">" + htmlEscaped(className) + "</a>";
    if (states.size() > 1) html += " <span class=\"count\">" + std::to_string(states.size()) + " states</span>";
    html += "</li>\n";
  }
  html += "</ol>\n</nav>\n";

  for (const auto& [className, states] : components) {
    html += "<section id=\"" + anchorOf(className) + "\">\n<a class=\"top\" href=\"#contents\">contents</a>\n<h2>" +
            htmlEscaped(className) + "</h2>\n<div class=\"scroll\">\n<table>\n<thead><tr><th></th>";
    for (const Entry* entry : states)
      html += "<th>" + htmlEscaped(entry->state.empty() ? std::string("(default)") : entry->state) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const auto& device : devices()) {
      html += "<tr><th scope=\"row\">" + htmlEscaped(device.name) + "</th>";
      // Runs over the same states in the same order as the header row, which keeps each picture
      // under its own heading.
      for (const Entry* entry : states) {
        html += "<td>";
        for (int skin : kSkins) {
          const std::string name = htmlEscaped(fileName(*entry, skin, device));
          // The device's name doubles as the CSS class, so it must match the img.phone and
          // img.tablet rules above; a device with another name would show at full picture size
          // until it gets a rule of its own.
          html += "<figure><a href=\"" + name + "\"><img class=\"" + htmlEscaped(device.name) + "\" src=\"" + name +
                  "\" alt=\"" + name + "\" title=\"" + name + "\" loading=\"lazy\"></a><figcaption>" +
                  std::to_string(skin) + " " + skinName(skin) + "</figcaption></figure>";
        }
        html += "</td>";
      }
      html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n</div>\n</section>\n";
  }
  html += "</body>\n</html>\n";
  return html;
}


const std::vector<qmxDemoGallery::Entry>& qmxDemoGallery::entries() {
  // Built once, on the first call. The order of these calls is the order of the components in the
  // index and of the pictures as they are written. None of the functions may call entries()
  // itself, because re-entering the initialization of a static is undefined.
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

// Class "Foo" with state "bar" in skin 1 on the tablet gives "Foo-bar-1-tablet.png"; without a
// state it is "Foo-1-tablet.png". Class and state together must be unique among the entries, or
// two pictures would claim one file.
std::string qmxDemoGallery::fileName(const Entry& entry, int skin, const Device& device) {
  std::string name = entry.className;
  if (!entry.state.empty()) name += "-" + entry.state;
  return platform::format("%@-%d-%@.png", name, skin, device.name);
}

bool qmxDemoGallery::prepare(const std::string& home, const std::string& mainBundle, std::string& error) {
  // Checked before any global is touched, so a wrong bundle path leaves the process as it was.
  if (!platform::FileUtil::isDirectory(platform::FileUtil::join(mainBundle, "qmx_iphone.bundle"))) {
    error = "no qmx_iphone.bundle in " + mainBundle;
    return false;
  }
  if (!platform::AppFolders::setHome(home)) {
    error = "cannot create the folders in " + home;
    return false;
  }
  platform::AppFolders::setMainBundle(mainBundle);
  // The name goes without the ".bundle" suffix. It is set, like the folders, before KestrumInit
  // and the configuration run, so that both start with these values in place.
  g_nsBundlename = "qmx_iphone";
  KestrumInit();
  QMXCSystermConfig::freeShareClass();
  QMXCSystermConfig::initShareClass();
  return true;
}

// Runs `use` while the entry's scene is on screen, then takes the scene down. Windows the
// application showed before the call are removed and not put back, so call it only when none of
// them is still needed.
void qmxDemoGallery::withScene(const Entry& entry, int skin, const Device& device, const std::function<void()>& use) {
  // Declared first, so it outlives the scene and the removal of the windows below.
  platform::Environment::Scope environment(device.environment);
  const int savedSkin = g_nSkinType.load();
  // Set before any view is made: the theme colours are fetched while the views are built, and a
  // later change would not reach those already handed over.
  g_nSkinType = skin;
  auto app = platform::Application::shared();
  // draw() paints every visible window, so one left over from earlier would show up in this
  // picture.
  app->removeAllWindows();
  {
    // The inner block ends the scene's life before the remaining windows are removed and the old
    // skin returns.
    Scene scene;
    const platform::Environment& env = device.environment;
    scene.keyWindow_ = platform::View::create<platform::Window>();
    scene.keyWindow_->setBackgroundColor(qmxThemeBackgroundColor());
    auto root = platform::View::create(env.applicationFrame());
    root->setBackgroundColor(qmxThemeBackgroundColor());
    scene.keyWindow_->addSubview(root);
    scene.keyWindow_->makeKeyAndVisible();
    scene.statusBar_ = makeStatusBar(env);
    // An entry without a build function yields the bare background and status bar. The component
    // goes into `root`, which covers the application frame and not the whole screen.
    if (entry.build) entry.build(*root, scene);
    if (use) use();
  }
  // Also clears windows that the entry opened by itself, which the scene does not hold.
  app->removeAllWindows();
  g_nSkinType = savedSkin;
}

// Paints in the order of visibleWindows(), so later windows cover earlier ones. Each window is
// drawn in its own coordinates; save and restore keep one window's offset from adding to the next.
void qmxDemoGallery::draw(platform::Context& context) {
  for (const auto& window : platform::Application::shared()->visibleWindows()) {
    context.save();
    const Rect frame = window->frame();
    context.translate(frame.origin.x, frame.origin.y);
    platform::drawViewTree(*window, context);
    context.restore();
  }
}

// The image is null when the drawing context could not be made. Capturing by reference is fine
// here, as withScene() calls the function before it returns.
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

// Empty data stands for failure, which writeAll() tests for.
platform::Data qmxDemoGallery::renderPNG(const Entry& entry, int skin, const Device& device) {
  platform::Data png;
  withScene(entry, skin, device, [&] {
    const platform::Environment& env = device.environment;
    platform::CairoContext context(env.screenBounds().size, env.screenScale);
    if (!context.isValid()) return;
    draw(context);
    png = context.pngData();
  });
  return png;
}

std::optional<std::vector<std::string>> qmxDemoGallery::writeAll(
    const std::string& folder, std::string& error, const std::function<void(size_t written, size_t all)>& progress) {
  std::error_code ec;
  // The error code is not looked at: the directory check that follows decides, and it also accepts
  // a folder that already exists.
  std::filesystem::create_directories(folder, ec);
  if (!platform::FileUtil::isDirectory(folder)) {
    error = "cannot create the folder " + folder;
    return std::nullopt;
  }
  std::vector<std::string> written;
  // With two devices and two skins, 30 entries make 120 pictures. The index page is not counted.
  const size_t all = entries().size() * devices().size() * std::size(kSkins);
  for (const auto& entry : entries()) {
    for (const auto& device : devices()) {
      for (int skin : kSkins) {
        const std::string name = fileName(entry, skin, device);
        // Pictures and index are for anyone to open, unlike the system's private files.
        const platform::Data png = renderPNG(entry, skin, device);
        // The first failure ends the run; pictures written so far stay in the folder, and the
        // message tells how many there are.
        if (png.empty() || !platform::FileUtil::writeAtomically(platform::FileUtil::join(folder, name),
                                                                std::span<const uint8_t>(png), 0644)) {
          error = platform::format("cannot render or write %@ (%d of %d pictures written)",
                                   {platform::FileUtil::join(folder, name), static_cast<int>(written.size()),
                                    static_cast<int>(all)});
          return std::nullopt;
        }
        written.push_back(name);
        // Called after the name is added, so the count runs from 1 to `all`, and the last call
        // comes before the index is written.
        if (progress) progress(written.size(), all);
      }
    }
  }
  // Written last, so a run that fails on a picture does not leave a new index with links to
  // missing files.
  const std::string index = platform::FileUtil::join(folder, "index.html");
  if (!platform::FileUtil::writeAtomically(index, indexHtml(), 0644)) {
    error = "cannot write " + index;
    return std::nullopt;
  }
  // On success the list therefore holds one name more than the total given to `progress`.
  written.push_back("index.html");
  return written;
}
