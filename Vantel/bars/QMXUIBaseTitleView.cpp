/*
 * Builds a phone title bar from the layout string in nsType and falls back to the base class on a
 * tablet or while that string is empty. A frame change enters at setFrame and runs
 * setNewTitleView, which makes or hides the four buttons, prepares the title views and places
 * everything last, since the places depend on the button sizes found before. Text arrives
 * separately through setTitle or setCurrentStockInfo, which write into labels the rebuild has
 * made, so a rebuild has to come first. Button taps are bound once and look up the delegate only
 * when they fire.
 */
#include "Vantel/bars/QMXUIBaseTitleView.h"

#include <algorithm>
#include <vector>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/base/qmxPerformSelector.h"
#include "Vantel/bars/QMXUITitleLinesLabel.h"
#include "Vantel/foundation/QMXCSystermConfig.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/ui/Environment.h"

namespace {

using platform::Rect;

constexpr double kTitleHeight = 35;

// One value shared by every bar in the process. Being a local static, it is made on first use, so
// setLoginTitleMainTitle may be called before a bar exists.
std::optional<std::string>& loginTitleMainTitle() {
  static std::optional<std::string> title;
  return title;
}

bool isPad() { return platform::Environment::current().isPad(); }

// A text entry of a code's list entry; "" when absent or not text.
std::string entryText(const platform::Dictionary* entry, std::string_view key) {
  if (!entry) return {};
  const platform::Value* value = entry->find(key);
  const std::string* text = value ? value->asString() : nullptr;
  return text ? *text : std::string();
}

// The type parameter lets setTitleTitleView ask for the label subclass that carries the two stock
// lines, while those lines are plain labels. Long text shrinks to the width set later in
// setTitleViewFrame.
template <class L = platform::Label>
std::shared_ptr<L> makeLabel(double size, const platform::Color& colour) {
  auto label = platform::View::create<L>();
  label->setBackgroundColor(platform::Color::clear());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setTextColor(colour);
  label->setFont(platform::Font::named(g_nsFontName.get(), size));
  return label;
}

// The frame of a button that may not exist; a missing one counts as the empty rectangle.
Rect frameOf(const std::shared_ptr<platform::Button>& button) { return button ? button->frame() : Rect(); }

}  // namespace

std::shared_ptr<QMXUIBaseTitleView> QMXUIBaseTitleView::initWithFrame(const Rect& frame, int type) {
  return platform::View::create<QMXUIBaseTitleView>(frame, type);
}

std::shared_ptr<QMXUIBaseTitleView> QMXUIBaseTitleView::initWithFrame(const Rect& frame) {
  return platform::View::create<QMXUIBaseTitleView>(frame, 0);
}

std::shared_ptr<QMXUIBaseTitleView> QMXUIBaseTitleView::init() {
  return platform::View::create<QMXUIBaseTitleView>(Rect(), 1);
}

void QMXUIBaseTitleView::setLoginTitleMainTitle(std::optional<std::string> mainTitle) {
  loginTitleMainTitle() = std::move(mainTitle);
}

void QMXUIBaseTitleView::init(const Rect& frame) {
  QMXUIBaseTitleViewOld::init(frame);
  // The list can wait until after the base initialiser: initdata has just cleared nsType, so the
  // layout that runs inside it is the base class's and does not look anything up in the list.
  inittitledata();
}

void QMXUIBaseTitleView::inittitledata() { dicttitle_ = GetDictByListName(kListName); }

// The switch between this class and its base: setFrame, setTitle and setCurrentStockInfo each ask
// it on every call, so setting or clearing nsType takes effect at the next one.
bool QMXUIBaseTitleView::isConfigured() const { return !isPad() && !nsType().empty(); }

void QMXUIBaseTitleView::setFrame(const Rect& frame) {
  QMXUIBaseTitleViewOld::setFrame(frame);
  // The base setFrame returns early for a phone with a layout string, so the two classes do not
  // both lay the bar out. An empty frame is ignored there, and this rebuild then works from the
  // unchanged bounds.
  if (isConfigured()) setNewTitleView();
}

// Returns a reference to the member itself, so that setTitleBtnView can store a newly made button
// through it.
std::shared_ptr<platform::Button>& QMXUIBaseTitleView::buttonAt(int index) {
  switch (index) {
    case 1: return secondTitleBtn_;
    case 2: return preTitleBtn_;
    case 3: return nextTitleBtn_;
    default: return firstTitleBtn_;
  }
}

