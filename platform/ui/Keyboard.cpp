/*
 * Shows an on-screen keyboard in a window of its own and turns key presses into calls on a text
 * input. Focus changes lead to show and hide; show lays out either the input's own view or the
 * built-in keys and posts a notification before and after. pressKey, typeText and pasteText edit
 * through currentInput, which answers only while the keyboard is visible and its input alive. The
 * input is held weakly, so these three lock it first. Shift and plane changes rebuild the keys by
 * calling show again.
 */
#include "platform/ui/Keyboard.h"

#include <algorithm>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Environment.h"
#include "platform/ui/KeyboardKeyView.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

struct KeySpec {
  std::string name;
  std::string title;
  double weight = 1;  // share of the row's width
};

using Row = std::vector<KeySpec>;

// Keys named by what they type; a shifted letter shows its capital and keeps its name.
Row characterRow(std::string_view chars, bool shifted = false) {
  Row row;
  for (char c : chars) {
    const std::string name(1, c);
    row.push_back({name, shifted ? toUpperAscii(name) : name, 1});
  }
  return row;
}

bool isPad(KeyboardType type) {
  return type == KeyboardType::NumberPad || type == KeyboardType::PhonePad || type == KeyboardType::DecimalPad;
}

// Each layout has four rows. A digit pad ignores the plane, shift and tablet arguments; the other
// types share one bottom row between both planes.
std::vector<Row> layoutFor(KeyboardType type, bool numbers, bool shifted, bool tablet) {
  std::vector<Row> rows;
  if (isPad(type)) {
    rows.push_back(characterRow("123"));
    rows.push_back(characterRow("456"));
    rows.push_back(characterRow("789"));
    Row last;
    if (type == KeyboardType::DecimalPad) last.push_back({".", ".", 1});
    else if (type == KeyboardType::PhonePad) last.push_back({"+", "+", 1});
    else last.push_back({"", "", 1});
    last.push_back({"0", "0", 1});
    last.push_back({"Delete", "⌫", 1});
    rows.push_back(last);
    return rows;
  }
  if (numbers) {
    rows.push_back(characterRow("1234567890"));
    rows.push_back(characterRow("-/:;()$&@\""));
    Row third = characterRow(".,?!'");
    third.push_back({"Delete", "⌫", 1.5});
    rows.push_back(third);
  } else {
    rows.push_back(characterRow("qwertyuiop", shifted));
    rows.push_back(characterRow("asdfghjkl", shifted));
    Row third;
    third.push_back({"Shift", "⇧", 1.5});
    for (const KeySpec& k : characterRow("zxcvbnm", shifted)) third.push_back(k);
    third.push_back({"Delete", "⌫", 1.5});
    rows.push_back(third);
  }
  Row bottom;
  bottom.push_back({"More-Key", numbers ? "ABC" : "123", 1.5});
  if (type == KeyboardType::EmailAddress) bottom.push_back({"@", "@", 1});
  bottom.push_back({"Space", "space", 5});
  if (type == KeyboardType::EmailAddress || type == KeyboardType::URL) bottom.push_back({".", ".", 1});
  bottom.push_back({"Return", "return", 2});
  if (tablet) bottom.push_back({"Dismiss", "⌨", 1.5});
  rows.push_back(bottom);
  return rows;
}

}  // namespace

Dictionary rectDictionary(const Rect& rect) {
  return Dictionary{{"X", rect.origin.x}, {"Y", rect.origin.y}, {"Width", rect.size.width}, {"Height", rect.size.height}};
}

// Reads back what rectDictionary writes; a missing or non-numeric entry gives nothing rather than
// a partly filled rectangle.
std::optional<Rect> rectFromDictionary(const Value& value) {
  const Dictionary* dict = value.asDictionary();
  if (!dict) return std::nullopt;
  const Value* x = dict->find("X");
  const Value* y = dict->find("Y");
  const Value* w = dict->find("Width");
  const Value* h = dict->find("Height");
  if (!x || !y || !w || !h || !x->isNumber() || !y->isNumber() || !w->isNumber() || !h->isNumber()) return std::nullopt;
  return Rect(x->doubleValue(), y->doubleValue(), w->doubleValue(), h->doubleValue());
}

Keyboard& Keyboard::shared() {
  static Keyboard keyboard;
  return keyboard;
}

Rect Keyboard::frame() const { return visible_ ? frame_ : Rect::null(); }

std::shared_ptr<View> Keyboard::input() const { return visible_ ? input_.lock() : nullptr; }

std::shared_ptr<View> Keyboard::shownInputView() const { return visible_ ? inputView_ : nullptr; }

std::vector<std::shared_ptr<KeyboardKeyView>> Keyboard::keyViews() const { return keys_; }

