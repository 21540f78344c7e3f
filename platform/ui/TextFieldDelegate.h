#pragma once
// TextFieldDelegate: what a text field asks and tells its delegate (not retained). Every
// operation has the platform's answer for a delegate without it as its default.

#include <string_view>

#include "platform/ui/AttributedString.h"

namespace platform {

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;

  // NO keeps the field from taking the focus.
  virtual bool textFieldShouldBeginEditing(TextField& textField) {
    (void)textField;
    return true;
  }
  virtual void textFieldDidBeginEditing(TextField& textField) { (void)textField; }
  // NO keeps the focus in the field.
  virtual bool textFieldShouldEndEditing(TextField& textField) {
    (void)textField;
    return true;
  }
  virtual void textFieldDidEndEditing(TextField& textField) { (void)textField; }
  // Asked before typing, pasting or deleting replaces the range; NO leaves the text as it is.
  virtual bool textField_shouldChangeCharactersInRange(TextField& textField, TextRange range,
                                                       std::string_view replacement) {
    (void)textField;
    (void)range;
    (void)replacement;
    return true;
  }
  // Asked before the clear button empties the field.
  virtual bool textFieldShouldClear(TextField& textField) {
    (void)textField;
    return true;
  }
  // The return key was pressed.
  virtual bool textFieldShouldReturn(TextField& textField) {
    (void)textField;
    return true;
  }
};

}  // namespace platform
