#pragma once
// ImageView: a view that draws an image placed by its content mode (scaled to
// fill by default). Image views let touches pass.

#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

class ImageView : public View {
 public:
  QMX_VIEW(ImageView, View)

  // An image view as large as the image.
  static std::shared_ptr<ImageView> withImage(std::shared_ptr<const Image> image);

  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> image);

  // Where content of `size` goes in `bounds` under a content mode.
  static Rect contentRect(ContentMode mode, Size size, const Rect& bounds);

  Size sizeThatFits(Size size) const override;
  void drawRect(Context& context, const Rect& rect) const override;

 protected:
  ImageView() = default;
  void init(const Rect& frame) override;

 private:
  std::shared_ptr<const Image> image_;
};

}  // namespace platform
