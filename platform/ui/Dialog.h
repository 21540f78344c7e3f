#pragma once
// Dialog: what alert views and action sheets share: a title, a list of button
// titles, the cancel button, and a place where every dialog on screen is kept, so
// tests can find what was shown and press its buttons. While shown, a dialog is
// kept alive by that place (the platform keeps it on screen); pressing a button or
// dismissing it lets it go.
//
// On screen a dialog lies in a window of its own at the alert level, over a dimmed
// backdrop, placed by placeOnScreen; it draws simply (a panel, title, texts and button
// titles), so pictures of the screen show it. Tapping a drawn button presses it.
//
// Code may attach values to a dialog under keys of its own (the address of a variable
// of its own): they stay until the dialog goes away.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class Window;

class Dialog : public View {
 public:
  QMX_VIEW(Dialog, View)

  // How many closed dialogs the history keeps, oldest dropped first.
  static constexpr size_t kHistoryLimit = 64;

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  // The new button's index.
  int64_t addButtonWithTitle(std::string title);
  int64_t numberOfButtons() const { return static_cast<int64_t>(buttons_.size()); }
  // "" for an index out of range.
  std::string buttonTitleAtIndex(int64_t index) const;
  const std::vector<std::string>& buttonTitles() const { return buttons_; }
  // -1 when there is none.
  int64_t cancelButtonIndex() const { return cancelButtonIndex_; }
  void setCancelButtonIndex(int64_t index) { cancelButtonIndex_ = index; }

  bool isVisible() const { return visible_; }
  // A user's press: the receivers hear the click, then the dialog closes. Nothing
  // happens for an index out of range or a dialog not on screen.
  void pressButton(int64_t index);
  // Presses the first button with the title; false when there is none.
  bool pressButtonTitled(std::string_view title);
  // Closes from code, as if the button was chosen: the receivers hear only the dismissal.
  void dismissWithClickedButtonIndex(int64_t index, bool animated);

  // A value attached under the key, or an empty std::any.
  std::any associatedObject(const void* key) const;
  // An empty value takes the key off.
  void setAssociatedObject(const void* key, std::any value);

  // The window it is shown in while on screen.
  std::shared_ptr<Window> dialogWindow() const { return window_; }

  // Dialogs on screen, oldest first.
  static std::vector<std::shared_ptr<Dialog>> visibleDialogs();
  // Those of one kind.
  template <class T>
  static std::vector<std::shared_ptr<T>> visibleOfKind() {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& d : visibleDialogs())
      if (auto t = std::dynamic_pointer_cast<T>(d)) found.push_back(std::move(t));
    return found;
  }
  // Every dialog shown since the last clearing, oldest first (up to kHistoryLimit).
  static std::vector<std::shared_ptr<Dialog>> shownDialogs();
  // Forgets every dialog, closing those on screen without telling anyone (tests).
  static void clearRegistry();

 protected:
  Dialog() = default;
  // Puts the dialog on screen and into the registry.
  void present();

  // Sets the frame in the dialog window (the screen's bounds).
  virtual void placeOnScreen(const Rect& screen);
  // The drawn buttons, in the dialog's coordinates, by index (an empty rectangle for a
  // button not drawn).
  virtual std::vector<Rect> buttonRects() const { return {}; }
  void touchesEnded(const Touches& touches) override;

  virtual void didClickButton(int64_t index) { (void)index; }
  virtual void willDismiss(int64_t index) { (void)index; }
  virtual void didDismiss(int64_t index) { (void)index; }

 private:
  void close(int64_t index);
  void leaveScreen();

  std::string title_;
  std::vector<std::string> buttons_;
  int64_t cancelButtonIndex_ = -1;
  bool visible_ = false;
  std::shared_ptr<Window> window_;
  std::map<const void*, std::any> associated_;
};

}  // namespace platform