void QMXUIBaseTitleView::sendToDelegate(const char* selector, platform::Control& sender) {
  const std::shared_ptr<platform::Object> owner = pDelegate();
  // The local owner pointer keeps the delegate alive for the length of the call, even if the
  // handler drops the last other reference to it.
  if (!owner || !platform::responds(owner.get(), selector)) return;
  const std::string_view name(selector);
  // The trailing colon decides the call's form: "OnBtnSearch:" gets the tapped button as its
  // argument, "OnReturnBack" gets none.
  if (name.ends_with(':'))
    qmxperformSelector(owner.get(), name, platform::objectArg(sender.sharedAs<platform::Object>()));
  else
    qmxperformSelector(owner.get(), name);
}

// The action keeps the bare pointer, not a copy of the text, so the selector must outlive the
// button; the callers pass string literals. Adding the area to the bar before returning matters
// too, because the caller holds it only weakly.
std::shared_ptr<platform::Button> QMXUIBaseTitleView::makeHitArea(const char* selector) {
  auto area = platform::Button::buttonWithType(platform::ButtonType::Custom);
  area->setShowsTouchWhenHighlighted(true);
  area->setContentMode(platform::ContentMode::Center);
  // Off until setCurrentStockInfo turns it on: before a stock is shown there is nothing to step
  // from.
  area->setUserInteractionEnabled(false);
  area->addTarget(
      sharedView(),
      [selector](platform::Object& bar, platform::Control& sender) {
        static_cast<QMXUIBaseTitleView&>(bar).sendToDelegate(selector, sender);
      },
      platform::ControlEvent::TouchUpInside);
  addSubview(area);
  return area;
}

void QMXUIBaseTitleView::setHitAreas(bool shown, bool interactive) {
  for (const auto& area : {preHideBtn(), nextHideBtn()}) {
    if (!area) continue;
    area->setHidden(!shown);
    area->setUserInteractionEnabled(interactive);
  }
}

void QMXUIBaseTitleView::setNewTitleView() {
  if (isPad()) return;
  // Reached only when the rebuild is called directly, since setFrame comes here only with a string
  // set. Storing the default makes the bar configured from now on.
  if (nsType().empty()) setNsType(kDefaultType);
  static const char* const kDefaults[] = {"10", kHiddenCode, "00", kHiddenCode, "00"};
  const std::vector<std::string> parts = platform::split(nsType(), "|");
  std::string codes[5];
  // Fills each gap by position. For example "10||01" gives "10", "09", "01", "09", "00": the empty
  // second code and the two missing ones take their defaults.
  for (size_t i = 0; i < 5; ++i) codes[i] = i < parts.size() && !parts[i].empty() ? parts[i] : kDefaults[i];

  // Each button has one action, bound when it is made, that asks the delegate of the moment:
  // a delegate set later, or a code changed later, still gets exactly one call per tap.
  const auto bind = [this](const std::shared_ptr<platform::Button>& button, const char* selector) {
    button->addTarget(
        sharedView(),
        [selector](platform::Object& bar, platform::Control& sender) {
          static_cast<QMXUIBaseTitleView&>(bar).sendToDelegate(selector, sender);
        },
        platform::ControlEvent::TouchUpInside);
  };
  if (setTitleBtnView(codes[0], 0)) bind(firstTitleBtn_, "OnReturnBack");
  // The string runs from left to right, but the button indexes run left, right, previous, next, so
  // the fifth code belongs to index 1.
  if (setTitleBtnView(codes[4], 1)) bind(secondTitleBtn_, "OnBtnSearch:");
  if (setTitleBtnView(codes[1], 2)) {
    // The area overlaps its arrow and sends the same selector, so a tap has the same effect
    // whichever of the two receives it.
    if (!preHideBtn()) preHideBtn_ = makeHitArea("OnBtnPreStock:");
    bind(preTitleBtn_, "OnBtnPreStock:");
  }
  if (setTitleBtnView(codes[3], 3)) {
    if (!nextHideBtn()) nextHideBtn_ = makeHitArea("OnBtnNextStock:");
    bind(nextTitleBtn_, "OnBtnNextStock:");
  }
  setTitleTitleView(codes[2]);
  setTitleViewFrame();
}

