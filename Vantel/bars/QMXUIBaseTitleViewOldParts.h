#pragma once
// What the files of QMXUIBaseTitleViewOld share: the bar's fonts, its buttons and labels as
// it makes them, and small helpers of geometry, text and targets. The type layouts, the
// report and detail layouts and the handlers each live in a file of their own; this header
// is theirs only.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"

namespace qmxTitleBarParts {

using platform::Button;
using platform::ButtonType;
using platform::Color;
using platform::ControlEvent;
using platform::ControlState;
using platform::Font;
using platform::Image;
using platform::ImageView;
using platform::Label;
using platform::Object;
using platform::Rect;
using platform::SearchBar;
using platform::Size;
using platform::TextAlignment;
using platform::View;

// The title text's line break as the host writes it: the four characters \r\n.
inline constexpr std::string_view kLineBreak = "\\r\\n";
inline constexpr std::string_view kSearchPlaceholder = "代码或拼音";

inline bool isPad() { return platform::Environment::current().isPad(); }

// Room for the status bar from system version 7 on.
inline double statusBarRoom() { return platform::Environment::current().systemMajorVersion() > 6 ? 20 : 0; }

// Sizes never go below zero, whatever bar the host gives.
inline double nn(double v) { return std::max(0.0, v); }

inline Font regular(double size) { return Font::named(g_nsFontName.get(), size); }
inline Font bold(double size) { return Font::named(g_nsFontNameBold.get(), size); }

inline std::shared_ptr<Button> customButton() { return Button::buttonWithType(ButtonType::Custom); }

// A label as the bar makes them: clear background, white text.
template <class L = Label>
std::shared_ptr<L> barLabel(const Rect& frame, const Font& font, TextAlignment alignment) {
  auto label = View::create<L>(frame);
  label->setBackgroundColor(Color::clear());
  label->setTextColor(Color::whiteColor());
  label->setFont(font);
  label->setTextAlignment(alignment);
  return label;
}

inline Size imageSizeOr(const std::shared_ptr<const Image>& image, Size fallback) {
  return image ? image->size() : fallback;
}

inline std::vector<std::string> split(const std::string& text, std::string_view sep) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + sep.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

// Drops every action of the button, whatever its target: a button that takes a new role
// must not keep sending the calls of its old one.
inline void clearActions(Button& button) { button.removeTarget(nullptr, "", ControlEvent::AllEvents); }

inline void bindOwner(Button& button, const std::shared_ptr<Object>& owner, const char* selector) {
  if (owner && platform::responds(owner, selector)) button.addTarget(owner, selector, ControlEvent::TouchUpInside);
}

template <class T>
std::shared_ptr<T> taggedIn(View& view, int64_t tag) {
  return std::dynamic_pointer_cast<T>(view.viewWithTag(tag));
}

inline void showTagged(View& view, int64_t tag, bool shown) {
  if (auto v = view.viewWithTag(tag); v && v.get() != &view) v->setHidden(!shown);
}

}  // namespace qmxTitleBarParts
