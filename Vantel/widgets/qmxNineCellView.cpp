/*
 * Builds a button and a title label once, then fits them to the cell's frame and to the record
 * shown. setFrame lays them out by whether the record held at that moment has text; setCellData
 * starts from the button frame this left and shrinks it to an icon, or turns the button into a
 * text button. Taps go from the button through onClicked to the delegate.
 */
#include "Vantel/widgets/qmxNineCellView.h"

#include <algorithm>
#include <string>

#include "Kestrum/base/qmxButtonPrivate.h"
#include "Kestrum/base/qmxImagePrivate.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/GetTitleByID.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "platform/ui/TextMeasurer.h"

using platform::Rect;

qmxNineCellView::~qmxNineCellView() {
  qmxdelegate_.reset();
  cellData_.reset();
}

void qmxNineCellView::init(const Rect& frame) {
  // The base starts with an empty frame, because the real one can place the button and label only
  // after initdata has made them.
  View::init({});
  initdata();
  setFrame(frame);
}

void qmxNineCellView::initdata() {
  cellbtn_ = platform::Button::buttonWithType(platform::ButtonType::Custom);
  cellbtn_->setShowsTouchWhenHighlighted(true);
  // The cell owns the button and the button its action, so the action must not own the cell.
  std::weak_ptr<qmxNineCellView> weak = std::static_pointer_cast<qmxNineCellView>(sharedView());
  cellbtn_->addAction(
      [weak](platform::Control&) {
        if (auto self = weak.lock()) self->onClicked();
      },
      platform::ControlEvent::TouchUpInside);
  addSubview(cellbtn_);

  celllab_ = View::create<platform::Label>();
  celllab_->setTextAlignment(platform::TextAlignment::Center);
  celllab_->setFont(platform::Font::named(g_nsFontNameBold.get(), kTitleFontSize));
  celllab_->setAdjustsFontSizeToFitWidth(true);
  celllab_->setBackgroundColor(platform::Color::clear());
  celllab_->setContentMode(platform::ContentMode::Center);
  addSubview(celllab_);
}

void qmxNineCellView::setFrame(const Rect& frame) {
  View::setFrame(frame);
  initsubframe(frame);
}

void qmxNineCellView::initsubframe(const Rect& frame) {
  if (!cellbtn_ || frame.isNull() || frame.isEmpty()) return;
  const double w = frame.width();
  const double h = frame.height();
  const double inner = std::max(0.0, w - 20);
  // In a cell of 80 by 80 with text, the button becomes (10, 2, 60, 62) and the label starts at
  // 66, 2 points under the button's end at 64.
  if (cellData_ && cellData_->text() && !cellData_->text()->empty()) {
    cellbtn_->setFrame(Rect(10, 2, inner, std::max(0.0, h - 18)));
    celllab_->setFrame(Rect(10, h - kLabelHeight - 1, inner, kLabelHeight));
  } else {
    cellbtn_->setFrame(Rect(10, 2, inner, std::max(0.0, h - 2)));
  }
}

void qmxNineCellView::setCellData(const std::shared_ptr<qmxNineCellData>& data) {
  cellData_ = data;
  if (!data) return;
  const std::string text = data->text().value_or("");
  const auto title = GetTitleByID(static_cast<intptr_t>(data->cmdid()));
  celllab_->setText(title && !title->empty() ? *title : text);
  celllab_->setTextColor(clText_.value_or(platform::Color::whiteColor()));

  const Rect b = cellbtn_->frame();
  // Without a placed button there is nothing to measure from: only the title and its colour have
  // been set by now.
  if (b.isNull() || b.isEmpty()) return;
  const double bx = b.minX();
  const double by = b.minY();
  const double bw = b.width();
  const double bh = b.height();

  if (!data->hasImageName()) {
    celllab_->setHidden(true);
    celllab_->setContentMode(platform::ContentMode::Center);
    // A reused cell drops the icon of its previous record.
    setQmxImage(*cellbtn_, nullptr);
    setQmxTitle(*cellbtn_, text);
    const platform::Size t = platform::TextMeasurer::current()->sizeWrapped(text, cellbtn_->font(), bw,
                                                                             platform::LineBreakMode::WordWrap, bh);
    cellbtn_->setTitleEdgeInsets({-(bh - t.height) / 2, (bw - t.width) / 2, 0, (bw - t.width) / 2});
    return;
  }

  const auto image = imageQmxNamed(*data->image());
  double s = fCellSize_;
  if (s <= 0) {
    const platform::Size is = image ? image->size() : platform::Size{};
    // A button of (10, 2, 60, 62) with an image of 50 by 50 gives an edge of 50 and the icon (15,
    // 8, 50, 50). The label rises by (62 - 50) / 2 = 6, from 66 to 60, again 2 under the icon's
    // end at 58.
    s = std::min({bw, bh, is.width, is.height});
  }
  if (s < kMinIconSize) s = kMinIconSize;
  const Rect icon(bx + (bw - s) / 2, by + (bh - s) / 2, s, s);
  if (!text.empty()) {
    Rect label = celllab_->frame();
    label.origin.y -= std::max(bh - s, 0.0) / 2;
    celllab_->setFrame(label);
  }
  // A reused cell that showed a text button before shows its title label again.
  celllab_->setHidden(false);
  setQmxTitle(*cellbtn_, "");
  cellbtn_->setTitleEdgeInsets({});
  cellbtn_->setFrame(icon);
  setQmxImage(*cellbtn_, image);
}

void qmxNineCellView::layoutSubviews() {
  View::layoutSubviews();
  // Sets the content again but no frames, so a layout pass takes up the current theme colours
  // without shrinking the icon or lifting the label once more.
  if (cellData_ && cellData_->hasImageName()) {
    setQmxImage(*cellbtn_, imageQmxNamed(*cellData_->image()));
  } else {
    setQmxTitle(*cellbtn_, cellData_ ? cellData_->text().value_or("") : std::string());
    setQmxTitleColor(*cellbtn_, qmxThemeTextColorButton());
  }
  celllab_->setTextColor(clText_.value_or(qmxThemeTextColorLabel()));
}

void qmxNineCellView::onClicked() {
  if (auto delegate = qmxdelegate_.lock()) delegate->qmxNineGridView_clickCellData(nullptr, cellData_);
}
