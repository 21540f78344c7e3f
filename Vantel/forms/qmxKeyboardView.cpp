#include "Vantel/forms/qmxKeyboardView.h"

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxViewPrivate.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/core/Bundle.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardKeyView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;

constexpr std::string_view kPrefixCellIdentifier = "qmxTableMenu";
constexpr const char* kPrefixRows[] = {"600", "601", "000", "300"};
constexpr double kPrefixRowHeight = 39;

std::shared_ptr<qmxKeyboardView>& sharedSlot() {
  // Never destroyed: the keyboard outlives static destruction, as it is never freed.
  static auto* slot = new std::shared_ptr<qmxKeyboardView>();
  return *slot;
}

// The inputs the keyboard types into: the platform text field and text view.
platform::TextInput* asInput(platform::View* view) {
  if (auto* field = dynamic_cast<platform::TextField*>(view)) return field;
  if (auto* textView = dynamic_cast<platform::TextView*>(view)) return textView;
  return nullptr;
}

Color grey(int level) { return colorWithQmxRGBStr(platform::format("%d,%d,%d", level, level, level)); }

// "{{x, y}, {w, h}}" or "x,y,w,h": four numbers, braces ignored.
std::optional<platform::Rect> frameFrom(const platform::Value* value) {
  const std::string* text = value ? value->asString() : nullptr;
  if (!text) return std::nullopt;
  std::string plain = *text;
  for (char& c : plain)
    if (c == '{' || c == '}') c = ' ';
  const std::vector<std::string> parts = platform::split(plain, ",");
  if (parts.size() != 4) return std::nullopt;
  double n[4];
  for (size_t i = 0; i < 4; ++i) {
    if (platform::trimWhitespace(parts[i]).empty()) return std::nullopt;
    n[i] = platform::doubleValue(parts[i]);
  }
  return platform::Rect(n[0], n[1], n[2], n[3]);
}

std::string stringOf(const platform::Dictionary& dict, std::string_view key) {
  const platform::Value* v = dict.find(key);
  const std::string* s = v ? v->asString() : nullptr;
  return s ? *s : std::string();
}

int64_t integerOf(const platform::Dictionary& dict, std::string_view key) {
  const platform::Value* v = dict.find(key);
  if (!v) return 0;
  if (const std::string* s = v->asString()) return platform::longLongValue(*s);
  return v->isNumber() ? static_cast<int64_t>(v->doubleValue()) : 0;
}

}  // namespace

std::shared_ptr<qmxKeyboardView> qmxKeyboardView::shareKeyboardView() {
  std::shared_ptr<qmxKeyboardView>& shared = sharedSlot();
  if (shared) return shared;
  const auto orientation = platform::Environment::current().deviceOrientation;
  const bool landscape = orientation == platform::DeviceOrientation::LandscapeLeft ||
                         orientation == platform::DeviceOrientation::LandscapeRight;
  const platform::Rect frame = landscape ? platform::Rect(0, 0, 480, 162) : platform::Rect(0, 0, 320, 216);
  const std::string path = platform::Bundle::main()->pathForResource(kLayoutName, "plist");
  if (path.empty()) return nullptr;
  const auto layout = platform::PropertyList::dictionaryFromFile(path);
  if (!layout) return nullptr;
  std::shared_ptr<qmxKeyboardView> keyboard = keyboardWithLayout(*layout);
  if (!keyboard) return nullptr;
  shared = keyboard;
  // The layout's background image shows only until setFrame below, which (as at every
  // show) paints the theme's background colour over the whole keyboard.
  if (auto image = platform::Image::named("QMXKeyBoardBg.png")) keyboard->setBackgroundColor(Color::pattern(image));
  keyboard->setFrame(frame);
  keyboard->setKeyboardViewType(0);
  return keyboard;
}

void qmxKeyboardView::resetShareKeyboardView() {
  if (auto& shared = sharedSlot()) {
    shared->removeCustomButton();
    shared->removeFromSuperview();
  }
  sharedSlot().reset();
}

