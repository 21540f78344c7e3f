#pragma once
// qmxKeyboardView: the on-screen keyboard for stock codes, prices and quantities that the
// text inputs of the forms use on a phone in place of the platform keyboard. One shared
// instance, built from the layout file "qmxStockKeyboardView.plist" in the host's main
// bundle; the inputs make it their input view and, when they take the focus, tell it
// which input it types into, the input's keyboard bits and the decimal places allowed.
//
// Keys are the layout's buttons, by tag:
//   0-9        digits; their titles are typed
//   other <900 their titles are typed (600-603: prefix keys, hidden)
//   901        point; "0." into an empty numeric input; disabled by bit nodot
//   902, 903   hide the keyboard
//   904        delete one character
//   907, 908   switch the input to the platform keyboard (908 disabled by bit noabc)
//   909        clear the input
// In a numeric input (bit isnumber) typed keys follow the decimal rule: at most
// qmxdotvalue places after the point (a key that would exceed them is refused), one
// point, no leading zeros; the keyboard then writes the new text itself, at the end.
// A table of the stock-code prefixes "600", "601", "000", "300" types them.
// While the platform keyboard shows, an invisible button laid over its "More-Key" brings
// the stock keyboard back (not for inputs with bit issys).
//
// Layout file: a dictionary whose "views" array lists the keyboard's direct sub-views in
// order, each a dictionary with
//   "class"         "button" (a key), "table" (the prefix list), anything else a plain view
//   "frame"         "{{x, y}, {width, height}}" (or "x,y,width,height")
//   "tag"           integer
//   "title"         a key's title
//   "image"         a key's image, by the platform's lookup by name
//   "autoresizing"  the view's autoresizing bits (so keys follow a wider screen)
// An entry without a readable frame is skipped.
//
// Main thread only; the shared instance is never freed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

// The keyboard bits of the inputs (qmxKeyboardType) and of keyboardViewType.
enum : int32_t {
  kQmxKeyboardIsNumber = 1,  // "isnumber": the decimal rule applies
  kQmxKeyboardNoAbc = 2,     // "noabc": key 908 disabled
  kQmxKeyboardNoDot = 4,     // "nodot": the point key disabled
  kQmxKeyboardIsSys = 8,     // "issys": the platform keyboard always, no "123" button
};

class qmxKeyboardView : public platform::View,
                        public platform::TableViewDataSource,
                        public platform::TableViewDelegate {
 public:
  QMX_VIEW(qmxKeyboardView, platform::View)

  static constexpr std::string_view kLayoutName = "qmxStockKeyboardView";

  // The shared keyboard, made on first use; nothing while the layout file cannot be read
  // (a later call tries again).
  static std::shared_ptr<qmxKeyboardView> shareKeyboardView();
  // A keyboard built from a layout dictionary (the file's root); nothing when it is not one.
  static std::shared_ptr<qmxKeyboardView> keyboardWithLayout(const platform::Dictionary& layout);
  // Tests only: forgets the shared keyboard, so the next call loads the layout again.
  static void resetShareKeyboardView();

  ~qmxKeyboardView() override;

  // The input the keys type into (kept alive while set); nothing when none has focus.
  const std::shared_ptr<platform::View>& textView() const { return textView_; }
  void setTextView(std::shared_ptr<platform::View> view) { textView_ = std::move(view); }
  int64_t keyboardViewType() const { return keyboardViewType_; }
  // Also enables or disables the keys 908 and 901.
  void setKeyboardViewType(int64_t type);
  int64_t qmxdotvalue() const { return qmxdotvalue_; }
  void setQmxdotvalue(int64_t places) { qmxdotvalue_ = places; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  // The "123" button while it lies over the platform keyboard.
  std::shared_ptr<platform::Button> customButton() const { return customButton_.lock(); }

  // The action of every key.
  void onButtonPressed(const std::shared_ptr<platform::Button>& key);
  // YES: the caller types the key's title at the cursor. NO: nothing to type, because the
  // key is refused or the keyboard wrote the new text itself.
  bool CanInsert(const platform::Button& key);

  // Lays the "123" button over the platform keyboard's key of that name (the title is not
  // used); nothing without such a key or for an input with bit issys.
  void addCustomButton(std::string_view name, std::string_view title);
  void removeCustomButton();
  void onClick123(const std::shared_ptr<platform::Object>& sender);
  // The platform keyboard's key view of that name (any key for nothing) in the window at
  // index 1 of the application's windows, or inside `view`.
  std::shared_ptr<platform::View> findKeyView(std::optional<std::string_view> name);
  std::shared_ptr<platform::View> findKeyView(std::optional<std::string_view> name, platform::View& view);

  // Sets the frame, then styles the keys and the prefix list.
  void setFrame(const platform::Rect& frame) override;

  // The prefix list.
  int64_t tableView_numberOfRowsInSection(platform::TableView& tableView, int64_t section) override;
  std::shared_ptr<platform::TableViewCell> tableView_cellForRowAtIndexPath(platform::TableView& tableView,
                                                                          const platform::IndexPath& indexPath) override;
  std::optional<double> tableView_heightForRowAtIndexPath(platform::TableView& tableView,
                                                          const platform::IndexPath& indexPath) override;
  void tableView_didSelectRowAtIndexPath(platform::TableView& tableView,
                                         const platform::IndexPath& indexPath) override;

 protected:
  qmxKeyboardView() = default;

 private:
  void styleKeys();
  void logUnsupportedInput(const char* function, int line) const;

  std::shared_ptr<platform::View> textView_;
  int64_t keyboardViewType_ = 0;
  int64_t qmxdotvalue_ = 0;
  std::shared_ptr<platform::TableView> tableView_;
  std::weak_ptr<platform::Button> customButton_;  // kept by the window it lies in
};
