#pragma once
// qmxNineCellData: the record of one cell of the function-icon grid, parsed from a cell
// string "image|text|command id|..." (further fields are kept whole in cmdparam, for the
// delegate that opens the function).
//
// A string of fewer than three fields, or an empty one, leaves the record as it was: a
// record made with init() then keeps its defaults (image "Icon.png", empty text, id 0),
// one made with initwithCellData() keeps nothing (texts absent, id 0).
//
// Main thread only, like the grid that shows it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

class qmxNineCellData : public platform::Object {
 public:
  QMX_OBJECT(qmxNineCellData, platform::Object)

  static constexpr const char* kDefaultImage = "Icon.png";

  // A record with the defaults.
  static std::shared_ptr<qmxNineCellData> init();
  // A record without defaults, then setCellData.
  static std::shared_ptr<qmxNineCellData> initwithCellData(std::string_view cell);

  void setCellData(std::string_view cell);

  const std::optional<std::string>& image() const { return image_; }
  void setImage(std::optional<std::string> image) { image_ = std::move(image); }
  // Parsing sets it to the image; nothing in the library reads it.
  const std::optional<std::string>& highimage() const { return highimage_; }
  void setHighimage(std::optional<std::string> image) { highimage_ = std::move(image); }
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text) { text_ = std::move(text); }
  int64_t cmdid() const { return cmdid_; }
  void setCmdid(int64_t cmdid) { cmdid_ = cmdid; }
  const std::optional<std::string>& cmdparam() const { return cmdparam_; }
  void setCmdparam(std::optional<std::string> param) { cmdparam_ = std::move(param); }

  // An image name that is there and not empty: the cell shows an icon, else a text button.
  bool hasImageName() const { return image_ && !image_->empty(); }

  qmxNineCellData() = default;

 private:
  std::optional<std::string> image_;
  std::optional<std::string> highimage_;
  std::optional<std::string> text_;
  int64_t cmdid_ = 0;
  std::optional<std::string> cmdparam_;
};
