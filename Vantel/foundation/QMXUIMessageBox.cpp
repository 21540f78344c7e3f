/*
 * Builds, lays out, draws and closes modal message boxes. showForView hands the box to the
 * platform's alert on a tablet; on a phone it sizes the text, applies the host's style, places the
 * buttons and adds the box to the key window, while drawRect paints the panel from the stored
 * height. A press runs the completion block, then the delegate, then hide, which brings back the
 * box shown before. Phone boxes share a global stack, a global count and one dimming view, so
 * showing and hiding must stay paired.
 */
#include "Vantel/foundation/QMXUIMessageBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Kestrum/base/qmxColorPrivate.h"
#include "Kestrum/base/qmxDictionaryPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxLog.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"

// Phone boxes on show, oldest first. The strong references keep a box alive while it waits hidden
// under a newer one; hide takes it out and shows the new last entry again.
std::vector<std::shared_ptr<QMXUIMessageBox>> g_ayMessageBox;
// Raised in showOnPhone and lowered in hide. init reads it to choose a backdrop and hide reads it
// to decide whether the dimming view goes. Tablet alerts do not take part.
int32_t QMXMessageBoxCount = 0;

namespace {

using platform::Color;
using platform::Rect;

constexpr std::string_view kStyleHook = "qmxMsgBoxSetProperties:";
// The title's share of the height. drawRect paints the title between 20 and 64 below the panel's
// top, so a change here must be made there too.
constexpr double kTitleBand = 44;
constexpr double kTitleInset = 27;
constexpr double kButtonHeight = 35;

// Reads the global title at every call, so a host's change reaches boxes made or shown afterwards.
std::string defaultTitle() { return platform::format("%@", g_nsMessageBoxTitle.get()); }

bool traces() { return (g_qmxLogLevel.load() & 4) != 0; }

// An image that is there and has a size.
bool applies(const std::shared_ptr<const platform::Image>& image) {
  return image && image->size().width > 0 && image->size().height > 0;
}

// "r,g,b[,a]": each present component replaces the one given (0..255, alpha 0..1).
void parseComponents(const std::string& text, double& r, double& g, double& b, double& a) {
  const std::vector<std::string> parts = platform::split(text, ",");
  double* out[] = {&r, &g, &b, &a};
  // Components left out keep the caller's values: "255,0" over 212,212,212 gives 255,0,212.
  // Anything after the fourth is ignored.
  for (size_t i = 0; i < parts.size() && i < 4; ++i) *out[i] = platform::doubleValue(parts[i]);
}

platform::KeyframeAnimation popAnimation(bool show) {
  platform::KeyframeAnimation animation;
  animation.keyPath = "transform";
  // Scale steps for showing, then for hiding. The identity appended below ends both runs, making
  // four values for the four key times, so even the hiding run ends at full size and it is
  // setHidden that makes the box vanish.
  const float steps[2][3] = {{0.01f, 1.1f, 0.9f}, {0.9f, 1.1f, 0.01f}};
  for (float s : steps[show ? 0 : 1]) animation.values.push_back(platform::AffineTransform::scale(s, s));
  animation.values.push_back(platform::AffineTransform());
  animation.keyTimes = {0.2, 0.5, 0.75, 1.0};
  animation.duration = 0.4;
  animation.curve = platform::AnimationCurve::EaseInOut;
  return animation;
}

}  // namespace

std::shared_ptr<QMXUIMessageBox> QMXUIMessageBox::initWithFrame(const Rect& frame, int32_t type,
                                                                std::weak_ptr<QMXUIMessageBoxDelegate> delegate,
                                                                Completion block) {
  auto box = View::create<QMXUIMessageBox>(frame);
  // Goes through the setter so that a type out of range is corrected before any layout reads it.
  box->setM_nType(type);
  box->m_pDelegate_ = std::move(delegate);
  box->blockcomple_ = std::move(block);
  // The recognizer serves as a touch hook, not for panning: its delegate method refuses every
  // touch, but closes a box of type 0 on the way. A tablet shows the platform's alert instead and
  // has no use for it.
  if (!platform::Environment::current().isPad()) {
    box->panRecognizer_ = platform::GestureRecognizer::create<platform::PanGestureRecognizer>();
    box->panRecognizer_->setMaximumNumberOfTouches(1);
    box->panRecognizer_->setDelegate(std::static_pointer_cast<platform::GestureRecognizerDelegate>(box));
    box->addGestureRecognizer(box->panRecognizer_);
  }
  return box;
}

