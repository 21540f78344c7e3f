/*
 * Builds a picker wheel inside a popup as soon as the view is initialised and passes the chosen
 * row on to a delegate. CreateSheetAndPicker chooses the action sheet or the presented popup by
 * system version; in both, this view is the wheel's delegate and data source. SetCombox supplies
 * the rows afterwards, and the wheel reads them back through the picker callbacks. Wheel stops and
 * the sheet's confirm button both end in report(), which takes the identifier, index and text from
 * the members, so these must be set before it runs.
 */
#include "Vantel/forms/QMXCMyComboxView.h"

#include "Kestrum/base/qmxUINavigationController.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/MethodRegistry.h"
#include "platform/ui/Environment.h"

namespace {

using platform::Rect;

// The system version whose popup is the presented one rather than the action sheet.
constexpr int kPresentedPopupVersion = 8;

int systemVersion() { return platform::Environment::current().systemMajorVersion(); }

}  // namespace

std::shared_ptr<QMXCMyComboxView> QMXCMyComboxView::initWithFrame(const Rect& frame, const Rect& showRect) {
  return platform::View::create<QMXCMyComboxView>(frame, showRect);
}

std::shared_ptr<QMXCMyComboxView> QMXCMyComboxView::initWithFrame(const Rect& frame) {
  return initWithFrame(frame, Rect(0, 0, 0, 0));
}

// Drops this view's reference to the wheel before the one to the sheet; left to member order, the
// sheet's would go first.
QMXCMyComboxView::~QMXCMyComboxView() {
  m_nsSelectText.reset();
  m_pickerData.clear();
  m_PickerView.reset();
  m_baseSheet.reset();
}

// The popup is built here rather than in the constructor because the wheel and the sheet need a
// shared pointer to this view.
void QMXCMyComboxView::init(const Rect& frame) {
  platform::View::init(frame);
  CreateSheetAndPicker(frame);
}

std::shared_ptr<platform::PickerView> QMXCMyComboxView::makeWheel(const Rect& frame) {
  auto self = sharedAs<QMXCMyComboxView>();
  auto wheel = platform::PickerView::pickerView(frame);
  // Weak references, since this view owns the wheel and a strong one back would keep both alive
  // for good.
  wheel->setDelegate(std::weak_ptr<platform::PickerViewDelegate>(self));
  wheel->setDataSource(std::weak_ptr<platform::PickerViewDataSource>(self));
  wheel->setShowsSelectionIndicator(true);
  return wheel;
}

void QMXCMyComboxView::CreateSheetAndPicker(const Rect&) {
  setAlpha(0);
  const int version = systemVersion();
  if (version < kPresentedPopupVersion) {
    if (m_baseSheet) return;
    auto self = sharedAs<QMXCMyComboxView>();
    m_baseSheet = platform::ActionSheet::withTitle("  ", std::weak_ptr<platform::ActionSheetDelegate>(self), "", "");
    // The blank buttons take indexes 0 to 3, which makes the next two 4 and 5, the values of
    // kOKButton and kCancelButton. Changing their number without those constants would break the
    // click handling.
    for (int i = 0; i < 4; ++i) m_baseSheet->addButtonWithTitle("");
    m_baseSheet->addButtonWithTitle("确定");
    m_baseSheet->addButtonWithTitle("取消");
    m_baseSheet->setCancelButtonIndex(kCancelButton);
    m_PickerView = makeWheel(version == 7 ? Rect(0, 35, 275, 215) : Rect(0, 22, 275, 220));
    if (version == 7) m_PickerView->setBackgroundColor(platform::Color::whiteColor());
    m_baseSheet->addSubview(m_PickerView);
    // Showing waits for the next main loop turn, so the caller can first place the view and set
    // its rows and show rectangle. The weak pointer means a combo view released before then shows
    // nothing.
    std::weak_ptr<QMXCMyComboxView> weak = self;
    platform::DispatchQueue::main()->async([weak] {
      if (auto combo = weak.lock()) combo->ShowInView();
    });
    return;
  }
  auto popup = QMXCMyComboxViewPopup::alertControllerWithTitle("    ", "\n\n\n\n\n\n\n\n",
                                                               QMXCMyComboxViewPopup::Style::ActionSheet);
  m_PickerView = makeWheel(Rect(0, 0, QMXCMyComboxViewPopup::kWidth, QMXCMyComboxViewPopup::kHeight));
  m_PickerView->setBackgroundColor(platform::Color::whiteColor());
  popup->view()->addSubview(m_PickerView);
  // Only a weak reference is kept, so the popup lives on after this method only if something else,
  // such as the presenting screen, holds it; the wheel is still held by m_PickerView.
  m_popup = popup;
  // Only the origin of the show rectangle counts here; the size is the popup's own.
  const Rect at(m_rcShowRect.origin, platform::Size{QMXCMyComboxViewPopup::kWidth, QMXCMyComboxViewPopup::kHeight});
  auto navigation = g_navigationController.get();
  auto top = navigation ? navigation->topViewController() : nullptr;
  if (top && top->isKindOf(kHostControllerClass))
    platform::perform(top, kPresentSelector, platform::objectArg(popup), std::any(at));
}

