#pragma once
// TextViewDelegate: hears what happens to a text view's text. Every call is optional:
// the defaults do nothing (or allow). A read-only text view makes none of them.

#include <string_view>

#include "platform/ui/AttributedString.h"

namespace platform {

class TextView;

class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;

  virtual bool textViewShouldBeginEditing(TextView& textView) {
    (void)textView;
    return true;
  }
  virtual void textViewDidBeginEditing(TextView& textView) { (void)textView; }
  // NO keeps the focus in the view.
  virtual bool textViewShouldEndEditing(TextView& textView) {
    (void)textView;
    return true;
  }
  // Asked before typing, pasting or deleting replaces the range (UTF-16 units); NO leaves
  // the text as it is.
  virtual bool textView_shouldChangeTextInRange(TextView& textView, TextRange range, std::string_view replacement) {
    (void)textView;
    (void)range;
    (void)replacement;
    return true;
  }
  virtual void textViewDidEndEditing(TextView& textView) { (void)textView; }
  virtual void textViewDidChange(TextView& textView) { (void)textView; }
};

}  // namespace platform