void QMXUIMessageBox::init(const Rect& frame) {
  View::init(frame);
  m_nsTitle_ = defaultTitle();
  m_TitleFont_ = platform::Font::named(g_nsFontNameBold.get(), 22);
  m_ContentFont_ = platform::Font::named(g_nsFontName.get(), 15);
  // Decided at creation, not at showing: a box made while another is counted gets no dark backdrop
  // of its own, or the darkness would add up.
  if (QMXMessageBoxCount < 1) setBackgroundColor(Color::white(0, 0.7));
}

QMXUIMessageBox::~QMXUIMessageBox() {
  if (m_tTimer_) m_tTimer_->invalidate();
}

// Types: 0 no button, 1 OK, 2 cancel, 3 both. Anything else, such as -1 or 7, becomes 1, so the
// box can still be answered.
void QMXUIMessageBox::setM_nType(int64_t type) { m_nType_ = type >= 0 && type <= 3 ? type : 1; }

// Stores the texts; the buttons take them in CreateButton, so call this before showing the box.
void QMXUIMessageBox::setButtonText(const std::string& ok, const std::string& cancel) {
  m_nsOK_ = platform::format("%@", ok);
  m_nsCancel_ = platform::format("%@", cancel);
}

// Asks a method registered by name for the style, passing the box itself. Without that method, or
// with a reply that is not a dictionary, the style is empty. One showing asks twice, here for the
// layout and again in CreateButton, so both replies must give the same margin.
platform::Dictionary QMXUIMessageBox::styleDictionary() {
  if (!platform::responds(this, kStyleHook)) return {};
  const platform::Value style = platform::anyValue(qmxperformSelector(this, kStyleHook, platform::objectArg(sharedView())));
  const platform::Dictionary* dict = style.asDictionary();
  return dict ? *dict : platform::Dictionary();
}

// Gives nothing for a missing, null or empty entry, so a style cannot blank a value that is
// already set. Other types are taken by their description, which lets a host write a number
// instead of text.
std::optional<std::string> QMXUIMessageBox::styleText(const platform::Dictionary& style, std::string_view key) {
  const platform::Value* value = qmxObjectForKey(style, key);
  if (!value) return std::nullopt;
  std::string text = value->isString() ? value->stringOrEmpty() : value->description();
  if (value->isNull() || text.empty()) return std::nullopt;
  return text;
}

// Overwrites just the fields whose keys are present; the rest keep what they had, including values
// from an earlier showing.
void QMXUIMessageBox::applyStyle(const platform::Dictionary& style) {
  if (auto v = styleText(style, "qmxMsgBoxBackColor")) nsBackColor_ = *v;
  if (auto v = styleText(style, "qmxMsgBoxTitleBackColor")) nsTitleBackColor_ = *v;
  if (auto v = styleText(style, "qmxMsgBoxCornRadius")) _fBorderCornerRadius = platform::doubleValue(*v);
  if (auto v = styleText(style, "qmxMsgBoxBtnOKImg")) nsBtnOKImg_ = *v;
  if (auto v = styleText(style, "qmxMsgBoxBtnOKTitleColor")) nsBtnOKTitleColor_ = *v;
  if (auto v = styleText(style, "qmxMsgBoxBtnCancelImg")) nsBtnCancelImg_ = *v;
  if (auto v = styleText(style, "qmxMsgBoxBtnCancelTitleColor")) nsBtnCancelTitleColor_ = *v;
  if (auto v = styleText(style, "qmxMsgBoxTitleAlignment")) {
    // 0 is left, 1 centre, 2 right, as drawRect reads them; an unknown word means left.
    _nTitleAligment = platform::equalsIgnoringCase(*v, "right") ? 2 : platform::equalsIgnoringCase(*v, "center") ? 1 : 0;
  }
  if (auto v = styleText(style, "qmxMsgBoxSepLinePos"))
    _nSeperLineForBottom = platform::equalsIgnoringCase(*v, "bottom") ? 1 : 0;
  if (auto v = styleText(style, "qmxMsgBoxLeftCancel")) _bShowCancelLeft = platform::intValue(*v) > 0;
}