void QMXCMyComboxView::ShowInView() {
  if (!m_baseSheet) return;
  auto self = sharedAs<QMXCMyComboxView>();
  if (m_rcShowRect.isEmpty()) m_baseSheet->showInView(self);
  else m_baseSheet->showFromRect(m_rcShowRect, self, true);
}

void QMXCMyComboxView::SetCombox(uint32_t nComboxID, std::vector<std::string> ayData, int32_t nDefault) {
  m_nComboxID = nComboxID;
  m_nSelectIndex = nDefault;
  m_pickerData = std::move(ayData);
  if (m_PickerView) {
    // The new rows must be stored before the reload, which makes the wheel ask this view for them,
    // and the reload must precede selecting a row of the new list.
    m_PickerView->reloadAllComponents();
    m_PickerView->selectRow(nDefault, 0, false);
  }
}

void QMXCMyComboxView::setTitle(const std::string& title) {
  if (m_baseSheet) m_baseSheet->setTitle(title);
}

void QMXCMyComboxView::OnComboxSel(uint32_t, int64_t, const std::string&) {}

void QMXCMyComboxView::actionSheetClickedButtonAtIndex(platform::ActionSheet&, int64_t buttonIndex) {
  if (buttonIndex == kOKButton) {
    // The wheel is asked again rather than relying on the last reported row. Without a wheel the
    // index becomes -1, which report() drops; an index past the end is still reported, with an
    // empty text.
    m_nSelectIndex = m_PickerView ? m_PickerView->selectedRowInComponent(0) : -1;
    if (m_nSelectIndex < 0 || m_nSelectIndex >= static_cast<int64_t>(m_pickerData.size()))
      m_nsSelectText = std::string();
    else
      m_nsSelectText = m_pickerData[static_cast<size_t>(m_nSelectIndex)];
    reportLater(true);
  } else if (buttonIndex == kCancelButton) {
    reportLater(false);
  }
}

void QMXCMyComboxView::reportLater(bool ok) {
  std::weak_ptr<QMXCMyComboxView> weak = sharedAs<QMXCMyComboxView>();
  // The members are read when the delay ends, not now, so a SetCombox or a wheel turn in between
  // changes what is reported. If the view is gone by then, nothing is sent.
  platform::DispatchQueue::main()->asyncAfter(kButtonDelay, [weak, ok] {
    auto combo = weak.lock();
    if (!combo) return;
    if (ok) combo->OnOK();
    else combo->OnCancel();
  });
}

void QMXCMyComboxView::OnOK() { report(); }

void QMXCMyComboxView::report() {
  auto receiver = m_delegate.lock();
  if (!receiver || m_nSelectIndex < 0) return;
  // value_or makes a temporary copy of the text, so the receiver's string stays valid even if it
  // releases this view during the call.
  receiver->OnComboxSel(m_nComboxID, m_nSelectIndex, m_nsSelectText.value_or(std::string()));
}

// The single column is why row selection and reading elsewhere use component 0.
int64_t QMXCMyComboxView::numberOfComponentsInPickerView(platform::PickerView&) { return 1; }

int64_t QMXCMyComboxView::pickerView_numberOfRowsInComponent(platform::PickerView&, int64_t) {
  return static_cast<int64_t>(m_pickerData.size());
}

std::optional<std::string> QMXCMyComboxView::pickerView_titleForRow_forComponent(platform::PickerView&, int64_t row,
                                                                                 int64_t) {
  if (row < 0 || row >= static_cast<int64_t>(m_pickerData.size())) return std::string();
  return m_pickerData[static_cast<size_t>(row)];
}

void QMXCMyComboxView::pickerView_didSelectRow_inComponent(platform::PickerView&, int64_t row, int64_t) {
  // The receiver may let the combo view go while it handles the report; the wheel that
  // is telling us must outlive the call.
  auto self = sharedAs<QMXCMyComboxView>();
  auto wheel = m_PickerView;
  // Index and text are stored before report() reads them: with rows "A", "B", "C", stopping on row
  // 1 reports 1 and "B".
  m_nSelectIndex = row;
  if (row >= 0 && row < static_cast<int64_t>(m_pickerData.size())) m_nsSelectText = m_pickerData[static_cast<size_t>(row)];
  report();
}

void QMXCMyComboxView::drawRect(platform::Context&, const Rect&) const {}
