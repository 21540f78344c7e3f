// Gallery entry of the paging views: a quote screen with a looping banner scroller under
// its title, whose pattern-drawn indicator marks the first page apart, turned to its
// second page, and a row of chart cards that pages without looping under the platform's
// page control.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Vantel/foundation/qmxThemeColor.h"
#include "Vantel/qmxtablelist/qmxMutilScrollView.h"
#include "Vantel/qmxtablelist/qmxPageControl.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"
#include "demo/qmxDemoGalleryLabel.h"
#include "platform/ui/Image.h"

namespace {

using platform::Color;
using platform::Image;
using platform::Rect;
using platform::TextAlignment;
using platform::View;

// A mark `width` x `height` points with round ends in the colour, drawn at scale 2 with
// a soft edge.
std::shared_ptr<const Image> mark(const Color& colour, double width, double height) {
  // Points become pixels at two per point, with any fraction cut off: 12 x 5 points give 24 x 10
  // pixels.
  const int pw = static_cast<int>(width * 2);
  const int ph = static_cast<int>(height * 2);
  // The end caps take half the height as radius, so a mark must be at least as wide as it is high;
  // otherwise the clamp below would get a lower bound above its upper one.
  const double r = ph / 2.0;
  std::vector<uint32_t> argb(static_cast<size_t>(pw) * static_cast<size_t>(ph));
  for (int y = 0; y < ph; ++y) {
    for (int x = 0; x < pw; ++x) {
      // Nearest point on the mark's centre line, measured from the pixel's middle. For 24 x 10
      // pixels it runs from 5 to 19, so pixels between the caps measure only their vertical
      // distance; a 10 x 10 mark has the single point 5 and becomes a circle.
      const double cx = std::clamp(x + 0.5, r, pw - r);
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - r);
      // The edge fades over one pixel: with r = 5, a distance of 4.5 is fully covered, 5 is half
      // covered and 5.5 is empty.
      const double cover = std::clamp(r - d + 0.5, 0.0, 1.0) * colour.alpha();
      // Each colour channel is multiplied by the coverage, so the pixels are premultiplied;
      // channel(1) yields the alpha itself.
      const auto channel = [&](double c) { return static_cast<uint32_t>(std::lround(c * cover * 255)); };
      argb[static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x)] =
          channel(1) << 24 | channel(colour.redComponent()) << 16 | channel(colour.greenComponent()) << 8 | channel(colour.blueComponent());
    }
  }
  return Image::fromPixels(pw, ph, 2, std::move(argb));
}

// A banner page as large as the slot it will show in, with its two lines of text.
std::shared_ptr<View> banner(const Rect& slot, const std::string& title, const std::string& line, const Color& colour,
                             bool pad) {
  auto page = View::create(slot);
  page->setBackgroundColor(colour);
  const double w = slot.width();
  const double h = slot.height();
  // The two lines sit around the middle of the slot: the title ends 2 points below it on a phone
  // and 4 on a tablet, and the second line starts at 6, so they never overlap.
  qmxDemoGalleryLabel(*page, title, Rect(20, h / 2 - (pad ? 40 : 26), w - 40, pad ? 44 : 28), pad ? 34 : 22,
                      Color::whiteColor(), TextAlignment::Left, true);
  qmxDemoGalleryLabel(*page, line, Rect(20, h / 2 + 6, w - 40, pad ? 28 : 20), pad ? 20 : 14, Color::white(1, 0.85),
                      TextAlignment::Left, false);
  return page;
}