// The view argument has no effect: a phone box goes into the key window. bDismiss_ is cleared
// before the branch because showOnPhone may set it again at once.
void QMXUIMessageBox::showForView(const std::shared_ptr<platform::View>& view, bool animated) {
  (void)view;
  if (m_nsTitle_.empty()) m_nsTitle_ = defaultTitle();
  bDismiss_ = false;
  if (platform::Environment::current().isPad()) return showOnTablet();
  showOnPhone(animated);
}

// Leaves the global stack and count untouched, so hide has no count to give back for a tablet box.
void QMXUIMessageBox::showOnTablet() {
  std::vector<std::string> others;
  if (m_nType_ == 3) others.push_back("取消");
  auto delegate = std::dynamic_pointer_cast<platform::AlertViewDelegate>(m_pDelegate_.lock());
  auto alert = platform::AlertView::withTitle(m_nsTitle_, m_nsContent_, delegate, m_nsOK_, others);
  alert->setTag(tag());
  const auto& subviews = alert->subviews();
  for (size_t i = 1; i < subviews.size(); ++i)
    if (auto label = std::dynamic_pointer_cast<platform::Label>(subviews[i]))
      label->setTextAlignment(platform::TextAlignment::Center);
  alert->show();
  MacAlertView_ = alert;
  setNeedsDisplay();
}

