/*
 * Plays a fixed script of user actions against the demo's screens by sending touches to their
 * windows, and records each step as a picture with a line of text. playNext takes one step at a
 * time: playStep touches and then waits on state the screens report, writePicture draws the
 * outcome, and the first failure ends the session. The steps build on one another through the
 * screens: the stock picked in the list is the one the order form must hold, and the answer box of
 * the order stays open until the news step closes it. writeIndex puts the results gathered so far
 * on one HTML page.
 */
#include "demo/qmxDemoSession.h"
#include "demo/qmxDemoHtml.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/bars/QMXUIBaseTitleViewOld.h"
#include "Vantel/bars/QMXUIToolBarView.h"
#include "Vantel/bars/qmxToolbarMoreView.h"
#include "Vantel/forms/qmxUISwitch.h"
#include "Vantel/forms/qmxUIVCBaseView.h"
#include "Vantel/qmxTableGrid/QMXUIHQINCenterView.h"
#include "Vantel/foundation/QMXUIMessageBox.h"
#include "Vantel/foundation/qmxHTTPWebView.h"
#include "Vantel/foundation/qmxUIWebView.h"
#include "Vantel/qmxTableGrid/QMXUIReportGridView.h"
#include "Vantel/widgets/QMXToggleSwitch.h"
#include "Vantel/widgets/qmxNineCellData.h"
#include "Vantel/widgets/qmxUINineGridView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoScreens.h"
#include "demo/qmxDemoWait.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardKeyView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::TouchPhase;
using platform::View;

// A screen answers a touch at once; what it waits for beyond that is the run loop's
// timers (animations, deferred rebuilds) and the local page's own loading.
constexpr double kScreenSeconds = 5;
// What the finger does and types.
constexpr const char* kPrice = "12.34";
constexpr const char* kAmount = "1000";
// Drags of the quote list before it must have asked for its next window.
constexpr int kMaxDrags = 8;

// The order is part of the script, as a step starts from the screen the one before it left:
// "select" needs the quotes page, "function" needs the panel "more" opened, and "skin" needs the
// home page "function" brought back. playStep chooses its branch by these names, so a new name
// needs a branch there too.
const std::vector<std::string> kSteps = {"home", "quotes", "scroll", "select", "next-stock", "trade", "price",
                                         "amount", "submit", "news", "more", "function", "skin"};

// An interrupted wait reads as false just like one that ran out of time. The step then gives its
// timeout text, which playNext replaces with "interrupted".
bool waitFor(double seconds, const std::function<bool()>& done) {
  return qmxDemoWait::until(seconds, done) == qmxDemoWait::Result::Done;
}

// The bounds' origin is added because it need not be zero: bounds from y 100 with a height of 40
// have their middle at y 120.
Point middleInWindow(const View& view) {
  const Rect b = view.bounds();
  return view.convertPointTo(Point{b.minX() + b.width() / 2, b.minY() + b.height() / 2}, nullptr);
}

// A finger's tap on the middle of a view, through the window it is in.
bool tap(const std::shared_ptr<View>& view) {
  // True means only that the touch was sent. Whether a control reacted is for the caller to find
  // out by waiting on the state it should change. A null view gives false, so callers can pass a
  // lookup's result straight in.
  if (!view || view->isHidden()) return false;
  auto window = view->window();
  if (!window) return false;
  window->tap(middleInWindow(*view));
  return true;
}

// A finger put down at a point of the view, moved up by `rise` points in steps, and lifted.
bool dragUp(const std::shared_ptr<View>& view, Point from, double rise) {
  auto window = view ? view->window() : nullptr;
  if (!window) return false;
  // Converted once, before the first touch: the coordinates of a scrolling view move with its
  // content, so converting again during the drag would shift the finger's path.
  const Point start = view->convertPointTo(from, nullptr);
  constexpr int kMoves = 6;
  window->sendTouch(TouchPhase::Began, start);
  // With a rise of 300 the finger moves 50 points at a time, and the sixth move already reaches
  // the point where it is lifted.
  for (int i = 1; i <= kMoves; ++i) window->sendTouch(TouchPhase::Moved, Point{start.x, start.y - rise * i / kMoves});
  window->sendTouch(TouchPhase::Ended, Point{start.x, start.y - rise});
  return true;
}

