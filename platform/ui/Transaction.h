#pragma once
// Transaction: groups changes to layers (LayerNode). Inside begin() ... commit() an
// animation added without a duration takes the transaction's, and code may switch the
// layers' implicit animations off. Transactions nest; a nested one starts with the values
// of the one around it. Outside any transaction the values are the defaults (0.25 s,
// implicit animations on) unless set there, and hold until set again.
//
// Of a layer's plain properties only the position animates by itself (LayerNode.h); the
// others (bounds, colours, strings) change at once, shown at the next drawing. Explicit
// animations of numeric keys (LayerAnimation.h) move in between too.
//
// A layer made inside a transaction has no presented state until the outermost
// transaction commits (it has not been shown); one made outside has it at once.
//
// Main thread only.

#include <memory>

namespace platform {

class LayerNode;

class Transaction {
 public:
  static constexpr double kDefaultDuration = 0.25;

  static void begin();
  // Ends the innermost transaction; a commit without a begin does nothing.
  static void commit();
  static bool isOpen();

  static double animationDuration();
  static void setAnimationDuration(double seconds);
  static bool disableActions();
  static void setDisableActions(bool disable);

 private:
  friend class LayerNode;
  // A layer made while a transaction is open gets its presented state at the commit.
  static void notePendingLayer(const std::shared_ptr<LayerNode>& layer);
};

}  // namespace platform