bool QMXUIBaseTitleView::setTitleBtnView(const std::string& code, int index) {
  std::shared_ptr<platform::Button>& button = buttonAt(index);
  if (code == kHiddenCode) {
    if (button) {
      // The empty frame is needed besides hiding: setTitleViewFrame reads the left button's right
      // edge without asking whether it is hidden. With the left button gone that edge is 0 and the
      // previous arrow starts at 10.
      button->setFrame(Rect());
      button->setHidden(true);
    }
    return false;
  }
  // A list that was not read, or a code it lacks, leaves entry null; entryText then yields empty
  // strings and the button is still made, without title or image.
  const platform::Value* value = dicttitle_ ? dicttitle_->find(code) : nullptr;
  const platform::Dictionary* entry = value ? value->asDictionary() : nullptr;
  const std::string title = entryText(entry, "title");
  const std::string background = entryText(entry, "bkimage");
  const std::string imageName = entryText(entry, "image");

  bool created = false;
  if (!button) {
    button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setShowsTouchWhenHighlighted(true);
    button->setContentMode(platform::ContentMode::Center);
    button->setFont(platform::Font::named(g_nsFontName.get(), 14));
    setQmxTitleColor(*button, platform::Color::whiteColor());
    button->setTag(platform::intValue(code));
    addSubview(button);
    created = true;
  }
  button->setHidden(false);
  if (!title.empty()) setAllStateTitle(*button, title);
  std::shared_ptr<const platform::Image> image;
  std::shared_ptr<const platform::Image> backgroundImage;
  if (!imageName.empty()) {
    image = imageQmxNamed(imageName);
    setQmxImage(*button, image);
  }
  if (!background.empty()) {
    backgroundImage = imageQmxNamed(background);
    setQmxBackgroundImage(*button, backgroundImage);
  }
  // A named background decides the size, even when a foreground image is present too. If the
  // deciding image is missing, the button keeps the size it had.
  const std::shared_ptr<const platform::Image>& source = background.empty() ? image : backgroundImage;
  if (source) {
    // Images drawn for a double-height bar are shown at half their size.
    const double scale = source->size().height > 44 ? 2 : 1;
    const Rect f = button->frame();
    // A 60 by 88 image gives a 30 by 44 button, while one exactly 44 high is not halved. Only the
    // size matters here; setTitleViewFrame moves the button afterwards.
    button->setFrame(Rect(f.minX(), f.minY(), source->size().width / scale, source->size().height / scale));
  }
  return created;
}

void QMXUIBaseTitleView::setTitleTitleView(const std::string& code) {
  const int value = platform::intValue(code);
  // Made for every title code, including the image one, because setTitle and setCurrentStockInfo
  // write into these labels whatever the code is.
  if (!titleLab()) {
    // It holds the stock's two lines: while they show, its own text is not drawn.
    auto label = makeLabel<QMXUITitleLinesLabel>(17, platform::Color::whiteColor());
    label->setTag(value);
    addSubview(label);
    titleLab_ = label;
    auto top = makeLabel(17, platform::Color::whiteColor());
    auto bottom = makeLabel(11, platform::Color::lightText());
    // As children of the title label the two lines vanish with it when it is hidden, and their
    // frames count from its corner, not the bar's.
    label->addSubview(top);
    label->addSubview(bottom);
    topLab_ = top;
    bottomLab_ = bottom;
  }
  const auto label = titleLab();
  switch (value) {
    case 0:
      if (auto top = topLab()) top->setHidden(true);
      if (auto bottom = bottomLab()) bottom->setHidden(true);
      label->setHidden(false);
      setHitAreas(false, false);
      break;
    // The hit areas are left as they are, so a frame change while a stock is showing does not
    // switch off stepping by tapping the title.
    case 1:
      label->setHidden(false);
      if (auto top = topLab()) top->setHidden(false);
      if (auto bottom = bottomLab()) bottom->setHidden(false);
      break;
    case 2:
      label->setHidden(true);
      setHitAreas(false, false);
      if (!titleImage()) {
        auto imageView = platform::View::create<platform::ImageView>();
        addSubview(imageView);
        titleImage_ = imageView;
      }
      break;
    default: break;
  }
}

