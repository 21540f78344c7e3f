/*
 * Fills a cell's record either with defaults or from a cell string, whose fields are taken by
 * position.
 */
#include "Vantel/widgets/qmxNineCellData.h"

#include <vector>

#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

std::shared_ptr<qmxNineCellData> qmxNineCellData::init() {
  auto data = std::make_shared<qmxNineCellData>();
  data->image_ = kDefaultImage;
  data->highimage_ = kDefaultImage;
  data->text_ = std::string();
  data->cmdparam_ = std::string();
  return data;
}

std::shared_ptr<qmxNineCellData> qmxNineCellData::initwithCellData(std::string_view cell) {
  auto data = std::make_shared<qmxNineCellData>();
  data->setCellData(cell);
  return data;
}

void qmxNineCellData::setCellData(std::string_view cell) {
  if (cell.empty()) return;
  const std::vector<std::string> fields = platform::split(cell, "|");
  if (fields.size() < 3) return;
  // "a.png|News|42|x" gives the image "a.png" twice, the text "News" and the id 42, while cmdparam
  // keeps the whole string, "x" included.
  image_ = fields[0];
  highimage_ = fields[0];
  text_ = fields[1];
  // The id is read as a 32-bit number and widened, as the command ids are.
  cmdid_ = platform::intValue(fields[2]);
  cmdparam_ = std::string(cell);
}