void buildScrollers(View& root) {
  auto screen = qmxDemoGalleryFormPage::page(root, "行情首页");
  const double w = screen->bounds().width();
  // The width alone decides between the phone and tablet sizes used below.
  const bool pad = w > 500;
  const double bannerHeight = pad ? 300 : 150;

  struct Banner {
    const char* title;
    const char* line;
    Color colour;
  };
  const Banner banners[] = {
      {"沪深市场", "今日涨幅榜 · 资金流向", Color::rgba(0.80, 0.22, 0.20)},
      {"港股通", "南向资金实时额度", Color::rgba(0.18, 0.42, 0.75)},
      {"新股申购", "本周可申购新股三只", Color::rgba(0.85, 0.50, 0.12)},
      {"融资融券", "两融标的与担保比例", Color::rgba(0.20, 0.55, 0.40)},
      {"理财产品", "稳健收益 · 随时申赎", Color::rgba(0.45, 0.30, 0.65)},
  };
  // Pages are shorter than the scroller by the indicator's height, which leaves that strip free
  // for the marks.
  const Rect bannerSlot(0, 0, w, bannerHeight - qmxMutilScrollView::kIndicatorHeight);
  std::vector<std::shared_ptr<View>> pages;
  for (const Banner& b : banners) pages.push_back(banner(bannerSlot, b.title, b.line, b.colour, pad));
  auto loop = qmxMutilScrollView::initWithFrame(Rect(0, 44, w, bannerHeight));
  loop->setBSupportLoop(true);
  loop->setPageViews(pages);
  loop->setFrame(Rect(0, 44, w, bannerHeight));
  auto indicator = loop->pageControl();
  const bool black = g_nSkinType.load() < 1;
  const Color off = black ? Color::white(0.45) : Color::white(0.75);
  const Color on = Color::rgba(0.90, 0.30, 0.20);
  // Each letter names a pair of marks, the off colour first and the on colour second; the pattern
  // below refers to them by these letters.
  indicator->setImage(mark(off, 12, 5), mark(on, 12, 5), "h");
  indicator->setImage(mark(off, 5, 5), mark(on, 5, 5), "c");
  // One letter per banner: the long mark for the first page and round ones for the other four.
  // Change it together with the number of banners.
  indicator->setPattern("hcccc");
  // The page is chosen by its view, so `pages` must still hold the views given to the scroller.
  loop->scrollToView(pages[1], false);
  // The indicator follows a page chosen from outside at the next layout.
  loop->setFrame(loop->frame());
  screen->addSubview(loop);

  // Everything below hangs from this offset: 44 + 150 + 12 = 206 on a phone, 356 on a tablet.
  const double top = 44 + bannerHeight + 12;
  qmxDemoGalleryLabel(*screen, "我的自选", Rect(12, top, w - 24, 24), pad ? 18 : 15, qmxThemeTextColorLabel(),
                      TextAlignment::Left, true);
  const char* cards[][3] = {{"上证指数", "3051.28  +0.82%", "成交额 3521.6亿"},
                            {"深证成指", "9842.10  -0.35%", "成交额 4410.2亿"},
                            {"创业板指", "1903.56  +1.21%", "成交额 1268.9亿"}};
  const double cardHeight = pad ? 160 : 110;
  const Rect cardSlot(0, 0, w, cardHeight - qmxMutilScrollView::kIndicatorHeight);
  std::vector<std::shared_ptr<View>> cardPages;
  for (int i = 0; i < 3; ++i) {
    // The page fills the slot while the card inside is inset by 12 points at each side, so the
    // card doesn't touch the page's edges.
    cardPages.push_back(View::create(cardSlot));
    auto card = View::create(Rect(12, 6, w - 24, cardSlot.height() - 12));
    card->setBackgroundColor(qmxThemeBackgroundColorSectionSel());
    card->layer().setCornerRadius(6);
    card->layer().setBorderWidth(1);
    card->layer().setBorderColor(qmxThemeBorderColorGrid());
    const double cw = card->bounds().width();
    qmxDemoGalleryLabel(*card, cards[i][0], Rect(14, 10, cw - 28, 24), pad ? 20 : 16, qmxThemeTextColorLabel(),
                        TextAlignment::Left, true);
    // The sign in the text picks the colour: "+0.82%" is red for a rise, and text without a plus
    // is green.
    const bool up = std::string(cards[i][1]).find('+') != std::string::npos;
    qmxDemoGalleryLabel(*card, cards[i][1], Rect(14, 40, cw - 28, 30), pad ? 26 : 20,
                        up ? Color::rgba(0.86, 0.20, 0.18) : Color::rgba(0.12, 0.60, 0.30), TextAlignment::Left, false);
    // The third line ends at 114 points, but a phone's card is at most 110 - 12 = 98 high, so only
    // the tablet shows it.
    if (pad)
      qmxDemoGalleryLabel(*card, cards[i][2], Rect(14, 90, cw - 28, 24), 16, qmxThemeTextColorLabel(), TextAlignment::Left,
                          false);
    cardPages[static_cast<size_t>(i)]->addSubview(card);
  }
  auto cardsView = qmxMutilScrollView::init();
  cardsView->setPageViews(cardPages);
  // The heading is 24 points high, so starting 30 below its top leaves a gap of 6.
  cardsView->setFrame(Rect(0, top + 30, w, cardHeight));
  screen->addSubview(cardsView);
}

}  // namespace

void qmxDemoGallery::addPagingEntries(std::vector<Entry>& entries) {
  // The scene goes unused because buildScrollers hands it nothing to keep.
  entries.push_back({"qmxMutilScrollView", "", [](View& root, Scene&) { buildScrollers(root); }});
}