// The order matters: text size, style, box height, text position, buttons, and then the window.
// Each step reads what the one before it stored.
void QMXUIMessageBox::showOnPhone(bool animated) {
  auto self = std::static_pointer_cast<QMXUIMessageBox>(sharedView());
  const std::shared_ptr<platform::Window> window = platform::Window::keyWindow();
  const platform::Environment env = platform::Environment::current();
  std::optional<double> rotation;
  switch (env.statusBarOrientation) {
    case platform::InterfaceOrientation::Portrait: rotation = 0; break;
    case platform::InterfaceOrientation::PortraitUpsideDown: rotation = std::numbers::pi; break;
    case platform::InterfaceOrientation::LandscapeLeft: rotation = std::numbers::pi / 2; break;
    case platform::InterfaceOrientation::LandscapeRight: rotation = -std::numbers::pi / 2; break;
  }
  // A box that cannot be shown closes at once, uncounted, so nobody waits for it.
  if (!window || !rotation) {
    bDismiss_ = true;
    return;
  }
  ++QMXMessageBoxCount;
  // Remembers a single raise for hide to undo, so a box has to be hidden before it is shown again.
  counted_ = true;
  setTransform(platform::AffineTransform::rotation(*rotation));
  setFrame(window->frame());

  platform::Dictionary style = styleDictionary();
  const double margin = platform::doubleValue(styleText(style, "qmxMsgBoxXMargin").value_or(""));
  if (auto own = this->window()) own->setWindowLevel(platform::kWindowLevelAlert + 1);

  const double statusBar = env.statusBarFrame().height();
  const double titleBand = m_nsTitle_.empty() ? 0 : kTitleBand;
  // Distances from the panel's top. With a title the text starts at 17 + 44 + 5 = 66, just under
  // the title line at 64, and the overhead is 94; without one they are 22 and 50.
  const double textTop = 17 + titleBand + 5;
  const double overhead = textTop + 5 + 2 + 15 + 6;

  if (!m_pTextView_) {
    m_pTextView_ = View::create<platform::TextView>();
    addSubview(m_pTextView_);
  }
  const Rect boxBounds = bounds();
  // 15 points of panel inset and 2 of border on each side: a 320-point box without margin leaves
  // 286, from 17 to 303.
  const double width = boxBounds.size.width - 30 - 4 - 2 * margin;
  const double maxHeight = frame().height() - statusBar - overhead;

  // Lines: a line height below 1 would divide by nothing.
  const auto measurer = platform::TextMeasurer::current();
  const double line = std::max(std::trunc(measurer->lineHeight(m_ContentFont_)), 1.0);
  const platform::Size measured =
      measurer->sizeWrapped(m_nsContent_, m_ContentFont_, width, platform::LineBreakMode::CharWrap, maxHeight);
  // The line height was cut to whole points, so a remainder adds a line and the count errs
  // upwards. Three lines of 17.9 measure 53.7: 53 / 17 gives 3, the remainder 2 makes it 4. Text
  // that comes within 15 points of the full width also counts one more.
  int64_t lines = static_cast<int64_t>(measured.height / line);
  const int64_t heightInt = static_cast<int64_t>(measured.height);
  if (heightInt % static_cast<int64_t>(line) != 0 || 15 + measured.width > width) ++lines;

  // Up to one line gets 30 points. Two to four get a spare line and 3 points on each: 4 lines of
  // 17 need 5 * 20 = 100. From five on each line has a fixed 20, whatever the font.
  double textHeight = 30;
  if (lines >= 2 && lines <= 4) {
    textHeight = static_cast<double>(lines + 1) * (line + 3);
  } else if (lines >= 5) {
    m_fRowHeight_ = 25;
    textHeight = static_cast<double>(lines) * 20;
  }
  // This vertical position is provisional; it is replaced once the box height is known. Left edge
  // and width stay.
  m_pTextView_->setFrame(Rect(17 + margin, textTop + (maxHeight - textHeight) / 2, width, textHeight));
  m_pTextView_->setTextAlignment(lines == 1 ? platform::TextAlignment::Center : platform::TextAlignment::Left);
  m_pTextView_->setBackgroundColor(Color::clear());
  m_pTextView_->setFont(m_ContentFont_);
  m_pTextView_->setDelegate(std::static_pointer_cast<platform::TextViewDelegate>(self));
  m_pTextView_->setTextColor(Color::black());
  m_pTextView_->setEditable(false);
  m_pTextView_->setText(m_nsContent_);

  const double screenHeight = env.screenBounds().size.height;
  double boxHeight = m_pTextView_->frame().height() + overhead;
  // Keeps a long text on the screen: at a height of 480 the box stops at 372 and the text area at
  // 302, before the button row is added.
  if (boxHeight > screenHeight - 20 - 88) {
    boxHeight = screenHeight - 108;
    Rect r = m_pTextView_->frame();
    r.size.height = screenHeight - 20 - 88 - 70;
    m_pTextView_->setFrame(r);
  }
  // Must run before the radius default below and before CreateButton, which reads the image and
  // colour fields set here.
  applyStyle(style);
  // Room for the button row, added before the height is stored because CreateButton and drawRect
  // both work from the stored value.
  if (m_nType_ != 0) boxHeight += 50;
  m_fBoxHeight_ = boxHeight;
  if (_fBorderCornerRadius <= 0) _fBorderCornerRadius = 5;
  {
    Rect r = m_pTextView_->frame();
    // Same panel top as in drawRect; the two must agree or the text leaves the panel. One line
    // with title and buttons: height 30 + 94 + 50 = 174, so in a 480-point box the panel starts at
    // 240 - 87 = 153 and the text at 219.
    r.origin.y = boxBounds.size.height / 2 + textTop - std::round(static_cast<float>(boxHeight / 2));
    m_pTextView_->setFrame(r);
  }

  if (bHasClose_ && !buttonClose_) {
    buttonClose_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
    buttonClose_->setBackgroundImage(imageQmxNamed("QMXButtonClose.png"), platform::ControlState::Normal);
    buttonClose_->setTag(kCloseButtonTag);
    buttonClose_->setTitleColor(Color::black(), platform::ControlState::Normal);
    const Rect text = m_pTextView_->frame();
    buttonClose_->setFrame(Rect(text.maxX() - 30, text.minY() - titleBand, 20, 20));
    // The box owns the button and the button owns the action, so a strong capture would keep the
    // box alive for good.
    std::weak_ptr<QMXUIMessageBox> weak = self;
    buttonClose_->addAction(
        [weak](platform::Control& sender) {
          if (auto box = weak.lock()) box->OnButtonClick(sender.sharedAs<platform::Object>());
        },
        platform::ControlEvent::TouchUpInside);
    addSubview(buttonClose_);
  } else if (buttonClose_) {
    buttonClose_->setHidden(!bHasClose_);
  }

  CreateButton();
  setCenter(window->center());

  // The box itself is not in the stack yet, so this hides just the earlier ones. The loop runs
  // over a copy, which holds them even if the stack changes meanwhile.
  for (const auto& shown : std::vector(g_ayMessageBox)) showWithAnimated(shown, false);

  // A tag search can also return the window itself, which must not be taken for the dimming view.
  if (auto dim = window->viewWithTag(kDimmingViewTag); dim && dim != window) {
    // Reused: another box made it and removes it.
  } else {
    pBackView_ = View::create(boxBounds);
    pBackView_->setBackgroundColor(Color::white(0, 0.3));
    pBackView_->setTag(kDimmingViewTag);
    window->addSubview(pBackView_);
  }
  // Added after the dimming view so that it lies above it.
  window->addSubview(self);
  setNeedsDisplay();
  g_ayMessageBox.push_back(self);
  window->bringSubviewToFront(self);
  if (animated) {
    // The box fills the window, so its own dark backdrop would scale along with the pop; the
    // dimming view does the darkening instead.
    setBackgroundColor(Color::clear());
    showWithAnimated(self, true);
  }
}

