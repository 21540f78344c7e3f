#pragma once
// Keyboard: the stand-in for the system keyboard. When a text input becomes the first
// responder the keyboard shows at the bottom of the screen in a window of its own, just
// above the application's windows (so with one application window it is the window at
// index 1 of Application::windows(), where code that looks for the keyboard's views
// expects it). It shows the input's input view when it has one (sized to the screen's
// width, at the height the view has), else rows of named key views for the input's
// keyboard type, with the input's accessory view above either. When the input gives up
// the focus and no other input takes it, the keyboard hides. Around both it posts the
// platform's notifications on the default centre, with the keyboard's frame in screen
// coordinates in the user information.
//
// Key presses: a key view pressed (a touch, or tapKey) types into the input the way the
// device does, through TextInput::insertText and deleteBackward. Tests type whole texts
// with typeText (character by character) or pasteText (at once).
//
// The window survives hiding (hidden, its keys removed); when the application forgot its
// windows (tests, the gallery) the next show makes a new one. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextInput.h"

namespace platform {

class KeyboardKeyView;
class View;
class Window;

inline constexpr std::string_view kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr std::string_view kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr std::string_view kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr std::string_view kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
// User-information keys: the frames as rectangle dictionaries (rectDictionary), the
// duration in seconds.
inline constexpr std::string_view kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr std::string_view kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr std::string_view kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

// Between the application's windows and the status bar.
inline constexpr double kKeyboardWindowLevel = 1;

// The platform's dictionary form of a rectangle: "X", "Y", "Width", "Height".
Dictionary rectDictionary(const Rect& rect);
// Nothing unless the value is such a dictionary.
std::optional<Rect> rectFromDictionary(const Value& value);

class Keyboard {
 public:
  static Keyboard& shared();

  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  bool isVisible() const { return visible_; }
  // Screen coordinates; null while hidden.
  Rect frame() const;
  // The keyboard's window once it has been shown (also while hidden), else nothing.
  std::shared_ptr<Window> window() const { return window_; }
  // The input typed into while the keyboard shows, else nothing.
  std::shared_ptr<View> input() const;
  // The input's own input view when the keyboard shows it, else nothing.
  std::shared_ptr<View> shownInputView() const;
  // The key views on show, in row order (none while an input view shows).
  std::vector<std::shared_ptr<KeyboardKeyView>> keyViews() const;
  std::shared_ptr<KeyboardKeyView> keyView(std::string_view name) const;
  // The height of the platform keyboard for the device and orientation in force.
  static double standardHeight();

  // Called by the inputs. `input` is a View that is a TextInput.
  void inputDidBecomeFirstResponder(View& input);
  void inputDidResignFirstResponder(View& input);
  void reloadInputViews(View& input);

  // Taps the named key in the keyboard's window (what lies over the key gets the tap);
  // false when no such key shows.
  bool tapKey(std::string_view name);
  // What the key does: "Delete", "Shift", "More-Key" (letters and numbers), "Space",
  // "Return", "Dismiss" (the tablet's hide key), else types its name.
  void pressKey(std::string_view name);
  // Types into the input character by character; false without an input.
  bool typeText(std::string_view text);
  // Inserts the whole text at once; false without an input.
  bool pasteText(std::string_view text);

  // The input click of a custom keyboard; counted so tests can tell it sounded.
  void playInputClick() { ++clicks_; }
  uint64_t inputClickCount() const { return clicks_; }

  // Hides without notifications and forgets the window and the input (tests).
  void reset();

 private:
  Keyboard() = default;

  TextInput* currentInput() const;
  void show(View& input);
  void hide();
  void buildKeys(double width, double height);
  void post(std::string_view name, const Rect& begin, const Rect& end);

  std::shared_ptr<Window> window_;
  std::shared_ptr<View> container_;  // the keyboard's area in the window
  std::weak_ptr<View> input_;
  std::shared_ptr<View> inputView_;  // the input's view on show
  std::shared_ptr<View> accessoryView_;
  std::vector<std::shared_ptr<KeyboardKeyView>> keys_;
  KeyboardType keysType_ = KeyboardType::Default;
  bool numbersPlane_ = false;
  bool shifted_ = false;
  bool visible_ = false;
  Rect frame_ = Rect::null();
  uint64_t clicks_ = 0;
};

}  // namespace platform
