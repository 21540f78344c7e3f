#include "platform/core/NotificationCenter.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

struct NotificationCenter::Entry {
  Token token = 0;
  std::string name;                // empty: every name
  const void* sender = nullptr;    // null: any sender
  const void* ownerId = nullptr;   // null: not tied to an owner
  std::weak_ptr<void> owner;
  Handler handler;
  std::atomic<bool> removed{false};

  bool matches(const Notification& n) const {
    return (name.empty() || name == n.name) && (!sender || sender == n.sender);
  }
  bool ownerGone() const { return ownerId && owner.expired(); }
};

struct NotificationCenter::State {
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Entry>> entries;  // registration order
  Token nextToken = 1;

  // Caller holds `mutex`.
  template <class Pred>
  void removeIf(Pred pred) {
    std::erase_if(entries, [&](const std::shared_ptr<Entry>& e) {
      if (!pred(*e)) return false;
      e->removed = true;
      return true;
    });
  }
};

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: observers may unregister during static destruction.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

NotificationCenter::NotificationCenter() : s_(std::make_unique<State>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* sender, Handler handler) {
  return addOwnedObserver({}, nullptr, std::move(name), sender, std::move(handler));
}

NotificationCenter::Token NotificationCenter::addOwnedObserver(std::weak_ptr<void> owner, const void* ownerId,
                                                               std::string name, const void* sender,
                                                               Handler handler) {
  if (!handler) return 0;
  auto entry = std::make_shared<Entry>();
  entry->name = std::move(name);
  entry->sender = sender;
  entry->ownerId = ownerId;
  entry->owner = std::move(owner);
  entry->handler = std::move(handler);
  std::lock_guard lock(s_->mutex);
  // Owners that went away without removing themselves leave entries behind; drop them here.
  s_->removeIf([](const Entry& e) { return e.ownerGone(); });
  entry->token = s_->nextToken++;
  s_->entries.push_back(entry);
  return entry->token;
}

void NotificationCenter::removeObserver(Token token) {
  if (token == 0) return;
  std::lock_guard lock(s_->mutex);
  s_->removeIf([token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserver(const void* owner) {
  if (!owner) return;
  std::lock_guard lock(s_->mutex);
  s_->removeIf([owner](const Entry& e) { return e.ownerId == owner; });
}

void NotificationCenter::removeObserver(const void* owner, std::string_view name, const void* sender) {
  if (!owner) return;
  std::lock_guard lock(s_->mutex);
  s_->removeIf([&](const Entry& e) {
    return e.ownerId == owner && (name.empty() || e.name == name) && (!sender || e.sender == sender);
  });
}

void NotificationCenter::post(const Notification& notification) {
  // Most names have an observer or two: those are held on the stack, more in a list.
  constexpr size_t kHeld = 4;
  std::array<std::shared_ptr<Entry>, kHeld> held;
  size_t heldCount = 0;
  std::vector<std::shared_ptr<Entry>> more;
  {
    std::lock_guard lock(s_->mutex);
    for (const auto& e : s_->entries) {
      if (!e->matches(notification)) continue;
      if (heldCount < kHeld) {
        held[heldCount++] = e;
      } else {
        more.push_back(e);
      }
    }
  }
  // Handlers run without the lock so they may add, remove and post; the removed flag
  // keeps an observer removed meanwhile from being called.
  const auto deliver = [&](const std::shared_ptr<Entry>& e) {
    if (!e->removed) e->handler(notification);
  };
  for (size_t i = 0; i < heldCount; ++i) deliver(held[i]);
  for (const auto& e : more) deliver(e);
}

void NotificationCenter::post(std::string name, const void* sender, Value object, Value userInfo) {
  post(Notification{std::move(name), sender, std::move(object), std::move(userInfo)});
}

size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(s_->mutex);
  size_t n = 0;
  for (const auto& e : s_->entries) n += e->ownerGone() ? 0 : 1;
  return n;
}

}  // namespace platform