// Searches depth first, the root itself before its subviews, and returns the first view that has
// the type and passes the test. A null root finds nothing, so a missing parent needs no check of
// its own.
template <class T>
std::shared_ptr<T> findIn(const std::shared_ptr<View>& root, const std::function<bool(const T&)>& match) {
  if (!root) return nullptr;
  if (auto hit = std::dynamic_pointer_cast<T>(root); hit && match(*hit)) return hit;
  for (const auto& sub : root->subviews())
    if (auto found = findIn<T>(sub, match)) return found;
  return nullptr;
}

// Types a text on the keyboard on show, key by key as a finger would: the stock keyboard's
// keys, or the platform keyboard's named keys.
std::string typeOnKeyboard(const std::string& text) {
  // Returns an empty string when every key was tapped, otherwise the reason it stopped; keys
  // tapped before that stay typed.
  auto& keyboard = platform::Keyboard::shared();
  if (!keyboard.isVisible()) return "no keyboard shows";
  // Goes byte by byte, which suits ASCII texts such as "12.34"; a character of several bytes would
  // be split into keys that do not exist.
  for (const char c : text) {
    const std::string key(1, c);
    std::shared_ptr<View> keyView;
    // Asked again for each character, so the lookup follows the keyboard that is up at that
    // moment. A stock key is found by its visible title, a platform key by its name.
    if (auto own = keyboard.shownInputView()) {
      keyView = findIn<platform::Button>(own, [&](const platform::Button& b) {
        return !b.isHidden() && b.titleForState(platform::ControlState::Normal) == key;
      });
    } else {
      keyView = keyboard.keyView(key);
    }
    if (!tap(keyView)) return "the keyboard has no key \"" + key + "\"";
  }
  return {};
}

// The message box on show: the phone's box on the key window, or the tablet's alert.
std::shared_ptr<View> messageBoxButton() {
  if (!g_ayMessageBox.empty()) {
    const auto& box = g_ayMessageBox.back();
    // Only a box on a window of this run: a box left open by an earlier run in the same
    // process hangs on a window that is no longer shown, and cannot be tapped.
    const auto window = box ? box->window() : nullptr;
    const auto shown = platform::Application::shared()->visibleWindows();
    if (box && window && !box->isHidden() && std::find(shown.begin(), shown.end(), window) != shown.end())
      return box->buttonOK() ? box->buttonOK() : box->buttonCancel();
  }
  // Also the result while only the platform's alert is up, since that offers rectangles instead of
  // button views; callers ask alertOnShow next.
  return nullptr;
}

// The grid's page tip, shown or not ("当前第…"), or nothing before the grid has shown one.
std::shared_ptr<platform::Label> pageTip(const std::shared_ptr<View>& grid) {
  return findIn<platform::Label>(grid, [](const platform::Label& l) { return l.text().starts_with("当前第"); });
}

// The grid's page tip and the data area's scroll bars are on show for a moment after a
// scroll, on the clock: the next step waits until they have been read and gone.
bool gridSettled(qmxDemoScreens& s) {
  auto grid = s.grid();
  // A grid that does not exist yet or is in no window has nothing to wait for, so steps before the
  // quotes page is used pass at once.
  if (!grid || !grid->window()) return true;
  const auto tip = pageTip(grid);
  const auto rows = grid->centerview();
  return (!tip || tip->isHidden()) &&
         (!rows || (!rows->verticalScrollIndicator() && !rows->horizontalScrollIndicator()));
}

std::shared_ptr<platform::AlertView> alertOnShow() { return platform::AlertView::topAlert(); }

bool messageBoxShows() { return messageBoxButton() || alertOnShow(); }

std::string messageBoxText() {
  if (!g_ayMessageBox.empty() && g_ayMessageBox.back()) return g_ayMessageBox.back()->m_nsContent();
  if (auto alert = alertOnShow()) return alert->message();
  return {};
}

bool closeMessageBox() {
  if (auto button = messageBoxButton()) return tap(button);
  if (auto alert = alertOnShow()) {
    // The alert's buttons are known only as rectangles in its own coordinates, so the tap goes to
    // the middle of the first one, converted for the dialog's window.
    const auto rects = alert->buttonRects();
    auto window = alert->dialogWindow();
    if (rects.empty() || !window) return false;
    const Rect r = rects.front();
    window->tap(alert->convertPointTo(Point{r.minX() + r.width() / 2, r.minY() + r.height() / 2}, nullptr));
    return true;
  }
  return false;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string htmlEscaped(const std::string& text) { return qmxDemoHtmlEscaped(text); }

}  // namespace

