/*
 * Puts the base screen view and the toolbar container through their contracts with views, windows
 * and taps. Two small subclasses serve as probes, one counting lost focus, the other counting back
 * requests and answering menu clicks. Calls are made both directly and by method name, because an
 * owner may be any platform object and need not share the base class. Focus and windows are held
 * globally, so the fixture clears both after each test.
 */
#include "Vantel/foundation/QMXUIBaseView.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kestrum/base/qmxPerformSelector.h"
#include "Vantel/foundation/qmxBaseViewUIView.h"
#include "Vantel/qmxTableGrid/qmxStockInfo.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace {

using platform::Rect;
using platform::View;

// A text input stand-in: takes the focus and counts how often it gave it up.
class FocusField : public View {
 public:
  QMX_VIEW(FocusField, View)
  int resigned = 0;
  bool canBecomeFirstResponder() const override { return true; }

 protected:
  FocusField() = default;
  void didResignFirstResponder() override { ++resigned; }
};

// A screen view that handles the back request itself.
class BackScreen : public QMXUIBaseView {
 public:
  QMX_VIEW(BackScreen, QMXUIBaseView)
  int backs = 0;
  void OnReturnBack() override { ++backs; }
  bool OnToolbarMenuClick(const std::shared_ptr<platform::Object>& sender) override {
    return sender != nullptr;
  }

 protected:
  BackScreen() = default;
};

class QMXUIBaseViewTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (auto first = platform::Responder::firstResponder()) first->resignFirstResponder();
    platform::Application::shared()->removeAllWindows();
  }
};

TEST_F(QMXUIBaseViewTest, ANewViewStartsEmpty) {
  auto view = View::create<QMXUIBaseView>(Rect(0, 0, 320, 400));
  // The code is an optional that starts out holding an empty string; a view that started with no
  // value at all would fail this comparison.
  EXPECT_EQ(view->nsStockCode(), std::optional<std::string>(""));
  EXPECT_EQ(view->nqmxReqNo(), 0);
  EXPECT_EQ(view->nMsgType(), 0);
  EXPECT_EQ(view->cBeSending(), 0);
  EXPECT_EQ(view->pStockInfo(), nullptr);
  EXPECT_EQ(view->pDelegate(), nullptr);
  EXPECT_EQ(View::create<QMXUIBaseView>()->nsStockCode(), std::optional<std::string>(""));
  // The owner is not kept alive by the view.
  auto owner = View::create<QMXUIBaseView>();
  view->setPDelegate(owner);
  owner.reset();
  EXPECT_EQ(view->pDelegate(), nullptr);
  // The stock record is kept.
  auto stock = std::make_shared<qmxStockInfo>();
  view->setPStockInfo(stock);
  std::weak_ptr<qmxStockInfo> weak = stock;
  stock.reset();
  // The test has dropped its own reference, so the record lives only if the view holds a strong
  // one.
  EXPECT_FALSE(weak.expired());
}

TEST_F(QMXUIBaseViewTest, TheBaseViewHandlesNoCommandAlsoByName) {
  auto view = View::create<QMXUIBaseView>();
  auto button = View::create<platform::Button>();
  button->setTag(3201);
  EXPECT_FALSE(view->OnToolbarMenuClick(button));
  EXPECT_FALSE(view->OnToolbarMenuClick(nullptr));
  // The colon is part of the registered name. Without a method under this name the calls below
  // would have nothing to dispatch to, so the test stops here.
  ASSERT_TRUE(platform::responds(view.get(), "OnToolbarMenuClick:"));
  EXPECT_EQ(platform::anyValue(qmxperformSelector(view, "OnToolbarMenuClick:", platform::objectArg(button))),
            platform::Value(false));
  // An override runs when a bar calls by name.
  auto screen = View::create<BackScreen>();
  // The override answers true only for a non-null sender, so this also proves that the button came
  // through the call by name.
  EXPECT_EQ(platform::anyValue(qmxperformSelector(screen, "OnToolbarMenuClick:", platform::objectArg(button))),
            platform::Value(true));
}