std::shared_ptr<KeyboardKeyView> Keyboard::keyView(std::string_view name) const {
  for (const auto& key : keys_)
    if (key->keyName() == name) return key;
  return nullptr;
}

double Keyboard::standardHeight() {
  const Environment env = Environment::current();
  if (env.isPad()) return env.isLandscape() ? 352 : 264;
  return env.isLandscape() ? 162 : 216;
}

TextInput* Keyboard::currentInput() const {
  if (!visible_) return nullptr;
  auto view = input_.lock();
  return view ? dynamic_cast<TextInput*>(view.get()) : nullptr;
}

void Keyboard::inputDidBecomeFirstResponder(View& input) { show(input); }

// The comparison keeps a late resign by an earlier input from hiding the keyboard of the current
// one.
void Keyboard::inputDidResignFirstResponder(View& input) {
  // Focus moving to another input hides here and shows again when that input has taken it.
  if (input_.lock().get() == &input) hide();
}

void Keyboard::reloadInputViews(View& input) {
  if (visible_ && input_.lock().get() == &input) show(input);
}

void Keyboard::post(std::string_view name, const Rect& begin, const Rect& end) {
  Dictionary info{{std::string(kKeyboardFrameBeginUserInfoKey), rectDictionary(begin)},
                  {std::string(kKeyboardFrameEndUserInfoKey), rectDictionary(end)},
                  {std::string(kKeyboardAnimationDurationUserInfoKey), 0.25}};
  NotificationCenter::defaultCenter().post(std::string(name), nullptr, {}, Value(std::move(info)));
}

// Also relays out a keyboard already shown, so even a Shift press posts both notifications. A view
// that is no TextInput changes nothing.
void Keyboard::show(View& input) {
  auto* textInput = dynamic_cast<TextInput*>(&input);
  if (!textInput) return;
  const Environment env = Environment::current();
  const Rect screen = env.screenBounds();
  const auto windows = Application::shared()->windows();
  // The window is made anew when the application no longer lists it. Clearing visible_ then makes
  // the keyboard start below the screen and resets plane and shift.
  if (!window_ || std::find(windows.begin(), windows.end(), window_) == windows.end()) {
    window_ = View::create<Window>(screen);
    window_->setWindowLevel(kKeyboardWindowLevel);
    container_ = View::create();
    window_->addSubview(container_);
    visible_ = false;
  }
  window_->setFrame(screen);
  for (const auto& sub : std::vector(container_->subviews())) sub->removeFromSuperview();
  keys_.clear();

  // Has to be compared before input_ is overwritten, or it would match whenever the keyboard is
  // visible.
  const bool sameInput = visible_ && input_.lock().get() == &input;
  input_ = input.sharedAs<View>();
  inputView_ = textInput->inputView();
  accessoryView_ = textInput->inputAccessoryView();
  // A relayout for the same input keeps plane and shift, or pressing Shift would undo itself here.
  // A new input or a changed keyboard type starts over.
  if (!sameInput || keysType_ != textInput->keyboardType()) {
    keysType_ = textInput->keyboardType();
    numbersPlane_ = keysType_ == KeyboardType::NumbersAndPunctuation;
    shifted_ = false;
  }
  const double accessoryHeight = accessoryView_ ? accessoryView_->frame().height() : 0;
  double keysHeight = standardHeight();
  // A custom input view with a height replaces the standard one. With a 44-point accessory and 216
  // points of keys on a 480-point screen, the keyboard is 260 high and starts at y 220.
  if (inputView_ && inputView_->frame().height() > 0) keysHeight = inputView_->frame().height();
  const double height = accessoryHeight + keysHeight;
  const Rect end(0, screen.height() - height, screen.width(), height);
  // A shown keyboard moves from its present frame; a hidden one rises from just below the screen.
  const Rect begin = visible_ ? frame_ : Rect(0, screen.height(), screen.width(), height);
  // Sent before visible_ and frame_ change; the did-show notification follows once both hold the
  // new state.
  post(kKeyboardWillShowNotification, begin, end);

  container_->setFrame(end);
  if (accessoryView_) {
    container_->addSubview(accessoryView_);
    accessoryView_->setFrame(Rect(0, 0, screen.width(), accessoryHeight));
  }
  if (inputView_) {
    container_->setBackgroundColor(std::nullopt);
    container_->addSubview(inputView_);
    // Set each time it shows, as the device does; a view may lay itself out in setFrame.
    inputView_->setFrame(Rect(0, accessoryHeight, screen.width(), keysHeight));
  } else {
    container_->setBackgroundColor(Color(0.82, 0.83, 0.86));
    buildKeys(screen.width(), keysHeight);
    for (const auto& key : keys_) key->setFrame(key->frame().offsetBy(0, accessoryHeight));
  }
  window_->setHidden(false);
  visible_ = true;
  frame_ = end;
  post(kKeyboardDidShowNotification, begin, end);
}

