/*
 * Turns taps on a section header into opened or closed messages and shows the section's node in an
 * embedded menu cell. Creation wires a tap recognizer to toggleAction and builds the cell;
 * setListInfo then supplies the node, the delegate, the section number and the starting open flag.
 * A tap flips that flag first and picks the delegate call from its new value, so the flag must
 * agree with the node before the first tap.
 */
#include "Vantel/qmxtablelist/qmxUITableListSectionView.h"

#include "Vantel/qmxtablelist/qmxUITableListInfo.h"
#include "platform/ui/TapGestureRecognizer.h"

std::shared_ptr<qmxUITableListSectionView> qmxUITableListSectionView::initWithFrame(const platform::Rect& frame,
                                                                                    int32_t type) {
  return View::create<qmxUITableListSectionView>(frame, type);
}

void qmxUITableListSectionView::init(const platform::Rect& frame) {
  View::init(frame);
  auto tap = platform::GestureRecognizer::create<platform::TapGestureRecognizer>();
  // The recognizer's action holds the view weakly: the view has the recognizer, so a strong
  // capture would tie the two in a cycle.
  std::weak_ptr<qmxUITableListSectionView> weakSelf = sharedAs<qmxUITableListSectionView>();
  tap->addAction([weakSelf](platform::GestureRecognizer& recognizer) {
    if (auto self = weakSelf.lock()) self->toggleAction(recognizer);
  });
  addGestureRecognizer(tap);
  setUserInteractionEnabled(true);
  if (!cellview_) {
    cellview_ = qmxUITableListCellView::initWithStyle(platform::TableViewCellStyle::Default, kReuseIdentifier);
    cellview_->setFrame(bounds());
    cellview_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // Taps go through the cell to the header.
    cellview_->setUserInteractionEnabled(false);
    cellview_->setNType(nType_);
    addSubview(cellview_);
  }
}

void qmxUITableListSectionView::setSectionProperty(const std::optional<platform::Dictionary>& property) {
  if (!cellview_) return;
  cellview_->setCellproperty(property);
  cellview_->layoutIfNeeded();
}

void qmxUITableListSectionView::setListInfo(std::shared_ptr<qmxUITableListInfo> info, int64_t section,
                                            std::weak_ptr<qmxUITableListSectionViewDelegate> delegate) {
  tableinfo_ = std::move(info);
  qmxdelegate_ = std::move(delegate);
  section_ = section;
  // Taking the flag from the node makes a tap on an already expanded section report closed;
  // without a node the header starts closed.
  opened_ = tableinfo_ && tableinfo_->cellExpand();
  if (!cellview_) return;
  cellview_->setOpened(opened_);
  if (tableinfo_) {
    cellview_->setCellInfo(tableinfo_->cellTitle(), tableinfo_->cellImageName(), std::nullopt, tableinfo_);
  }
}

void qmxUITableListSectionView::toggleAction(platform::GestureRecognizer& recognizer) {
  (void)recognizer;
  opened_ = !opened_;
  // The delegate may drop this header (a reload makes new ones): keep it alive meanwhile.
  auto self = sharedAs<qmxUITableListSectionView>();
  auto delegate = qmxdelegate_.lock();
  if (!delegate) return;
  if (opened_) {
    delegate->sectionHeaderView_sectionOpened(*this, section_);
  } else {
    delegate->sectionHeaderView_sectionClosed(*this, section_);
  }
}