// The screens must not be null: playStep dereferences them without a check.
qmxDemoSession::qmxDemoSession(std::shared_ptr<qmxDemoScreens> screens, std::string folder, double serverSeconds)
    : screens_(std::move(screens)), folder_(std::move(folder)), serverSeconds_(serverSeconds) {}

qmxDemoSession::~qmxDemoSession() = default;

const std::vector<std::string>& qmxDemoSession::stepNames() { return kSteps; }

// A failure ends the session as surely as the last step does, because the later steps rely on what
// the failed one should have left on screen.
bool qmxDemoSession::done() const { return failed_ || next_ >= kSteps.size(); }

std::optional<qmxDemoSession::StepResult> qmxDemoSession::playNext() {
  if (done()) return std::nullopt;
  // The position moves on before the step runs, so no step is played twice. The index counts from
  // 0 and the number shown from 1: "home" is index 0 and number 1.
  const size_t index = next_++;
  StepResult result;
  result.number = static_cast<int>(index) + 1;
  result.name = kSteps[index];
  const Outcome outcome = playStep(index);
  result.ok = outcome.ok;
  result.text = outcome.text;
  // Checked after the step and stronger than its outcome: even a step that succeeded counts as
  // failed once the session was interrupted.
  if (qmxDemoWait::interrupted()) {
    result.ok = false;
    result.text = "interrupted";
  }
  // A failed step's picture shows what the screen showed instead.
  std::string error;
  result.picture = writePicture(result.number, result.name, error);
  // A missing picture fails a step that went well, but it does not replace the text of a step that
  // failed by itself, as that names the earlier cause.
  if (result.picture.empty() && result.ok) {
    result.ok = false;
    result.text = error;
  }
  if (!result.ok) failed_ = true;
  results_.push_back(result);
  return result;
}

// The handler may be empty; when set, it gets each step after its picture was attempted, the
// failed one included. The result is true as long as no step has failed.
bool qmxDemoSession::play(const std::function<void(const StepResult&)>& after) {
  while (auto result = playNext()) {
    if (after) after(*result);
  }
  return !failed_;
}

std::string qmxDemoSession::writePicture(int number, const std::string& name, std::string& error) {
  std::error_code ec;
  // The error code is not looked at here: if the folder could not be made, writing the picture
  // below fails and reports the path.
  std::filesystem::create_directories(folder_, ec);
  // Two digits keep the files in playing order when sorted by name: step 3, "scroll", gives
  // "03-scroll.png".
  const std::string file = platform::format("%02d-%@.png", {number, name});
  const platform::Environment& env = platform::Environment::current();
  platform::CairoContext context(env.screenBounds().size, env.screenScale);
  if (!context.isValid()) {
    error = "cannot draw the window";
    return {};
  }
  qmxDemoGallery::draw(context);
  const platform::Data png = context.pngData();
  const std::string path = platform::FileUtil::join(folder_, file);
  if (png.empty() || !platform::FileUtil::writeAtomically(path, std::span<const uint8_t>(png), 0644)) {
    error = "cannot write the picture " + path;
    return {};
  }
  // Only the file name is returned, not the path, because index.html lies in the same folder and
  // uses it as the image's address. An empty name stands for failure.
  return file;
}

