/*
 * Checks where an image view puts its image and what it draws. The first test calls the static
 * placement function on its own with a table of modes; the second builds a view from an image,
 * draws it into a recording context and compares the recorded image operation with the source.
 */
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

#include "platform/ui/RecordingContext.h"
#include "platform/ui/ViewRenderer.h"

namespace platform {
namespace {

TEST(ImageViewTest, ContentModePlacesTheImage) {
  const Rect bounds(0, 0, 100, 50);
  const Size image{20, 10};
  struct Case {
    ContentMode mode;
    Rect rect;
  };
  const Case cases[] = {
      {ContentMode::ScaleToFill, Rect(0, 0, 100, 50)},    {ContentMode::ScaleAspectFit, Rect(0, 0, 100, 50)},
      {ContentMode::Center, Rect(40, 20, 20, 10)},        {ContentMode::TopLeft, Rect(0, 0, 20, 10)},
      {ContentMode::BottomRight, Rect(80, 40, 20, 10)},   {ContentMode::Top, Rect(40, 0, 20, 10)},
      {ContentMode::Right, Rect(80, 20, 20, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(ImageView::contentRect(c.mode, image, bounds), c.rect);
  }
  // A square image tells the two aspect modes apart. Fitting scales by min(100/10, 50/10) = 5,
  // which leaves 25 free at the left and right; filling scales by 10 and overflows by 25 above and
  // below.
  EXPECT_EQ(ImageView::contentRect(ContentMode::ScaleAspectFit, {10, 10}, bounds), Rect(25, 0, 50, 50));
  EXPECT_EQ(ImageView::contentRect(ContentMode::ScaleAspectFill, {10, 10}, bounds), Rect(0, -25, 100, 100));
}

TEST(ImageViewTest, SizesToItsImageAndDrawsIt) {
  const auto image = Image::withColor(Color::red(), {30, 20}, 2);
  auto view = ImageView::withImage(image);
  EXPECT_EQ(view->frame(), Rect(0, 0, 30, 20));
  EXPECT_FALSE(view->isUserInteractionEnabled());
  RecordingContext context;
  drawViewTree(*view, context);
  const auto images = context.operationsOf(RecordingContext::Kind::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].image, image.get());
  EXPECT_EQ(images[0].rect, Rect(0, 0, 30, 20));
}

}  // namespace
}  // namespace platform
