#pragma once
// The gallery: every screen component that has an entry, rendered in the black skin (0)
// and the white skin (1) at phone and tablet sizes, to
//   DIR/<class>[-<state>]-<skin>-<phone|tablet>.png
// with DIR/index.html, an overview of them (see indexHtml). Both devices are drawn at the
// device scale of 2. It needs no broker.
// Each picture shows every visible window in level order, so what lies over the
// application (banners, overlays, keyboards) shows too; a status bar lies over every
// screen, as on the device.
//
// An entry builds its component into the key window the gallery made for it (the screen's
// size, its root view over the application frame), for the skin and device in force:
// g_nSkinType and platform::Environment are set before it runs. Windows it makes itself
// stay listed while the scene keeps them (Scene::keep).
//
// Set-up (prepare) points the application at a home folder and a main bundle holding
// "qmx_iphone.bundle", starts the libraries and makes the system configuration.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"

namespace platform {
class Context;
class Object;
class TabBarItem;
class View;
class Window;
}  // namespace platform

class qmxDemoGallery {
 public:
  struct Device {
    std::string name;  // "phone" or "tablet"
    platform::Environment environment;
  };

  class Scene {
   public:
    // Keeps an object (a window of its own, a delegate) until the picture is taken.
    void keep(std::shared_ptr<platform::Object> object) { kept_.push_back(std::move(object)); }

   private:
    friend class qmxDemoGallery;
    std::shared_ptr<platform::Window> keyWindow_;
    std::shared_ptr<platform::Window> statusBar_;
    std::vector<std::shared_ptr<platform::Object>> kept_;
  };

  struct Entry {
    std::string className;  // the component's class
    std::string state;      // "" or a state name ("on", "pressed")
    // Builds into `root`: the key window's root view, which covers the application frame.
    std::function<void(platform::View& root, Scene& scene)> build;
  };

  static constexpr int kSkins[] = {0, 1};

  static const std::vector<Entry>& entries();
  static const std::vector<Device>& devices();
  // The tab items of the loaded tab-bar profile's pages, with their names and both icons.
  static std::vector<std::shared_ptr<platform::TabBarItem>> profileTabItems();
  // "<class>[-<state>]-<skin>-<device>.png"
  static std::string fileName(const Entry& entry, int skin, const Device& device);

  // Home folder and main bundle (the folder holding "qmx_iphone.bundle"); false with a
  // reason when the libraries cannot start there.
  static bool prepare(const std::string& home, const std::string& mainBundle, std::string& error);

  // Builds the entry for the skin and device and runs `use` while the scene is on screen
  // (the environment and the skin set); afterwards both are put back and the windows gone.
  static void withScene(const Entry& entry, int skin, const Device& device, const std::function<void()>& use);
  // Draws every visible window, lowest level first.
  static void draw(platform::Context& context);
  // The picture of one entry, at the device's scale.
  static std::shared_ptr<platform::Image> render(const Entry& entry, int skin, const Device& device);
  // The same picture as PNG bytes, encoded from the bitmap it was drawn on; empty when it
  // cannot be drawn.
  static platform::Data renderPNG(const Entry& entry, int skin, const Device& device);

  // The overview page of the pictures: a contents list linking to one section per component,
  // which shows the component's states side by side, phone above tablet, both skins next to
  // each other in every cell; the pictures are shown small and link to the full ones.
  // Static HTML with its style inline, no scripts.
  static std::string indexHtml();

  // Writes every picture and index.html into `folder` (made when missing); the file names
  // written, or nothing with a reason that says how far it got. `progress`, when set, is
  // told the pictures written so far and their whole number after each one.
  static std::optional<std::vector<std::string>> writeAll(
      const std::string& folder, std::string& error,
      const std::function<void(size_t written, size_t all)>& progress = {});

  // Called by the entries' files: the entries of one group of components.
  static void addFoundationEntries(std::vector<Entry>& entries);
  static void addNoticeEntries(std::vector<Entry>& entries);
  static void addDialogEntries(std::vector<Entry>& entries);
  static void addFormEntries(std::vector<Entry>& entries);
  static void addChoiceEntries(std::vector<Entry>& entries);
  static void addWebEntries(std::vector<Entry>& entries);
  static void addMenuEntries(std::vector<Entry>& entries);
  static void addPagingEntries(std::vector<Entry>& entries);
  static void addGridEntries(std::vector<Entry>& entries);
  static void addFormContainerEntries(std::vector<Entry>& entries);
  static void addPickerEntries(std::vector<Entry>& entries);
  static void addTitleBarEntries(std::vector<Entry>& entries);
  static void addCommandRowEntries(std::vector<Entry>& entries);
  static void addSegmentEntries(std::vector<Entry>& entries);
  static void addSwitchEntries(std::vector<Entry>& entries);
  static void addTabViewEntries(std::vector<Entry>& entries);
  static void addPageBarEntries(std::vector<Entry>& entries);
  static void addMorePanelEntries(std::vector<Entry>& entries);
  static void addDrawnWidgetEntries(std::vector<Entry>& entries);
  static void addGuideEntries(std::vector<Entry>& entries);
};