// Each branch acts, waits for the screens to report the effect, and returns a success text or a
// reason for failing. The session's own deadlines come in two kinds: kScreenSeconds for what the
// screens do alone and serverSeconds_ for what needs an answer from a server.
qmxDemoSession::Outcome qmxDemoSession::playStep(size_t index) {
  qmxDemoScreens& s = *screens_;
  const std::string& step = kSteps[index];
  const auto fail = [](std::string why) { return Outcome{false, std::move(why)}; };
  // A page missing from the profile gives null, which tap refuses, so the caller's "no page"
  // message covers that case as well.
  const auto barButton = [&](uint32_t page) -> std::shared_ptr<View> {
    const int position = s.pagePosition(page);
    return position >= 0 && s.pageBar() ? std::static_pointer_cast<View>(s.pageBar()->buttonAt(position)) : nullptr;
  };
  // Nothing returned means the page is in front; a value is the failure the calling step has to
  // return.
  const auto switchTo = [&](uint32_t page, const char* name) -> std::optional<Outcome> {
    if (!tap(barButton(page))) return fail(std::string("the page bar has no page ") + name);
    if (!waitFor(kScreenSeconds, [&] { return s.shownPage() == page; }))
      return fail(std::string("the page bar did not switch to the page ") + name);
    return std::nullopt;
  };

  // What a scroll left on show goes first, as it goes for a user who reads it.
  if (!waitFor(kScreenSeconds, [&] { return gridSettled(s); }))
    return fail("the quote list's page tip or scroll bars did not go");

  if (step == "home") {
    // This step touches nothing, it only checks where the application started.
    if (s.shownPage() != qmxDemoScreens::kHomePage) return fail("the application did not start on its home page");
    return {true, "the home page, as the application starts: function grid and skin switch"};
  }

  if (step == "quotes") {
    if (auto failed = switchTo(qmxDemoScreens::kQuotesPage, "行情")) return *failed;
    // Waiting for an error as well as an answer ends the step as soon as a request fails, instead
    // of after the whole deadline. The count is then tested again to tell the two apart.
    if (!waitFor(serverSeconds_, [&] { return s.windowsAnswered() > 0 || !s.windowError().empty(); }) ||
        s.windowsAnswered() == 0)
      return fail(s.windowError().empty()
                      ? platform::format("the quotes server sent no window of the list within %.0f s", {serverSeconds_})
                      : "the first window of the list failed: " + s.windowError());
    // The start counts from 0 and the text from 1: a window starting at 0 with 20 rows reads "rows
    // 1-20".
    return {true, platform::format("tapped 行情 on the page bar: rows %d-%d of %d stocks from the quotes server",
                                   {s.windowStart() + 1, s.windowStart() + s.windowRows(), s.listTotal()})};
  }

  if (step == "scroll") {
    auto grid = s.grid();
    auto rows = grid ? grid->centerview() : nullptr;
    if (!rows) return fail("the quote list is not on screen");
    const int answered = s.windowsAnswered();
    int drags = 0;
    // Three things end the dragging: a newly answered window, a reported error, or kMaxDrags drags
    // without either.
    while (s.windowsAnswered() == answered && s.windowError().empty() && drags < kMaxDrags) {
      const int requested = s.windowsRequested();
      const Rect b = rows->bounds();
      // Starts at 85 percent of the height and rises by 70 percent, so both ends stay inside the
      // list: in a view 400 points tall the finger goes from 340 to 60.
      dragUp(rows, Point{b.minX() + b.width() / 2, b.minY() + b.height() * 0.85}, b.height() * 0.7);
      ++drags;
      // The grid asks for the next window when the list comes to rest past two thirds of
      // its rows; resting short of that asks nothing, and the next drag follows at once.
      if (!waitFor(kScreenSeconds, [&] { return !rows->isDragging() && !rows->isDecelerating(); }))
        return fail("the quote list did not come to rest after a drag");
      // The server is waited for only if this drag caused a request; otherwise each drag that
      // asked for nothing would cost the full deadline.
      if (s.windowsRequested() > requested &&
          !waitFor(serverSeconds_, [&] { return s.windowsAnswered() > answered || !s.windowError().empty(); }))
        return fail(platform::format("the quotes server sent no next window within %.0f s", {serverSeconds_}));
    }
    // A new answer alone is not enough. The window must also start below the top of the list, so
    // getting the first window once more does not pass as scrolling.
    if (s.windowsAnswered() == answered || s.windowStart() <= 0)
      return fail(s.windowError().empty()
                      ? platform::format("%d drags up the list brought no next window from the quotes server", {drags})
                      : "the next window of the list failed: " + s.windowError());
    // The rows in sight, whole or in part, counted in the list from 1.
    const double height = grid->nDefaultCellHeight();
    // Example: a window starting at 20, cells 44 high, an offset of 100 and a view 400 high.
    // floor(100 / 44) is 2, so the first row in sight is 23; ceil(500 / 44) is 12, so the last is
    // 32. The minimum keeps the last row from passing the window's end when there is empty space
    // below it.
    const double top = rows->contentOffset().y;
    const int64_t firstInSight = s.windowStart() + static_cast<int64_t>(std::floor(top / height)) + 1;
    const int64_t lastInSight =
        std::min(s.windowStart() + s.windowRows(),
                 s.windowStart() + static_cast<int64_t>(std::ceil((top + rows->bounds().height()) / height)));
    // The tip names the window's rows but the page the grid holds ahead of the scroll; the
    // rows in sight lie among them. Only this step scrolls the list, so a tip the grid has is
    // the one it showed here; on a loaded machine it may have gone by the time the window came.
    const auto tip = pageTip(grid);
    const bool tipShown = tip && !tip->text().empty();
    return {true, platform::format("dragged the list up %d times: the grid asked for the next window and holds rows "
                                   "%d-%d of %d, rows %d-%d in sight%@",
                                   {drags, s.windowStart() + 1, s.windowStart() + s.windowRows(), s.listTotal(),
                                    firstInSight, lastInSight,
                                    tipShown ? ", within the tip " + tip->text() + " it showed" +
                                                   platform::format(" for %.1f s", {QMXUIBaseGridView::kTipDuration})
                                             : std::string()})};
  }

  if (step == "select") {
    auto grid = s.grid();
    auto pane = grid ? std::static_pointer_cast<View>(grid->dataPane()) : nullptr;
    auto rows = grid ? grid->centerview() : nullptr;
    if (!pane || !rows) return fail("the quote list is not on screen");
    // The third row in sight.
    const double height = grid->nDefaultCellHeight();
    // The offset is added because the list's coordinates scroll with its content. With cells 44
    // high and an offset of 88 the tap lands at 198, the middle of the row that starts at 176, the
    // third from the top edge.
    const Point inRows{rows->contentOffset().x + 40, rows->contentOffset().y + height * 2.5};
    auto window = rows->window();
    if (!window) return fail("the quote list is not on screen");
    window->tap(rows->convertPointTo(inRows, nullptr));
    // Having any stock is proof enough here, as no earlier step of the script taps a row.
    if (!waitFor(kScreenSeconds, [&] { return s.currentStock().has_value(); }))
      return fail("tapping a row of the list picked no stock");
    return {true, "tapped a row: the title bar shows " + s.currentStock()->code + " " + s.currentStock()->name};
  }

  if (step == "next-stock") {
    // A copy, not a reference: the wait below compares it with the stock after the step, when the
    // screens' own value has changed.
    const auto before = s.currentStock();
    auto title = s.quotesTitle();
    // The phone's bar tags its right arrow; the tablet's is its third button.
    auto arrow = title ? title->viewWithTag(QMXUIBaseTitleViewOld::kTagArrowRight) : nullptr;
    // The fallback is also taken when the tagged arrow exists but is hidden, since tap would
    // refuse a hidden view.
    if (!arrow || arrow->isHidden()) arrow = title ? title->thirdBtn() : nullptr;
    if (!before || !tap(arrow)) return fail("the title bar shows no arrow to the next stock");
    if (!waitFor(kScreenSeconds, [&] { return s.currentStock() && s.currentStock()->code != before->code; }))
      return fail("the title bar's arrow did not step to the next stock");
    return {true, "tapped the title bar's right arrow: from " + before->code + " to " + s.currentStock()->code + " " +
                      s.currentStock()->name};
  }

  if (step == "trade") {
    if (auto failed = switchTo(qmxDemoScreens::kTradePage, "交易")) return *failed;
    auto form = s.orderForm();
    // A missing form or field reads as an empty code, which then fails the comparison with the
    // picked stock and shows as "" in the message.
    const std::string code = form ? form->GetEidtorText(qmxDemoScreens::kTagStockCode).value_or("") : "";
    if (!s.currentStock() || code != s.currentStock()->code)
      return fail("the order form does not hold the stock picked on the quotes page (" + quoted(code) + ")");
    return {true, "tapped 交易 on the page bar: the order form for " + code};
  }

  if (step == "price" || step == "amount") {
    const bool price = step == "price";
    const int tag = price ? qmxDemoScreens::kTagPrice : qmxDemoScreens::kTagAmount;
    const std::string text = price ? kPrice : kAmount;
    auto form = s.orderForm();
    auto field = form ? form->getViewWithTag(tag) : nullptr;
    if (!tap(field)) return fail("the order form shows no field for the " + step);
    // A visible keyboard is not enough: at "amount" the one brought up for the price may still be
    // there, and typing then would go into the wrong field. So the keyboard must also name this
    // field as its input.
    if (!waitFor(kScreenSeconds, [&] {
          return platform::Keyboard::shared().isVisible() && platform::Keyboard::shared().input() == field;
        }))
      return fail("tapping the " + step + " field brought up no keyboard");
    const char* keyboardName = platform::Keyboard::shared().shownInputView() ? "the stock keyboard" : "the keyboard";
    if (const std::string why = typeOnKeyboard(text); !why.empty()) return fail(why);
    // Read back from the form, so a key that was tapped but did not arrive, or a text the field
    // altered, fails the step.
    const std::string typed = form->GetEidtorText(tag).value_or("");
    if (typed != text) return fail("typed " + quoted(text) + " but the field holds " + quoted(typed));
    return {true, "tapped the " + step + " field and typed " + text + " on " + keyboardName};
  }

  if (step == "submit") {
    auto form = s.orderForm();
    auto agree = form ? form->getViewWithTag(qmxDemoScreens::kTagAgree) : nullptr;
    auto submit = form ? form->getViewWithTag(qmxDemoScreens::kTagSubmit) : nullptr;
    if (!agree || !submit) return fail("the order form shows no agreement box or submit button");
    // Taken before the taps, so that a rise in the count shows that this submit sent an order.
    const int sent = s.ordersSent();
    tap(agree);
    if (!tap(submit)) return fail("the submit button cannot be reached");
    // Either an order goes out or a box comes up. A box while the count stands still means that
    // the form itself turned the submit down, and the box's text becomes the reason.
    if (!waitFor(kScreenSeconds, [&] { return s.ordersSent() > sent || messageBoxShows(); }) || s.ordersSent() == sent)
      return fail("the order form refused to submit: " + quoted(messageBoxText()));
    // Waits for the box as well as the stored answer, because the step's picture is taken right
    // after this and is meant to show it.
    if (!waitFor(serverSeconds_, [&] { return s.lastOrder().has_value() && messageBoxShows(); }))
      return fail(platform::format("the trading server did not answer the order within %.0f s", {serverSeconds_}));
    const auto& order = *s.lastOrder();
    // Only a negative number counts as a refusal; zero and positive numbers pass. With no answer
    // at all errorNo stays 0, which is why answered is tested too.
    if (!order.answered || order.errorNo < 0)
      return fail("the trading server refused the order: " + quoted(order.message));
    return {true, "tapped 我已阅读 and 买入下单: the trading server answered " + quoted(order.message) +
                      " in a message box"};
  }

  if (step == "news") {
    // The order's answer is still in its box from "submit" and has to go before the page bar is
    // tapped.
    if (messageBoxShows()) {
      closeMessageBox();
      if (!waitFor(kScreenSeconds, [] { return !messageBoxShows(); })) return fail("the message box did not close");
    }
    if (auto failed = switchTo(qmxDemoScreens::kNewsPage, "资讯")) return *failed;
    auto web = s.webView();
    auto page = web ? web->getCurWebView() : nullptr;
    if (!page) return fail("the news page shows no web view");
    std::string state;
    const auto answered = [&] {
      // An address that is still empty means the page has not begun to load; isLoading alone could
      // be false then, and the script would run too early.
      if (page->isLoading() || page->page().url().empty()) return false;
      // A page without the element gives an empty text, which counts as not ready just like
      // "waiting". Any other state ends the wait, whether good or bad, and is kept for the check
      // after it.
      state = page->stringByEvaluatingJavaScriptFromString(
          "var a = document.getElementById('answer'); a ? a.getAttribute('data-state') : ''");
      return !state.empty() && state != "waiting";
    };
    // The page has to load before its own request can be answered, so the two deadlines are added:
    // 10 seconds for the server make 15 in all.
    if (!waitFor(serverSeconds_ + kScreenSeconds, answered))
      return fail(platform::format("the news page's request was not answered within %.0f s", {serverSeconds_}));
    if (state != "answered") return fail("the news page's \"/reqxml\" request failed (" + state + ")");
    return {true, "closed the message box and tapped 资讯: the page's script posted \"/reqxml\" and shows the answer"};
  }

  if (step == "more") {
    if (!tap(barButton(qmxDemoScreens::kMorePage))) return fail("the page bar has no page 更多");
    // shownPage is not the thing to wait for, because the panel opens over the page in front. A
    // panel on its way out is still reachable for a while, hence the test of isClosing.
    if (!waitFor(kScreenSeconds, [&] {
          auto panel = s.morePanel();
          return panel && panel->pNineGridView() && !panel->isClosing();
        }))
      return fail("the more panel did not open");
    return {true, "tapped 更多 on the page bar: the more panel with the function grid"};
  }

  if (step == "function") {
    auto panel = s.morePanel();
    auto grid = panel ? std::static_pointer_cast<View>(panel->pNineGridView()) : nullptr;
    // Matched by function id and not by caption, so a renamed cell is still found.
    auto home = findIn<qmxNineCellView>(grid, [](const qmxNineCellView& cell) {
      return cell.cellData() && cell.cellData()->cmdid() == qmxDemoScreens::kFuncHome;
    });
    if (!tap(home)) return fail("the more panel shows no function 首页");
    // The panel object may outlive its removal if something still holds it, so being out of the
    // view tree counts as closed too. The home page must show as well, since closing the panel
    // alone would not prove that the function ran.
    if (!waitFor(kScreenSeconds, [&] {
          auto open = s.morePanel();
          return (!open || !open->superview()) && s.shownPage() == qmxDemoScreens::kHomePage;
        }))
      return fail("picking 首页 in the more panel did not bring the home page");
    return {true, "picked 首页 in the more panel: the panel closed and the home page shows"};
  }

  if (step == "skin") {
    const int before = g_nSkinType.load();
    if (!tap(s.skinSwitch())) return fail("the home page shows no skin switch");
    // The switch is fetched anew on each check, because a skin change rebuilds the pages and the
    // tapped switch may be gone. The new one must also agree with the skin: on for skin 1, off for
    // any other.
    if (!waitFor(kScreenSeconds, [&] { 
          return g_nSkinType.load() != before && s.skinSwitch() && s.skinSwitch()->isOn() == (g_nSkinType.load() == 1);
        }))
      return fail("the skin switch did not change the skin");
    return {true, platform::format("tapped the skin switch: skin %d to %d, every page drawn again",
                                   {before, g_nSkinType.load()})};
  }
  // Reached only by a name in kSteps that has no branch above.
  return fail("no such step");
}

