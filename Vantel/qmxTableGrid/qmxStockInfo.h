#pragma once
// qmxStockInfo: the record of one security (code, name, stock type, trade unit and
// appointment serial) with a dictionary form for handing a stock from one screen to
// another: "Name", "Code" and "StockType" (decimal text). The trade unit and the
// appointment serial never travel in it. Screens create and fill it; the base view keeps
// one as its current stock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

class qmxStockInfo : public platform::Object {
 public:
  QMX_OBJECT(qmxStockInfo, platform::Object)

  using Text = std::optional<std::string>;

  // Empty code and name, type 0, no trade unit or serial.
  qmxStockInfo();

  // YES when the code is a text of at least one character.
  bool isVaildStock() const;
  // A new dictionary: "Name" and "Code" when they are set, "StockType" always.
  platform::Dictionary GetStockDict() const;
  // Name and code from "Name" and "Code" (exact key, else any case; a missing key clears
  // the field); the type from "StockType" when that is a non-empty value (its leading
  // integer). Trade unit and serial stay.
  void setStockDict(const platform::Dictionary& dict);

  const Text& stockCode() const { return stockCode_; }
  void setStockCode(Text code) { stockCode_ = std::move(code); }
  const Text& stockName() const { return stockName_; }
  void setStockName(Text name) { stockName_ = std::move(name); }
  int32_t stockType() const { return stockType_; }
  void setStockType(int32_t type) { stockType_ = type; }
  const Text& tradeUnit() const { return tradeUnit_; }
  void setTradeUnit(Text unit) { tradeUnit_ = std::move(unit); }
  const Text& appointmentSerial() const { return appointmentSerial_; }
  void setAppointmentSerial(Text serial) { appointmentSerial_ = std::move(serial); }

 private:
  Text stockCode_ = std::string();
  Text stockName_ = std::string();
  int32_t stockType_ = 0;
  Text tradeUnit_;
  Text appointmentSerial_;
};