// Needs the text view's final frame and the stored box height, as everything is placed from the
// text's lower edge. Existing buttons are reused, so a second call restyles and moves them.
void QMXUIMessageBox::CreateButton() {
  if (!m_pTextView_) return;
  auto self = std::static_pointer_cast<QMXUIMessageBox>(sharedView());
  const platform::Dictionary style = styleDictionary();
  const double margin = platform::doubleValue(styleText(style, "qmxMsgBoxXMargin").value_or(""));
  const Rect text = m_pTextView_->frame();
  // Takes the style margin off again, so the buttons use the full inner width however narrow the
  // text is.
  const double x = text.minX() - margin;
  const double w = text.width() + 2 * margin;
  const double base = std::trunc(text.maxY());
  const auto makeButton = [&](std::shared_ptr<platform::Button>& button) {
    if (button) return;
    button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setTag(0);
    std::weak_ptr<QMXUIMessageBox> weak = self;
    button->addAction(
        [weak](platform::Control& sender) {
          if (auto box = weak.lock()) box->OnButtonClick(sender.sharedAs<platform::Object>());
        },
        platform::ControlEvent::TouchUpInside);
    addSubview(button);
  };
  makeButton(buttonOK_);
  makeButton(buttonCancel_);

  bool imageApplied = false;
  const bool twoButtons = m_nType_ == 3;
  const char* fallback = twoButtons ? "QMXButtonBackMiddle.png" : "QMXButtonBack.png";
  const double screenHeight = platform::Environment::current().screenBounds().size.height;
  // Reads the flag at the moment of the call: 10 points below the text once an image is set,
  // otherwise 20, which leaves room for the separator. Style a button before asking for its top.
  const auto top = [&] { return base + (imageApplied ? 10 : 20); };
  // Lifts a button that would fall out of a box of capped height. On a 480-point screen the box is
  // 422 high and the button spans 407 to 442; it moves to 422 - 7.5 - 17.5 = 397 and shrinks to
  // 30, ending at 427.
  const auto pullUp = [&](platform::Button& button) {
    const Rect f = button.frame();
    if (m_fBoxHeight_ >= screenHeight - 108 && f.maxY() >= m_fBoxHeight_)
      button.setFrame(Rect(f.minX(), m_fBoxHeight_ - 7.5 - f.height() / 2, f.width(), 30));
  };
  const auto styleOK = [&] {
    bool redDefault = false;
    bool fallbackSet = false;
    // A host's image name takes the place of the stock images altogether: if it yields no usable
    // image, the button stays plain and the separator lines below are drawn instead.
    if (!nsBtnOKImg_.empty()) {
      auto image = imageQmxNamed(nsBtnOKImg_);
      if (applies(image)) {
        buttonOK_->setBackgroundImage(image, platform::ControlState::Normal);
        imageApplied = true;
      }
    } else if (auto red = imageQmxNamed("qmxButtonRed.png"); applies(red)) {
      buttonOK_->setBackgroundImage(red, platform::ControlState::Normal);
      imageApplied = redDefault = true;
    } else {
      buttonOK_->setBackgroundImage(imageQmxNamed(fallback), platform::ControlState::Normal);
      imageApplied = fallbackSet = true;
    }
    // The host's colour wins; otherwise the title follows the stock background chosen above, pale
    // on red and black on the fallback.
    if (!nsBtnOKTitleColor_.empty())
      buttonOK_->setTitleColor(colorWithQmxRGBStr(nsBtnOKTitleColor_), platform::ControlState::Normal);
    else if (redDefault)
      buttonOK_->setTitleColor(colorWithQmxRGBStr("218,218,218"), platform::ControlState::Normal);
    else if (fallbackSet)
      buttonOK_->setTitleColor(Color::black(), platform::ControlState::Normal);
    buttonOK_->setTitle(m_nsOK_, platform::ControlState::Normal);
  };
  const auto styleCancel = [&] {
    if (!nsBtnCancelImg_.empty()) {
      auto image = imageQmxNamed(nsBtnCancelImg_);
      if (applies(image)) {
        buttonCancel_->setBackgroundImage(image, platform::ControlState::Normal);
        imageApplied = true;
      }
    } else if (auto grey = imageQmxNamed("qmxDialogCancel.png"); applies(grey)) {
      buttonCancel_->setBackgroundImage(grey, platform::ControlState::Normal);
      imageApplied = true;
    } else {
      buttonCancel_->setBackgroundImage(imageQmxNamed(fallback), platform::ControlState::Normal);
      imageApplied = true;
    }
    buttonCancel_->setTitleColor(
        nsBtnCancelTitleColor_.empty() ? Color::black() : colorWithQmxRGBStr(nsBtnCancelTitleColor_),
        platform::ControlState::Normal);
    buttonCancel_->setTitle(m_nsCancel_, platform::ControlState::Normal);
  };

  switch (m_nType_) {
    case 0:
      buttonOK_->setHidden(true);
      buttonCancel_->setHidden(true);
      break;
    case 1:
      styleOK();
      buttonOK_->setHidden(false);
      buttonOK_->setTag(0);
      // Centred at a fixed width: 17 + (286 - 120) / 2 = 100 in a 320-point box.
      buttonOK_->setFrame(Rect(x + (w - 120) / 2, top(), 120, kButtonHeight));
      pullUp(*buttonOK_);
      break;
    case 2:
      styleCancel();
      buttonCancel_->setHidden(false);
      // As the single button, cancel answers 0; beside an OK button it answers 1.
      buttonCancel_->setTag(0);
      buttonCancel_->setFrame(Rect(x + 20, top(), w - 40, kButtonHeight));
      pullUp(*buttonCancel_);
      break;
    case 3: {
      // Two equal buttons with three gaps of 20: (286 - 60) / 2 = 113, which puts them at 37 and
      // 170.
      const double h = static_cast<double>((static_cast<int64_t>(w) - 60) / 2);
      styleOK();
      buttonOK_->setHidden(false);
      // Swaps the places but not the tags, so OK answers 0 and cancel 1 on either side.
      buttonOK_->setFrame(Rect(_bShowCancelLeft ? x + 20 + h + 20 : x + 20, top(), h, kButtonHeight));
      pullUp(*buttonOK_);
      styleCancel();
      buttonCancel_->setHidden(false);
      buttonCancel_->setTag(1);
      buttonCancel_->setFrame(Rect(_bShowCancelLeft ? x + 20 : x + 20 + h + 20, top(), h, kButtonHeight));
      pullUp(*buttonCancel_);
      break;
    }
    default: break;
  }

  if (m_nType_ != 0 && !imageApplied) {
    auto separator = viewWithTag(kSeparatorTag);
    // The tag search may return the box itself when its own tag matches, and moving that would
    // shift the whole box.
    if (!separator || separator.get() == this) {
      separator = View::create();
      separator->setTag(kSeparatorTag);
      separator->setBackgroundColor(colorWithQmxRGBStr("204,204,204"));
      addSubview(separator);
    }
    separator->setFrame(Rect(x, base + 10, w, 1));
    if (twoButtons) {
      auto middle = viewWithTag(kMiddleLineTag);
      if (!middle || middle.get() == this) {
        middle = View::create();
        middle->setTag(kMiddleLineTag);
        middle->setBackgroundColor(colorWithQmxRGBStr("204,204,204"));
        addSubview(middle);
      }
      middle->setFrame(Rect(x + w / 2, base + 10, 1, 45));
    }
    // Makes drawRect leave out the line and the band colour under the title, now that the line is
    // at the bottom.
    _nSeperLineForBottom = 1;
  }
}