TEST_F(QMXUIBaseViewTest, BackRequestsTravelUpToTheFirstOwnerThatHandlesThem) {
  auto top = View::create<BackScreen>();
  auto middle = View::create<QMXUIBaseView>();
  auto inner = View::create<QMXUIBaseView>();
  middle->setPDelegate(top);
  inner->setPDelegate(middle);
  // Neither inner nor middle overrides the method, so the request climbs two owners. BackScreen
  // counts it and passes it no further.
  inner->OnReturnBack();
  EXPECT_EQ(top->backs, 1);
  // An owner that is no base view and lacks the method ends the chain quietly.
  auto plain = View::create();
  // top is still alive but no longer an owner, so its count staying at 1 shows that the request
  // took the new path.
  middle->setPDelegate(plain);
  inner->OnReturnBack();
  EXPECT_EQ(top->backs, 1);
  // A host object with the method by name receives it.
  int hostBacks = 0;
  // Registered against this one object rather than a class name. The handler writes to hostBacks
  // by reference, so the counter must outlive the calls below.
  platform::MethodRegistry::shared().addMethod(*plain, "OnReturnBack", [&](platform::Object&, const std::any&,
                                                                             const std::any&) {
    ++hostBacks;
    return std::any();
  });
  inner->OnReturnBack();
  EXPECT_EQ(hostBacks, 1);
  middle->setPDelegate(std::weak_ptr<platform::Object>());
  inner->OnReturnBack();
  EXPECT_EQ(hostBacks, 1);
}

TEST_F(QMXUIBaseViewTest, ATouchEndingOnTheViewClosesTheKeyboardInsideIt) {
  auto window = View::create<platform::Window>(Rect(0, 0, 320, 480));
  auto screen = View::create<QMXUIBaseView>(Rect(0, 0, 320, 480));
  auto scroll = View::create<platform::ScrollView>(Rect(0, 100, 320, 200));
  auto field = View::create<FocusField>(Rect(10, 10, 200, 30));
  window->addSubview(screen);
  screen->addSubview(scroll);
  scroll->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  // The scroll view starts at y = 100, so a tap at y = 20 misses it. The focused field sits two
  // levels down, so looking only at direct subviews would not find it.
  window->tap({300, 20});  // on the screen view itself
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(field->resigned, 1);
  // The field has already given up the focus, so nothing is left to close and either sender gets
  // false.
  EXPECT_FALSE(screen->OnCloseKeybord(nullptr));
  EXPECT_FALSE(screen->OnCloseKeybord(screen.get()));
}

TEST_F(QMXUIBaseViewTest, TheViewCanBeGivenAsDelegateOfEveryAdoptedInterface) {
  auto view = View::create<QMXUIBaseView>();
  // These conversions compile only while the view publicly inherits each interface, and each
  // pointer shares ownership of the same view.
  std::shared_ptr<platform::ScrollViewDelegate> asScroll = view;
  std::shared_ptr<qmxSocketDataDelegate> asObserver = view;
  std::shared_ptr<QMXUIMessageBoxDelegate> asBox = view;
  std::shared_ptr<qmxUIDroplistViewDelegate> asDroplist = view;
  std::shared_ptr<qmxSysKeyboardDelegate> asKeyboard = view;
  // Nothing is implemented: the defaults answer.
  auto scroll = View::create<platform::ScrollView>();
  EXPECT_TRUE(asScroll->scrollViewShouldScrollToTop(*scroll));
  EXPECT_EQ(asScroll->viewForZoomingInScrollView(*scroll), nullptr);
  EXPECT_EQ(asObserver->OnCommNotify(32, 0), 0u);
  EXPECT_EQ(asObserver->OnRequestOnline(), std::nullopt);
  scroll->setDelegate(asScroll);
  EXPECT_EQ(scroll->delegate(), asScroll);
}

TEST_F(QMXUIBaseViewTest, ToolBarRowsAreRemovedTogether) {
  auto container = View::create<qmxBaseViewUIView>(Rect(0, 0, 320, 100));
  auto& list = container->GetAyToolBar();
  // Removing from a list that has never been filled must do no harm.
  container->removeAllToolBar();
  EXPECT_TRUE(list.empty());
  auto row1 = View::create(Rect(0, 0, 320, 40));
  auto row2 = View::create(Rect(0, 40, 320, 40));
  container->addSubview(row1);
  container->addSubview(row2);
  container->addToolBar(row1);
  container->addToolBar(nullptr);
  container->addToolBar(row2);
  // Three calls but two rows: the null one is dropped instead of taking a place in the list.
  EXPECT_EQ(list.size(), 2u);
  container->removeAllToolBar();
  EXPECT_TRUE(container->subviews().empty());
  // The list is emptied in place, so a reference taken earlier stays valid.
  EXPECT_EQ(&container->GetAyToolBar(), &list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
