#pragma once
// KeyboardKeyView: one key of the platform keyboard stand-in. It has a name (what the
// key types, or a role: "Delete", "Shift", "More-Key" for the key that switches between
// letters and numbers, "Space", "Return") and a title it shows. A touch that ends on it
// presses it on the shared keyboard. Views of other code may look keys up by name, the
// way the stock keyboard finds "More-Key" to lay its own button over it.

#include <string>

#include "platform/ui/View.h"

namespace platform {

class KeyboardKeyView : public View {
 public:
  QMX_VIEW(KeyboardKeyView, View)

  const std::string& keyName() const { return name_; }
  const std::string& title() const { return title_; }
  void setKey(std::string name, std::string title);

  void drawRect(Context& context, const Rect& rect) const override;
  void touchesEnded(const Touches& touches) override;

 protected:
  KeyboardKeyView() = default;

 private:
  std::string name_;
  std::string title_;
};

}  // namespace platform
