#pragma once
// TextViewDelegate: hears what happens to a text view's text. Every call is optional:
// the defaults do nothing (or allow). A read-only text view makes none of them.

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
  virtual void textViewDidEndEditing(TextView& textView) { (void)textView; }
  virtual void textViewDidChange(TextView& textView) { (void)textView; }
};

}  // namespace platform
