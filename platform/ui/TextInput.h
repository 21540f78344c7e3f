#pragma once
// TextInput: what the keyboard needs of a view that takes typed text (the text field and
// the text view): the editing operations a key press performs, the keyboard it asks for
// and the views it shows in place of or above the keyboard. Typing goes through
// insertText and deleteBackward exactly as a key press does, so the input's delegate is
// asked and its change notification posted; setting the text directly does neither.
// Main thread only.

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class View;

// The platform's numbering of keyboard types.
enum class KeyboardType {
  Default = 0,
  ASCIICapable = 1,
  NumbersAndPunctuation = 2,
  URL = 3,
  NumberPad = 4,
  PhonePad = 5,
  NamePhonePad = 6,
  EmailAddress = 7,
  DecimalPad = 8,
  Twitter = 9,
  WebSearch = 10,
};

// The platform's numbering.
enum class AutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class AutocorrectionType { Default = 0, No = 1, Yes = 2 };

class TextInput {
 public:
  virtual ~TextInput() = default;

  virtual const std::string& text() const = 0;
  // Sets the text directly: no delegate is asked and no change is announced.
  virtual void setText(std::string text) = 0;
  virtual bool hasText() const { return !text().empty(); }
  // Replaces the selection (the cursor) with the text, as typing or pasting does.
  virtual void insertText(std::string_view text) = 0;
  // Removes the selection, or the whole character before the cursor.
  virtual void deleteBackward() = 0;
  // The keyboard's return key; a text view takes it as a line feed.
  virtual void returnKeyPressed() { insertText("\n"); }

  virtual KeyboardType keyboardType() const = 0;
  // Shown by the keyboard in place of its keys, sized to the screen's width at the
  // height it has; nothing: the platform keyboard.
  virtual std::shared_ptr<View> inputView() const = 0;
  virtual void setInputView(std::shared_ptr<View> view) = 0;
  // Shown above the keyboard at the height it has; nothing: none.
  virtual std::shared_ptr<View> inputAccessoryView() const = 0;
  // After the input view or the keyboard type changed while the input has the focus:
  // the keyboard shows the new one.
  virtual void reloadInputViews() = 0;
};

}  // namespace platform