std::shared_ptr<qmxKeyboardView> qmxKeyboardView::keyboardWithLayout(const platform::Dictionary& layout) {
  const platform::Value* views = layout.find("views");
  const platform::Array* list = views ? views->asArray() : nullptr;
  if (!list) return nullptr;
  auto keyboard = platform::View::create<qmxKeyboardView>(platform::Rect(0, 0, 320, 216));
  const std::weak_ptr<qmxKeyboardView> weak = keyboard;
  for (const platform::Value& item : *list) {
    const platform::Dictionary* entry = item.asDictionary();
    if (!entry) continue;
    const std::optional<platform::Rect> frame = frameFrom(entry->find("frame"));
    if (!frame) continue;
    const std::string kind = stringOf(*entry, "class");
    std::shared_ptr<platform::View> view;
    if (kind == "button") {
      auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
      button->setFrame(*frame);
      button->setTitle(stringOf(*entry, "title"), platform::ControlState::Normal);
      if (const std::string image = stringOf(*entry, "image"); !image.empty())
        button->setImage(platform::Image::named(image), platform::ControlState::Normal);
      button->addTarget(
          keyboard,
          [](platform::Object& target, platform::Control& sender) {
            static_cast<qmxKeyboardView&>(target).onButtonPressed(sender.sharedAs<platform::Button>());
          },
          platform::ControlEvent::TouchUpInside);
      view = button;
    } else if (kind == "table") {
      auto table = platform::TableView::tableView(*frame);
      if (!keyboard->tableView_) keyboard->tableView_ = table;
      view = table;
    } else {
      view = platform::View::create(*frame);
    }
    view->setTag(integerOf(*entry, "tag"));
    view->setAutoresizingMask(static_cast<unsigned>(integerOf(*entry, "autoresizing")));
    keyboard->addSubview(view);
  }
  return keyboard;
}

qmxKeyboardView::~qmxKeyboardView() {
  if (auto button = customButton_.lock()) button->removeFromSuperview();
}

void qmxKeyboardView::setKeyboardViewType(int64_t type) {
  keyboardViewType_ = type;
  if (auto key = std::dynamic_pointer_cast<platform::Control>(viewWithTag(908)))
    key->setEnabled((type & kQmxKeyboardNoAbc) == 0);
  if (auto key = std::dynamic_pointer_cast<platform::Control>(viewWithTag(901)))
    key->setEnabled((type & kQmxKeyboardNoDot) == 0);
}

void qmxKeyboardView::setFrame(const platform::Rect& frame) {
  View::setFrame(frame);
  setBackgroundColor(qmxThemeBackgroundColor());
  layer().setBorderColor(grey(137));
  layer().setBorderWidth(1);
  if (tableView_) {
    auto self = sharedAs<qmxKeyboardView>();
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    tableView_->setClipsToBounds(true);
    tableView_->layer().setBorderWidth(1);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->layer().setBorderColor(grey(137));
    tableView_->layer().setCornerRadius(4.5);
  }
  styleKeys();
}

void qmxKeyboardView::styleKeys() {
  const Color white = Color::whiteColor();
  const Color pressed = grey(204);
  for (const auto& sub : subviews()) {
    // Only plain buttons are keys; subclasses of the button are left alone.
    auto* key = sub->className() == platform::Button::staticClassName() ? static_cast<platform::Button*>(sub.get())
                                                                          : nullptr;
    if (!key) {
      if (sub->tag() == 1000) {
        sub->layer().setBorderWidth(1);
        sub->layer().setCornerRadius(4.5);
        sub->layer().setBorderColor(grey(137));
        sub->setHidden(true);
      }
      continue;
    }
    const int64_t tag = key->tag();
    const bool digit = (tag >= 0 && tag <= 9) || tag == 901;
    const bool prefix = tag >= 600 && tag <= 603;
    key->setFont(platform::Font::named(g_nsFontName.get(), digit ? 18 : 14));
    key->setBackgroundImage(qmxCreateImageWithColor(digit ? white : pressed), platform::ControlState::Normal);
    key->setBackgroundImage(qmxCreateImageWithColor(digit ? pressed : white), platform::ControlState::Highlighted);
    if (prefix) {
      key->setHidden(true);
      continue;
    }
    key->setClipsToBounds(true);
    key->layer().setCornerRadius(6.5);
    key->layer().setBorderWidth(1);
    key->layer().setBorderColor(grey(137));
    setQmxTitleColor(*key, Color::black());
  }
}

