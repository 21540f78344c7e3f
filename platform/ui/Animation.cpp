/*
 * Holds one main-thread state shared by every animation: the log of records, the animations still
 * running by id, and the stack of open blocks. A block or a layer animation goes through begin(),
 * which logs a record and starts a timer; the timer or stop() then leads to end(), which marks the
 * record and calls the completion. The log and the running table share the same record objects, so
 * a logged record shows its outcome later.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <deque>
#include <map>

#include "platform/core/Timer.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

struct Running {
  std::shared_ptr<AnimationRecord> record;
  AnimationCompletion completion;
  std::shared_ptr<Timer> timer;
};

// Main thread only, as all view work.
struct AnimationState {
  std::deque<std::shared_ptr<AnimationRecord>> log;
  std::map<uint64_t, Running> running;
  std::vector<std::shared_ptr<AnimationRecord>> openBlocks;  // blocks whose changes are running, innermost last
  uint64_t nextId = 1;
  bool enabled = true;
};

AnimationState& state() {
  static AnimationState s;
  return s;
}

// Both the timer and stop() arrive here. The entry leaves the table before the completion runs, so
// a second end for the same id finds nothing, each completion runs at most once, and a completion
// may itself start or stop animations.
void end(uint64_t id, bool finished) {
  auto& s = state();
  auto it = s.running.find(id);
  if (it == s.running.end()) return;
  Running done = std::move(it->second);
  s.running.erase(it);
  if (done.timer) done.timer->invalidate();
  done.record->completed = true;
  done.record->finished = finished;
  if (done.completion) done.completion(finished);
}

}  // namespace

bool AnimationRecord::changed(const View& v, std::string_view property) const {
  return std::any_of(changes.begin(), changes.end(),
                     [&](const Change& c) { return c.view.lock().get() == &v && c.property == property; });
}

uint64_t Animation::begin(AnimationRecord record, AnimationCompletion completion, double seconds) {
  auto& s = state();
  auto kept = std::make_shared<AnimationRecord>(std::move(record));
  kept->id = s.nextId++;
  kept->start = Clock::shared().now();
  // Trimming drops only the log's share of a record: one still running stays owned by its table
  // entry, so end() can write to it.
  s.log.push_back(kept);
  while (s.log.size() > kLogLimit) s.log.pop_front();
  const uint64_t id = kept->id;
  s.running[id] = Running{kept, std::move(completion), nullptr};
  auto timer = Timer::performAfter(std::max(0.0, seconds), [id] { end(id, true); });
  // The entry is looked up afresh because indexing with running[id] would bring back one that has
  // already ended, with a null record.
  if (auto it = s.running.find(id); it != s.running.end()) it->second.timer = std::move(timer);
  return id;
}

void Animation::stop(uint64_t id) { end(id, false); }

bool Animation::isRunning(uint64_t id) { return state().running.contains(id); }

void Animation::animate(double duration, double delay, AnimationCurve curve, const std::function<void()>& changes,
                        AnimationCompletion completion) {
  auto& s = state();
  if (!s.enabled) {
    if (changes) changes();
    if (completion) Timer::performAfter(0, [completion] { completion(true); });
    return;
  }
  // This record only collects changes. Its contents move into the logged one after the changes
  // ran, so a nested block is logged before the block around it and has the lower id.
  auto block = std::make_shared<AnimationRecord>();
  block->kind = AnimationKind::Block;
  block->duration = std::max(0.0, duration);
  block->delay = std::max(0.0, delay);
  block->curve = curve;
  s.openBlocks.push_back(block);
  if (changes) changes();
  s.openBlocks.pop_back();
  // Each part is clamped by itself: duration -1 with delay 0.5 ends after 0.5 seconds, not at
  // once.
  begin(std::move(*block), std::move(completion), std::max(0.0, duration) + std::max(0.0, delay));
}

void Animation::animate(double duration, const std::function<void()>& changes, AnimationCompletion completion) {
  animate(duration, 0, AnimationCurve::EaseInOut, changes, std::move(completion));
}

void Animation::transition(const std::shared_ptr<View>& view, const Transition& transition,
                           const std::function<void()>& changes) {
  if (changes) changes();
  if (view) view->layer().addTransition(transition, "transition");
}

bool Animation::areAnimationsEnabled() { return state().enabled; }

void Animation::setAnimationsEnabled(bool enabled) { state().enabled = enabled; }

std::vector<AnimationRecord> Animation::records() {
  std::vector<AnimationRecord> out;
  for (const auto& r : state().log) out.push_back(*r);
  return out;
}

std::vector<AnimationRecord> Animation::recordsFor(const View& v) {
  std::vector<AnimationRecord> out;
  for (const auto& r : state().log) {
    if (r->view.lock().get() == &v || std::any_of(r->changes.begin(), r->changes.end(), [&](const auto& c) {
          return c.view.lock().get() == &v;
        }))
      out.push_back(*r);
  }
  return out;
}

void Animation::clearRecords() { state().log.clear(); }

void Animation::noteChange(View& v, std::string_view property) {
  auto& s = state();
  if (s.openBlocks.empty()) return;
  auto self = v.sharedAs<View>();
  if (!self) return;
  // Only the innermost open block gets the change, and a property set twice is listed twice.
  s.openBlocks.back()->changes.push_back(AnimationRecord::Change{self, std::string(property)});
}

}  // namespace platform