void QMXUIMessageBox::drawRect(platform::Context& context, const Rect& rect) const {
  (void)rect;
  // No height yet means showOnPhone has not laid the box out.
  if (m_fBoxHeight_ <= 0) return;
  const double radius = _fBorderCornerRadius > 0 ? _fBorderCornerRadius : 5;
  const double width = bounds().size.width;
  context.save();
  context.translate(0, bounds().size.height / 2 - std::round(static_cast<float>(m_fBoxHeight_ / 2)));
  const double panelHeight = m_fBoxHeight_ - 6;
  const Rect outline(15, 15, width - 30, panelHeight - 30);
  double r = 212, g = 212, b = 212, a = 1;
  if (!nsBackColor_.empty()) parseComponents(nsBackColor_, r, g, b, a);
  // Stays in force until the last restore, so the fills may run over the full width and still end
  // at the rounded panel.
  context.clip(outline, radius);
  context.save();
  context.fillRect(Rect(0, 0, width, panelHeight), Color(r / 255, g / 255, b / 255, a));
  if (!m_nsTitle_.empty()) {
    if (_nSeperLineForBottom == 0) {
      context.drawLine({0, 64}, {width, 64}, Color(0.8, 0.8, 0.8, 0.8), 1);
      if (!nsTitleBackColor_.empty()) {
        // A title colour without alpha is opaque, whatever the body's alpha was. The same
        // variables colour the border further down, so the border follows the title band when one
        // is painted.
        a = 1;
        parseComponents(nsTitleBackColor_, r, g, b, a);
        context.fillRect(Rect(0, 0, width, 64), Color(r / 255, g / 255, b / 255, a));
      }
    }
    const platform::Size size = platform::TextMeasurer::current()->sizeOfLine(m_nsTitle_, m_TitleFont_);
    // 12 points inside the panel (which starts 15 points in): at 5 the large title met the
    // rounded edge.
    double x = kTitleInset;
    if (_nTitleAligment == 1) x = (width - size.width) / 2;
    if (_nTitleAligment == 2) x = width - size.width - kTitleInset;
    platform::TextStyle style;
    style.font = m_TitleFont_;
    style.color = Color::black();
    style.numberOfLines = 1;
    style.lineBreakMode = platform::LineBreakMode::Clip;
    context.drawText(m_nsTitle_, Rect(x, 20 + (44 - size.height) / 2, size.width, size.height), style);
  }
  context.restore();
  // Only the inner half of the 4-point stroke shows inside the clip.
  context.strokeRect(outline, Color(r / 255, g / 255, b / 255, a), 4, radius);
  context.restore();
}

