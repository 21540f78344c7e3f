#pragma once
// qmxUIHelperImageView: the help image shown over the whole screen the first time the user
// reaches a screen, once per screen class and installation version; a tap removes it. The
// record list "qmxUIHelperRcord.plist" (a list file, so its documents copy is named with
// ".plist" added) holds "qmxVersion", the application's "CFBundleVersion" when the record
// was started, and "1" under each screen class name that has had its help.
//
// One shared view, kept for the process, floats in a window of its own at the alert level,
// turned with the status bar; the window and the image view exist from a show until the
// next close.
//
// A record of another bundle version counts as empty, so after an update every screen shows
// its help again: every help view empties such a record when it is made, and the class
// operation checks the version before it looks the screen up, so screens the previous
// version recorded show their help again whichever of them the user reaches first.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

class qmxUIHelperImageView : public platform::View {
 public:
  QMX_VIEW(qmxUIHelperImageView, platform::View)

  static constexpr std::string_view kRecordListName = "qmxUIHelperRcord.plist";
  static constexpr double kFadeSeconds = 0.4;

  // The shared view, made once (thread-safe) with the main screen's bounds.
  static std::shared_ptr<qmxUIHelperImageView> getShareInstance();
  // Shows the image once for the screen class: nothing when either name is empty or the
  // class is recorded already (in any letter case); otherwise the class is recorded first,
  // so a missing image counts as shown too.
  static void qmxShowHelperView(std::string_view imageName, std::string_view className);
  // Closes the shared view's help.
  static void qmxHelperViewDismiss();

  // The instance operation of the same name: shows the image now, without the record.
  // Named apart, since C++ cannot overload a class and an instance operation alike.
  void qmxShowHelperViewNow(std::string_view imageName, std::string_view className);
  // Fades the image out; then the window and the image view go.
  void qmxDismiss();

  // Made on first use; both go at the end of a close.
  const std::shared_ptr<platform::Window>& overlaywindow();
  const std::shared_ptr<platform::ImageView>& pImageView();
  double rotation() const;
  platform::Size rotatedSize() const;
  void handleRoration(const platform::Notification& notification);

  void touchesEnded(const platform::Touches& touches) override;

  // Kept for callers; the overlay does not use them.
  const std::optional<std::string>& nsImageName() const { return nsImageName_; }
  void setNsImageName(std::optional<std::string> name) { nsImageName_ = std::move(name); }
  const std::optional<std::string>& nsClassName() const { return nsClassName_; }
  void setNsClassName(std::optional<std::string> name) { nsClassName_ = std::move(name); }

 protected:
  qmxUIHelperImageView() = default;
  void init(const platform::Rect& frame) override;

 private:
  void finishDismiss(uint64_t generation);

  std::shared_ptr<platform::Window> overlaywindow_;
  std::shared_ptr<platform::ImageView> pImageView_;
  std::optional<std::string> nsImageName_;
  std::optional<std::string> nsClassName_;
  uint64_t generation_ = 0;  // counts the shows
  bool observingRotation_ = false;
};
