/*
 * Gives each object its process-wide id, answers class questions by collecting names through the
 * virtual appendClassChain, and tells MethodRegistry when an id's object dies.
 */
#include "platform/core/Object.h"

#include <atomic>
#include <cstdio>

#include "platform/core/MethodRegistry.h"

namespace platform {

namespace {
std::atomic<uint64_t> g_nextObjectId{1};
}

Object::Object() : objectId_(g_nextObjectId.fetch_add(1, std::memory_order_relaxed)) {}

// Runs after the subclass destructors, so the registry is handed the id rather than the
// half-destroyed object.
Object::~Object() { MethodRegistry::shared().forgetObject(objectId_); }

std::vector<std::string_view> Object::classChain() const {
  std::vector<std::string_view> chain;
  appendClassChain(chain);
  return chain;
}

bool Object::isKindOf(std::string_view name) const {
  for (std::string_view c : classChain()) {
    if (c == name) return true;
  }
  return false;
}

std::string Object::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::string text = "<";
  text += className();
  text += ": ";
  text += address;
  text += '>';
  return text;
}

// Ends the chain: subclass overrides push their own name before calling their base.
void Object::appendClassChain(std::vector<std::string_view>& chain) const { chain.push_back(staticClassName()); }

}  // namespace platform
