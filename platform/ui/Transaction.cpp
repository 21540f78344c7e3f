/*
 * Keeps one shared stack of transaction settings and a list of layers waiting to be presented.
 * Settings are read from and written to the innermost open level, or a lasting outside level when
 * none is open. The commit that empties the stack marks the waiting layers that still exist.
 */
#include "platform/ui/Transaction.h"

#include <cmath>
#include <vector>

#include "platform/ui/LayerNode.h"

namespace platform {

namespace {

struct Level {
  double duration = Transaction::kDefaultDuration;
  bool disableActions = false;
};

struct TransactionState {
  Level outside;
  std::vector<Level> open;
  std::vector<std::weak_ptr<LayerNode>> pending;
};

TransactionState& state() {
  static TransactionState s;
  return s;
}

Level& current() {
  auto& s = state();
  return s.open.empty() ? s.outside : s.open.back();
}

}  // namespace

void Transaction::begin() {
  auto& s = state();
  // Pushes a copy of the surrounding level, so changes made inside are dropped at the matching
  // commit.
  s.open.push_back(current());
}

void Transaction::commit() {
  auto& s = state();
  if (s.open.empty()) return;
  s.open.pop_back();
  if (!s.open.empty()) return;
  // Taken out first, so a layer noted during the loop cannot disturb the list being walked.
  auto pending = std::move(s.pending);
  s.pending.clear();
  for (const auto& weak : pending)
    if (auto layer = weak.lock()) layer->markPresented();
}

bool Transaction::isOpen() { return !state().open.empty(); }

double Transaction::animationDuration() { return current().duration; }

void Transaction::setAnimationDuration(double seconds) {
  current().duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

bool Transaction::disableActions() { return current().disableActions; }

void Transaction::setDisableActions(bool disable) { current().disableActions = disable; }

void Transaction::notePendingLayer(const std::shared_ptr<LayerNode>& layer) { state().pending.push_back(layer); }

}  // namespace platform