void QMXUIBaseTitleView::setTitleViewFrame() {
  const double W = bounds().width();
  const double H = bounds().height();
  // Keeps the size and centres vertically: in a bar 44 high a button 30 high gets y = 7.
  const auto centred = [H](const Rect& f, double x) { return Rect(x, (H - f.height()) / 2, f.width(), f.height()); };
  if (firstTitleBtn_ && !firstTitleBtn_->isHidden()) firstTitleBtn_->setFrame(centred(firstTitleBtn_->frame(), 2));
  if (secondTitleBtn_ && !secondTitleBtn_->isHidden())
    secondTitleBtn_->setFrame(centred(secondTitleBtn_->frame(), W - 2 - secondTitleBtn_->frame().width()));
  // Read after the outer buttons are placed, because the arrows are measured from these edges. A
  // left button 30 wide ends at 32, so the previous arrow starts at 42.
  const double leftEdge = frameOf(firstTitleBtn_).maxX();
  const double rightEdge = frameOf(secondTitleBtn_).minX();
  if (preTitleBtn_ && !preTitleBtn_->isHidden()) {
    preTitleBtn_->setFrame(centred(preTitleBtn_->frame(), leftEdge + 10));
    // Runs from just before the arrow to the middle of the bar: with a left edge of 32 and a width
    // of 320, from 37 to 160. The clamp gives width 0 when the bar is too narrow.
    if (auto area = preHideBtn()) area->setFrame(Rect(leftEdge + 5, 0, std::max(W / 2 - (leftEdge + 5), 0.0), H));
  }
  if (nextTitleBtn_ && !nextTitleBtn_->isHidden()) {
    nextTitleBtn_->setFrame(centred(nextTitleBtn_->frame(), rightEdge - 10 - nextTitleBtn_->frame().width()));
    if (auto area = nextHideBtn()) area->setFrame(Rect(W / 2, 0, std::max(rightEdge - W / 2, 0.0), H));
  }
  const double m = std::max(leftEdge, frameOf(preTitleBtn_).maxX());
  // The left margin is mirrored on the right so that the title is centred on the bar, not on the
  // space left over. With m = 62 and a width of 320 the title is 196 wide, from 62 to 258.
  const double titleWidth = std::max(W - 2 * m, 0.0);
  if (auto label = titleLab()) {
    label->setFrame(Rect(m, (H - kTitleHeight) / 2, titleWidth, kTitleHeight));
    // The stock name takes two thirds of the 35 points, about 23.3, and the code the remaining
    // 11.7 below it.
    if (auto top = topLab()) top->setFrame(Rect(0, 0, titleWidth, 2 * kTitleHeight / 3));
    if (auto bottom = bottomLab()) bottom->setFrame(Rect(0, 2 * kTitleHeight / 3, titleWidth, kTitleHeight / 3));
  }
  if (auto imageView = titleImage()) imageView->setFrame(Rect(m, 0, titleWidth, H));
}

void QMXUIBaseTitleView::setTitle(const std::string& title) {
  const auto& keep = loginTitleMainTitle();
  const auto mainTitle = QMXCSystermConfig::valueOf(&QMXCSystermConfig::strMainTitle);
  // Compares the stored nsTitle, not the argument. The configured path below does not store its
  // title, so nsTitle holds what setNsTitle or the base setTitle last wrote.
  if (keep && mainTitle && *mainTitle == *keep && nsTitle() == kLoginTitle) return;
  if (!isConfigured()) {
    QMXUIBaseTitleViewOld::setTitle(title);
    return;
  }
  // With a plain title the halves stop reacting, but the arrow buttons themselves keep working.
  for (const auto& area : {preHideBtn(), nextHideBtn()})
    if (area) area->setUserInteractionEnabled(false);
  if (auto label = titleLab()) label->setText(title);
  // The title takes the stock's place: its lines would cover it.
  for (const auto& line : {topLab(), bottomLab()})
    if (line) line->setHidden(true);
}

void QMXUIBaseTitleView::setCurrentStockInfo(const std::string& code, const std::optional<std::string>& name) {
  if (!isConfigured()) {
    QMXUIBaseTitleViewOld::setCurrentStockInfo(code, name);
    return;
  }
  setNsStockCode(code);
  if (name && !name->empty()) {
    const std::vector<std::string> parts = platform::split(*name, ".");
    // "prefix.name" gives "name", a name without a dot is kept whole, and of "a.b.c" only "b"
    // remains. An empty or absent name leaves the previous one in place.
    setNsStockName(parts.size() < 2 ? *name : parts[1]);
  }
  // The base class may have made its own label while nsType was still empty; left visible, it
  // would show through the two lines.
  if (const auto& label = titlelabel()) label->setHidden(true);
  setHitAreas(true, true);
  if (auto top = topLab()) {
    top->setHidden(false);
    top->setText(nsStockName());
  }
  if (auto bottom = bottomLab()) {
    bottom->setHidden(false);
    bottom->setText(nsStockCode().value_or(""));
  }
}

void QMXUIBaseTitleView::setTitleWithImage(std::shared_ptr<const platform::Image> image) {
  setHitAreas(false, false);
  if (auto label = titleLab()) label->setHidden(true);
  // The image view exists only once a layout with title code 2 has been built. Before that the
  // image is not kept, so the rebuild must come first.
  if (auto imageView = titleImage()) imageView->setImage(std::move(image));
}