void qmxKeyboardView::logUnsupportedInput(const char* function, int line) const {
  if ((g_qmxLogLevel.load() & 1) == 0) return;
  const std::string kind = textView_ ? std::string(textView_->className()) : std::string("(null)");
  qmxWriteLog(platform::format("File=%@\r\nFunction=%@\r\nLine=%d\r\n", "qmxKeyboardView", function, line) +
                  platform::format("textView类型:%@%@", kind, "不支持"),
              true);
}

void qmxKeyboardView::onButtonPressed(const std::shared_ptr<platform::Button>& key) {
  platform::Keyboard::shared().playInputClick();
  if (!key) return;
  const std::shared_ptr<platform::View> view = textView_;  // the input may resign below
  if (!view) return;
  platform::TextInput* input = asInput(view.get());
  if (!input) {
    logUnsupportedInput("-[qmxKeyboardView onButtonPressed:]", 147);
    return;
  }
  const int64_t tag = key->tag();
  const std::string title = key->titleForState(platform::ControlState::Normal);
  if (tag < 900) {
    if (CanInsert(*key)) input->insertText(title);
  } else if (tag == 901) {
    if (CanInsert(*key)) {
      const bool zero = input->text().empty() && (keyboardViewType_ & kQmxKeyboardIsNumber) != 0;
      input->insertText(zero ? "0" + title : title);
    }
  } else if (tag == 902 || tag == 903) {
    view->resignFirstResponder();
  } else if (tag == 904) {
    input->deleteBackward();
  } else if (tag == 907 || tag == 908) {
    input->setInputView(nullptr);
    input->reloadInputViews();
    addCustomButton("More-Key", "123");
  } else if (tag == 909) {
    if (!input->text().empty()) {
      input->setText("");
      view->setNeedsDisplay();
    }
  }
}

bool qmxKeyboardView::CanInsert(const platform::Button& key) {
  const std::shared_ptr<platform::View> view = textView_;
  if (!view) return false;
  platform::TextInput* input = asInput(view.get());
  if (!input) {
    logUnsupportedInput("-[qmxKeyboardView CanInsert:]", 381);
    return false;
  }
  if ((keyboardViewType_ & kQmxKeyboardIsNumber) == 0) return true;
  const std::string text = input->text();
  const std::string title = key.titleForState(platform::ControlState::Normal);
  const size_t point = text.find('.');
  if (key.tag() == 901) return point == std::string::npos;
  const auto places = static_cast<size_t>(std::max<int64_t>(qmxdotvalue_, 0));
  std::string next;
  if (point != std::string::npos) {
    const std::string whole = text.substr(0, point);
    const std::string rest = text.substr(point + 1);
    const std::string fraction = rest.substr(0, rest.find('.'));
    std::string g;
    if (!fraction.empty()) {
      if (platform::utf16Length(fraction) >= places) return false;
      g = fraction + title;
    } else {
      g = title;
    }
    if (platform::utf16Length(g) >= places) g = platform::utf16Prefix(g, places);
    next = whole + "." + g;
  } else {
    next = text + title;
    while (next.size() > 1 && next.front() == '0') next.erase(0, 1);
  }
  input->setText(next);
  if (auto* field = dynamic_cast<platform::TextField*>(view.get()))
    platform::NotificationCenter::defaultCenter().post(std::string(platform::kTextFieldTextDidChangeNotification),
                                                       field);
  return false;
}

