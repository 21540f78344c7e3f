/*
 * Carries a stock's name, code and type through a dictionary and back; an unset text is left out
 * and so reads back as unset.
 */
#include "Vantel/qmxTableGrid/qmxStockInfo.h"

#include "Kestrum/base/qmxDictionaryPrivate.h"

namespace {

// A looked-up value as text: a text as it is, a number as its decimal text.
qmxStockInfo::Text textOf(const platform::Value* v) {
  if (!v) return std::nullopt;
  if (const std::string* s = v->asString()) return *s;
  if (v->isNumber()) return v->description();
  // Other kinds of value, null included, clear the field just as a missing key does.
  return std::nullopt;
}

}  // namespace

qmxStockInfo::qmxStockInfo() = default;

bool qmxStockInfo::isVaildStock() const { return stockCode_ && !stockCode_->empty(); }

platform::Dictionary qmxStockInfo::GetStockDict() const {
  platform::Dictionary dict;
  if (stockName_) dict.set("Name", platform::Value(*stockName_));
  if (stockCode_) dict.set("Code", platform::Value(*stockCode_));
  dict.set("StockType", platform::Value(std::to_string(stockType_)));
  return dict;
}

void qmxStockInfo::setStockDict(const platform::Dictionary& dict) {
  stockName_ = textOf(qmxValueForKey(dict, "Name"));
  stockCode_ = textOf(qmxValueForKey(dict, "Code"));
  const platform::Value* type = qmxValueForKey(dict, "StockType");
  // Unlike name and code, the type keeps its old value when the entry is missing, null or empty
  // text; "8193" sets 8193.
  if (type && !type->isNull() && !(type->isString() && type->asString()->empty())) stockType_ = type->intValue();
}
