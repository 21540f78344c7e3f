#pragma once
// NotificationCenter: named notifications delivered synchronously on the posting thread,
// to the matching observers in registration order.
//
// A notification carries:
// - `sender`: the identity of the posting object, compared by address only (observers may
//   ask for one sender). It is valid during delivery, since delivery is synchronous.
// - `object`: a value the poster hands along, e.g. the server kind "62" of a reconnect
//   request. It never takes part in matching.
// - `userInfo`: a value, normally a dictionary (null when none).
//
// Observers: an observer tied to an owner is held weakly and is never called once the
// owner is gone; other observers stay until removed by their token. Removing any observer
// (the one being called, or a later one) during a post is safe: a removed observer does
// not start again once the removal has returned (a call already running on another thread
// may still be finishing).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/Value.h"

namespace platform {

struct Notification {
  std::string name;
  const void* sender = nullptr;
  Value object;
  Value userInfo;

  // The sender as the type the observer knows it to be.
  template <class T>
  T* senderAs() const {
    return static_cast<T*>(const_cast<void*>(sender));
  }
};

class NotificationCenter {
 public:
  // Identifies one registration; 0 is never used.
  using Token = uint64_t;
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Observes `name` (empty: every name) from `sender` (null: any sender).
  Token addObserver(std::string name, const void* sender, Handler handler);

  // Same, tied to `owner`: held weakly, skipped once the owner is gone, kept alive while
  // its handler runs, and removable by removeObserver(owner.get()).
  template <class T>
  Token addObserver(const std::shared_ptr<T>& owner, std::string name, const void* sender,
                    std::type_identity_t<std::function<void(T&, const Notification&)>> handler) {
    std::weak_ptr<T> weak = owner;
    return addOwnedObserver(
        std::weak_ptr<void>(owner), static_cast<const void*>(owner.get()), std::move(name), sender,
        [weak, handler = std::move(handler)](const Notification& n) {
          if (auto strong = weak.lock()) handler(*strong, n);
        });
  }

  void removeObserver(Token token);
  // Every registration of `owner`.
  void removeObserver(const void* owner);
  // The registrations of `owner` for `name` (empty: any) and `sender` (null: any).
  void removeObserver(const void* owner, std::string_view name, const void* sender);

  void post(const Notification& notification);
  void post(std::string name, const void* sender = nullptr, Value object = {}, Value userInfo = {});

  // Live registrations (tests).
  size_t observerCount() const;

 private:
  struct Entry;
  struct State;

  Token addOwnedObserver(std::weak_ptr<void> owner, const void* ownerId, std::string name, const void* sender,
                         Handler handler);

  std::unique_ptr<State> s_;
};

}  // namespace platform