// The hidden flag changes at once, without waiting for the animation to finish.
void QMXUIMessageBox::showWithAnimated(const std::shared_ptr<platform::View>& view, bool show) {
  if (!view) return;
  view->layer().addAnimation(popAnimation(show), "");
  view->setHidden(!show);
}

void QMXUIMessageBox::OnButtonClick(const std::shared_ptr<platform::Object>& sender) {
  auto button = std::dynamic_pointer_cast<platform::Button>(sender);
  if (!button) return;
  // Holds the box through the callbacks and hide, which may drop the last other references to it.
  auto self = sharedView();
  // The close button ends the box without an answer: neither the block nor the delegate hears of
  // it.
  if (button->tag() == kCloseButtonTag) return hide();
  const int64_t index = button->tag();
  if (blockcomple_) {
    // A box opened from inside the callback is made as if this one were closed.
    --QMXMessageBoxCount;
    // A copy keeps the block alive while it runs, even if it replaces the box's own. With one box
    // open the count goes from 1 to 0, a box shown inside raises it to 1, and the line after the
    // call makes it 2.
    const Completion block = blockcomple_;
    block(index);
    ++QMXMessageBoxCount;
  }
  answer(index);
}

void QMXUIMessageBox::answer(int64_t index) {
  auto self = sharedView();
  // The delegate must be called before hide, which lets go of it. The local strong reference keeps
  // it alive during the call.
  if (auto delegate = m_pDelegate_.lock()) delegate->QMXUIMessageBox_clickedButtonAtIndex(*this, index);
  hide();
}