void qmxKeyboardView::addCustomButton(std::string_view name, std::string_view title) {
  (void)title;
  const std::shared_ptr<platform::View> keyView = findKeyView(name);
  if (!keyView) return;
  removeCustomButton();
  if ((keyboardViewType_ & kQmxKeyboardIsSys) != 0) return;
  const std::shared_ptr<platform::Window> window = keyView->window();
  if (!window) return;
  auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
  button->setFrame(platform::Rect(getqmxwindowx(*keyView, nullptr), getqmxwindowy(*keyView, nullptr),
                                  keyView->frame().width(), keyView->frame().height()));
  button->addTarget(
      sharedAs<qmxKeyboardView>(),
      [](platform::Object& target, platform::Control& sender) {
        static_cast<qmxKeyboardView&>(target).onClick123(sender.shared_from_this());
      },
      platform::ControlEvent::TouchUpInside);
  window->addSubview(button);
  customButton_ = button;
}

void qmxKeyboardView::removeCustomButton() {
  if (auto button = customButton_.lock()) button->removeFromSuperview();
  customButton_.reset();
}

void qmxKeyboardView::onClick123(const std::shared_ptr<platform::Object>& sender) {
  (void)sender;
  const std::shared_ptr<platform::View> view = textView_;
  platform::TextInput* input = asInput(view.get());
  const std::shared_ptr<qmxKeyboardView> shared = sharedSlot();
  if (!input || !shared) return;
  removeCustomButton();
  input->setInputView(shared);
  input->reloadInputViews();
}

std::shared_ptr<platform::View> qmxKeyboardView::findKeyView(std::optional<std::string_view> name) {
  const auto windows = platform::Application::shared()->windows();
  if (windows.size() < 2) return nullptr;
  return findKeyView(name, *windows[1]);
}

std::shared_ptr<platform::View> qmxKeyboardView::findKeyView(std::optional<std::string_view> name,
                                                             platform::View& view) {
  for (const auto& sub : std::vector(view.subviews())) {
    if (sub->className() == platform::KeyboardKeyView::staticClassName()) {
      const auto* key = static_cast<const platform::KeyboardKeyView*>(sub.get());
      if (!name || key->keyName() == *name) return sub;
      continue;
    }
    if (auto found = findKeyView(name, *sub)) return found;
  }
  return nullptr;
}

int64_t qmxKeyboardView::tableView_numberOfRowsInSection(platform::TableView& tableView, int64_t section) {
  (void)tableView;
  (void)section;
  return static_cast<int64_t>(std::size(kPrefixRows));
}

std::optional<double> qmxKeyboardView::tableView_heightForRowAtIndexPath(platform::TableView& tableView,
                                                                         const platform::IndexPath& indexPath) {
  (void)tableView;
  (void)indexPath;
  return kPrefixRowHeight;
}

std::shared_ptr<platform::TableViewCell> qmxKeyboardView::tableView_cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  std::shared_ptr<platform::TableViewCell> cell =
      tableView.dequeueReusableCellWithIdentifier(std::string(kPrefixCellIdentifier));
  if (!cell) {
    cell = platform::TableViewCell::cell(platform::TableViewCellStyle::Default, std::string(kPrefixCellIdentifier));
    cell->setFrame(platform::Rect(0, 0, tableView.bounds().width(), kPrefixRowHeight));
    cell->textLabel()->setFont(platform::Font::named(g_nsFontName.get(), 14));
    cell->setBackgroundColor(grey(204));
    auto line = platform::View::create(platform::Rect(0, 38, cell->bounds().width(), 0.5));
    line->setBackgroundColor(Color::gray());
    // Cells are made while the keyboard still has the phone's width; the line follows the
    // cell when the table widens with a wider screen.
    line->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    cell->addSubview(line);
  }
  const auto row = static_cast<size_t>(indexPath.row);
  cell->textLabel()->setText(row < std::size(kPrefixRows) ? kPrefixRows[row] : "");
  return cell;
}

void qmxKeyboardView::tableView_didSelectRowAtIndexPath(platform::TableView& tableView,
                                                        const platform::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto row = static_cast<size_t>(indexPath.row);
  if (row >= std::size(kPrefixRows)) return;
  auto key = platform::Button::buttonWithType(platform::ButtonType::Custom);
  key->setTag(platform::intValue(kPrefixRows[row]));
  setQmxTitle(*key, kPrefixRows[row]);
  onButtonPressed(key);
}