// Uses whatever results exist, so it also works after a failed session; steps never played are
// simply absent.
bool qmxDemoSession::writeIndex(std::string& error) const {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"zh-Hans\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>The demo's session</title>\n<style>\n"
      "body { font-family: sans-serif; background: #e6e7ea; color: #222; margin: 24px; }\n"
      "h1 { font-size: 22px; }\n"
      ".steps { display: flex; flex-wrap: wrap; gap: 18px; align-items: flex-start; }\n"
      "figure { margin: 0; background: #fff; padding: 8px; border-radius: 6px; box-shadow: 0 1px 3px #0003;"
      " width: 300px; }\n"
      "figure.failed { outline: 3px solid #d33; }\n"
      "img { width: 100%; }\n"
      "figcaption { font: 12px monospace; margin-top: 6px; white-space: pre-wrap; }\n"
      "</style>\n</head>\n<body>\n<h1>The demo's session, step by step</h1>\n<div class=\"steps\">\n";
  for (const StepResult& r : results_) {
    // A failed third step starts with "3. scroll (FAILED)" and has its reason on the next line;
    // the style's pre-wrap keeps that line break in the browser.
    const std::string caption = platform::format("%d. %@%@\n%@", {r.number, r.name, r.ok ? "" : " (FAILED)", r.text});
    html += std::string("<figure") + (r.ok ? "" : " class=\"failed\"") + ">";
    // A step whose picture could not be written still gets its caption, without a broken image.
    if (!r.picture.empty())
      html += "<img src=\"" + htmlEscaped(r.picture) + "\" alt=\"" + htmlEscaped(r.name) + "\">";
    // The caption is escaped because it can hold text from the servers and quotation marks.
    html += "<figcaption>" + htmlEscaped(caption) + "</figcaption></figure>\n";
  }
  html += "</div>\n</body>\n</html>\n";
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::string index = platform::FileUtil::join(folder_, "index.html");
  // The error text is set only on this path, so the caller's string stays as it was on success.
  if (!platform::FileUtil::writeAtomically(index, html, 0644)) {
    error = "cannot write " + index;
    return false;
  }
  return true;
}