// Rows share the height equally, and the weights stretch each row to the full width. At 320 points
// the row with Shift has 1.5 + 7 + 1.5 = 10 units, so a letter gets 32 points and Shift 48.
void Keyboard::buildKeys(double width, double height) {
  const auto rows = layoutFor(keysType_, numbersPlane_, shifted_, Environment::current().isPad());
  const double rowHeight = height / static_cast<double>(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    double units = 0;
    for (const KeySpec& k : rows[r]) units += k.weight;
    double x = 0;
    for (const KeySpec& k : rows[r]) {
      const double w = width * k.weight / units;
      auto key = View::create<KeyboardKeyView>(Rect(x, static_cast<double>(r) * rowHeight, w, rowHeight));
      key->setKey(k.name, k.title);
      // Advances before a nameless place is skipped, so the 0 of a number pad stays in the middle
      // column.
      x += w;
      if (k.name.empty()) continue;  // an empty place of a pad
      container_->addSubview(key);
      keys_.push_back(key);
    }
  }
}

void Keyboard::hide() {
  if (!visible_) return;
  // A copy, because frame_ is cleared before the did-hide notification needs it.
  const Rect begin = frame_;
  const Rect end = begin.offsetBy(0, begin.height());
  post(kKeyboardWillHideNotification, begin, end);
  if (container_)
    for (const auto& sub : std::vector(container_->subviews())) sub->removeFromSuperview();
  keys_.clear();
  if (window_) window_->setHidden(true);
  visible_ = false;
  frame_ = Rect::null();
  input_.reset();
  inputView_.reset();
  accessoryView_.reset();
  post(kKeyboardDidHideNotification, begin, end);
}

// Drops everything, the window included, without a notification. Plane and shift need no clearing:
// with visible_ false the next show sets them afresh.
void Keyboard::reset() {
  if (container_)
    for (const auto& sub : std::vector(container_->subviews())) sub->removeFromSuperview();
  keys_.clear();
  window_.reset();
  container_.reset();
  visible_ = false;
  frame_ = Rect::null();
  input_.reset();
  inputView_.reset();
  accessoryView_.reset();
  clicks_ = 0;
}

// Taps the window at the key's centre instead of calling pressKey. True means the key was found,
// not that text was typed.
bool Keyboard::tapKey(std::string_view name) {
  const auto key = keyView(name);
  if (!key || !window_) return false;
  const Rect r = key->convertRectTo(key->bounds(), window_.get());
  window_->tap(Point{r.midX(), r.midY()});
  return true;
}

void Keyboard::pressKey(std::string_view name) {
  // Keeps the view alive for the whole call, since the input pointer does not own it and the calls
  // below may reset input_.
  const std::shared_ptr<View> keep = input_.lock();
  TextInput* input = currentInput();
  if (!input) return;
  if (name == "Delete") {
    input->deleteBackward();
  } else if (name == "Shift" || name == "More-Key") {
    if (name == "Shift") shifted_ = !shifted_;
    else numbersPlane_ = !numbersPlane_;
    show(*keep);
  } else if (name == "Space") {
    input->insertText(" ");
  } else if (name == "Return") {
    input->returnKeyPressed();
  } else if (name == "Dismiss") {
    keep->resignFirstResponder();
  } else if (!name.empty()) {
    const bool letter = name.size() == 1 && name[0] >= 'a' && name[0] <= 'z';
    input->insertText(shifted_ && letter ? toUpperAscii(name) : std::string(name));
    // Shift lasts for one typed key, letter or not. If the insertion ended the editing, the
    // keyboard is not brought back.
    if (shifted_ && currentInput()) {
      shifted_ = false;
      show(*keep);
    }
  }
}

// Feeds the text one UTF-8 character per insertText call, as typing would. The result is true even
// when editing ends partway.
bool Keyboard::typeText(std::string_view text) {
  const std::shared_ptr<View> keep = input_.lock();
  if (!currentInput()) return false;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: "é" begins with 0xC3, and 0xC3 >> 5 is 6, so it takes two
    // bytes. A stray continuation byte counts as one, and the next line keeps a cut-off sequence
    // within the text.
    size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    len = std::min(len, text.size() - i);
    TextInput* input = currentInput();
    if (!input) break;  // typing ended the editing (a length limit)
    input->insertText(text.substr(i, len));
    i += len;
  }
  return true;
}

// Inserts the whole text in one call, so a paste reaches the input as a single edit, unlike
// typeText.
bool Keyboard::pasteText(std::string_view text) {
  const std::shared_ptr<View> keep = input_.lock();
  TextInput* input = currentInput();
  if (!input) return false;
  input->insertText(text);
  return true;
}

}  // namespace platform