// Same order as a press on the phone, but without lowering the count, which the tablet path never
// raised.
void QMXUIMessageBox::alertViewClickedButtonAtIndex(platform::AlertView& alertView, int64_t buttonIndex) {
  (void)alertView;
  auto self = sharedView();
  if (blockcomple_) {
    const Completion block = blockcomple_;
    block(buttonIndex);
  }
  answer(buttonIndex);
}

bool QMXUIMessageBox::gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer& recognizer,
                                                           const platform::Touch& touch) {
  (void)recognizer;
  (void)touch;
  // A box of type 0 has no buttons, so a touch is what closes it. Refusing the touch afterwards
  // keeps the pan from ever starting.
  if (m_nType_ == 0) hide();
  return false;
}

// Closes the box without answering. Delegate and recognizer are given up here and showing does not
// restore them, so a box to be used again needs its delegate set anew.
void QMXUIMessageBox::hide() {
  auto self = std::static_pointer_cast<QMXUIMessageBox>(sharedView());
  // Only a box that raised the count lowers it, once.
  if (counted_) {
    QMXMessageBoxCount = std::max(QMXMessageBoxCount - 1, 0);
    counted_ = false;
  }
  if (traces()) qmxConsoleLog(platform::format("%@", "MessageBox = hide"));
  m_pDelegate_.reset();
  bDismiss_ = true;
  if (panRecognizer_) removeGestureRecognizer(panRecognizer_);
  if (QMXMessageBoxCount <= 1 && pBackView_) pBackView_->removeFromSuperview();
  // Must come before the look at the last entry, or the closing box would bring itself back.
  std::erase(g_ayMessageBox, self);
  if (!g_ayMessageBox.empty()) showWithAnimated(g_ayMessageBox.back(), true);
  removeFromSuperview();
}

void QMXUIMessageBox::animationDidStop(std::string_view animationID, bool finished, void* context) {
  (void)animationID;
  (void)finished;
  (void)context;
  auto self = sharedView();
  if (traces()) qmxConsoleLog(platform::format("%@", "MessageBox = animationDidStop"));
  if (QMXMessageBoxCount <= 1 && pBackView_) pBackView_->removeFromSuperview();
  removeFromSuperview();
  bDismiss_ = true;
}

// Call it after showing: the text view is made there, and showing again sets the plain text over
// the attributes. The range is searched in the stored content, so that must still be the text on
// view. Attributes add to those of earlier calls, because the copy starts from the current text.
void QMXUIMessageBox::setTextArrtibutes(const platform::TextAttributes& attributes, const std::string& text) {
  if (platform::Environment::current().systemMajorVersion() <= 5 || !m_pTextView_ || text.empty()) return;
  platform::AttributedString copy = m_pTextView_->attributedText();
  const platform::TextRange range = platform::AttributedString(m_nsContent_).rangeOfString(text);
  if (range.found()) copy.addAttributes(attributes, range);
  m_pTextView_->setAttributedText(copy);
}
