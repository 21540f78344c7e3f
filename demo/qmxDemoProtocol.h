#pragma once
// The demo broker's requests beyond the one-stock quote. They travel as every request of
// the broker does: a dictionary of text fields under an action number, answered with
// "ErrorNo" (negative on failure, with "ErrorMessage") and rows in "GRID0".

#include <cstdint>

namespace qmxdemo {

// The quote list: the quote request's action on the quotes channel (server kind 1), asked
// for window by window. Instead of "StockCode" the request names a window of the list with
// the broker's usual window fields, as decimal texts:
//   "StartPos"  first row wanted, counted from 0
//   "MaxCount"  rows wanted, 1 to kMaxListWindow
// The answer:
//   "StartPos"    first row answered (the one asked for)
//   "TotalCount"  rows in the whole list
//   "GRID0"       one row per stock, from StartPos on: the cells of the stock's line of the
//                 demo's stock file, '|' between cells (see qmxDemoStocks.txt for the order)
// A window past the end answers no rows with the total; a bad window answers ErrorNo -1.
constexpr uint16_t kQuoteListAction = 1001;
constexpr int kQuoteServerKind = 1;
constexpr int kMaxListWindow = 100;
constexpr const char* kStartPosField = "StartPos";
constexpr const char* kMaxCountField = "MaxCount";
constexpr const char* kTotalCountField = "TotalCount";

// The order: the buy function's number on the trading channel (server kind 2), fields
//   "StockCode"  six digits
//   "Price"      decimal text, above 0
//   "Amount"     whole shares, a positive multiple of 100
//   "Direction"  "B" buy or "S" sell
// The answer: "EntrustNo" (the order's number at the broker) and "ErrorMessage", the text
// the trade page shows in its message box; a refused order answers ErrorNo -1 and says why.
constexpr uint16_t kOrderAction = 1201;
constexpr int kTradeServerKind = 2;
constexpr const char* kEntrustNoField = "EntrustNo";

}  // namespace qmxdemo
