#include "platform/core/MethodRegistry.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace platform {

namespace {
// Ordered maps with transparent comparison so string_view lookups need no allocation.
using SelectorMap = std::map<std::string, MethodRegistry::Method, std::less<>>;
}  // namespace

struct MethodRegistry::State {
  mutable std::shared_mutex mutex;
  std::map<std::string, SelectorMap, std::less<>> byClass;
  std::unordered_map<uint64_t, SelectorMap> byObject;
  // How many classes and objects have each selector: most lookups are of hooks nobody
  // added, and are answered here without walking the receiver's class chain.
  std::map<std::string, size_t, std::less<>> holders;
  // One bit per hash of the selectors in holders, read without the lock: a selector whose
  // bit is clear is held by nobody, and its lookup takes no lock at all. Enough bits that a
  // host's few dozen selectors leave most of them clear.
  static constexpr size_t kBitWords = 16;
  std::array<std::atomic<uint64_t>, kBitWords> heldBits{};

  // A few bytes of the name mixed, not a full hash: every page request asks for a handful of
  // hooks, and a name that lands on a held bit only takes the locked look-up below.
  struct Bit {
    size_t word;
    uint64_t mask;
  };
  static Bit bitOf(std::string_view selector) {
    const size_t size = selector.size();
    uint64_t h = size;
    if (size != 0) {
      const auto at = [&selector](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(selector[i])); };
      h = h << 8 | at(0);
      h = h << 8 | at(size / 3);
      h = h << 8 | at(size / 2);
      h = h << 8 | at(size - 1 - size / 4);
      h = h << 8 | at(size - 1);
      if (size >= 2) h = h << 8 | at(size - 2);
    }
    h *= 0x9E3779B97F4A7C15ULL;
    const auto bit = static_cast<size_t>(h >> 54);  // 0 .. kBitWords * 64 - 1
    return {bit / 64, uint64_t{1} << (bit % 64)};
  }
  bool maybeHeld(std::string_view selector) const {
    const Bit bit = bitOf(selector);
    return (heldBits[bit.word].load(std::memory_order_acquire) & bit.mask) != 0;
  }
  void held(const std::string& selector) {
    const Bit bit = bitOf(selector);
    if (++holders[selector] == 1) heldBits[bit.word].fetch_or(bit.mask, std::memory_order_release);
  }
  void released(std::string_view selector) {
    auto it = holders.find(selector);
    if (it == holders.end() || --it->second != 0) return;
    holders.erase(it);
    std::array<uint64_t, kBitWords> bits{};
    for (const auto& entry : holders) {
      const Bit bit = bitOf(entry.first);
      bits[bit.word] |= bit.mask;
    }
    for (size_t i = 0; i < kBitWords; ++i) heldBits[i].store(bits[i], std::memory_order_release);
  }
};

MethodRegistry& MethodRegistry::shared() {
  // Never destroyed: objects may be released during static destruction.
  static MethodRegistry* registry = new MethodRegistry;
  return *registry;
}

MethodRegistry::MethodRegistry() : s_(std::make_unique<State>()) {}
MethodRegistry::~MethodRegistry() = default;

void MethodRegistry::addMethod(std::string_view className, std::string selector, Method method) {
  if (!method) return;
  std::unique_lock lock(s_->mutex);
  auto it = s_->byClass.find(className);
  if (it == s_->byClass.end()) it = s_->byClass.emplace(std::string(className), SelectorMap{}).first;
  auto [entry, added] = it->second.try_emplace(std::move(selector));
  if (added) s_->held(entry->first);
  entry->second = std::move(method);
}

void MethodRegistry::addMethod(const Object& object, std::string selector, Method method) {
  if (!method) return;
  std::unique_lock lock(s_->mutex);
  auto [entry, added] = s_->byObject[object.objectId()].try_emplace(std::move(selector));
  if (added) s_->held(entry->first);
  entry->second = std::move(method);
}

bool MethodRegistry::removeMethod(std::string_view className, std::string_view selector) {
  std::unique_lock lock(s_->mutex);
  auto it = s_->byClass.find(className);
  if (it == s_->byClass.end()) return false;
  auto m = it->second.find(selector);
  if (m == it->second.end()) return false;
  s_->released(selector);
  it->second.erase(m);
  return true;
}

bool MethodRegistry::removeMethod(const Object& object, std::string_view selector) {
  std::unique_lock lock(s_->mutex);
  auto it = s_->byObject.find(object.objectId());
  if (it == s_->byObject.end()) return false;
  auto m = it->second.find(selector);
  if (m == it->second.end()) return false;
  s_->released(selector);
  it->second.erase(m);
  if (it->second.empty()) s_->byObject.erase(it);
  return true;
}

void MethodRegistry::forgetObject(uint64_t objectId) {
  {
    std::shared_lock lock(s_->mutex);
    if (s_->byObject.find(objectId) == s_->byObject.end()) return;
  }
  std::unique_lock lock(s_->mutex);
  auto it = s_->byObject.find(objectId);
  if (it == s_->byObject.end()) return;
  for (const auto& entry : it->second) s_->released(entry.first);
  s_->byObject.erase(it);
}

MethodRegistry::Method MethodRegistry::find(const Object& receiver, std::string_view selector) const {
  if (!s_->maybeHeld(selector)) return {};
  {
    std::shared_lock lock(s_->mutex);
    if (s_->holders.find(selector) == s_->holders.end()) return {};
  }
  std::vector<std::string_view> chain = receiver.classChain();
  std::shared_lock lock(s_->mutex);
  if (auto it = s_->byObject.find(receiver.objectId()); it != s_->byObject.end()) {
    if (auto m = it->second.find(selector); m != it->second.end()) return m->second;
  }
  for (std::string_view cls : chain) {
    auto it = s_->byClass.find(cls);
    if (it == s_->byClass.end()) continue;
    if (auto m = it->second.find(selector); m != it->second.end()) return m->second;
  }
  return {};
}

bool MethodRegistry::responds(const Object* receiver, std::string_view selector) const {
  // Most hooks asked for are held by nobody: answered without making an empty method.
  if (!receiver || !s_->maybeHeld(selector)) return false;
  return static_cast<bool>(find(*receiver, selector));
}

std::any MethodRegistry::perform(Object* receiver, std::string_view selector, const std::any& a1,
                                 const std::any& a2) const {
  if (!receiver) return {};
  // Copied out so the method runs without the lock and may itself register or perform.
  Method method = find(*receiver, selector);
  if (!method) return {};
  return method(*receiver, a1, a2);
}

bool responds(const Object* receiver, std::string_view selector) {
  return MethodRegistry::shared().responds(receiver, selector);
}

std::any perform(Object* receiver, std::string_view selector) {
  return MethodRegistry::shared().perform(receiver, selector);
}

std::any perform(Object* receiver, std::string_view selector, const std::any& a1) {
  return MethodRegistry::shared().perform(receiver, selector, a1);
}

std::any perform(Object* receiver, std::string_view selector, const std::any& a1, const std::any& a2) {
  return MethodRegistry::shared().perform(receiver, selector, a1, a2);
}

Value anyValue(const std::any& a) {
  if (!a.has_value()) return {};
  if (auto v = std::any_cast<Value>(&a)) return *v;
  if (auto v = std::any_cast<bool>(&a)) return Value(*v);
  if (auto v = std::any_cast<int>(&a)) return Value(*v);
  if (auto v = std::any_cast<unsigned>(&a)) return Value(*v);
  if (auto v = std::any_cast<long>(&a)) return Value(*v);
  if (auto v = std::any_cast<long long>(&a)) return Value(*v);
  if (auto v = std::any_cast<unsigned long>(&a)) return Value(*v);
  if (auto v = std::any_cast<unsigned long long>(&a)) return Value(*v);
  if (auto v = std::any_cast<double>(&a)) return Value(*v);
  if (auto v = std::any_cast<float>(&a)) return Value(double{*v});
  if (auto v = std::any_cast<std::string>(&a)) return Value(*v);
  if (auto v = std::any_cast<const char*>(&a)) return *v ? Value(*v) : Value();
  if (auto v = std::any_cast<Dictionary>(&a)) return Value(*v);
  if (auto v = std::any_cast<Dictionary*>(&a)) return *v ? Value(**v) : Value();
  if (auto v = std::any_cast<Array>(&a)) return Value(*v);
  return {};
}

std::shared_ptr<Object> anyObject(const std::any& a) {
  if (auto v = std::any_cast<std::shared_ptr<Object>>(&a)) return *v;
  return nullptr;
}

Dictionary* anyDictionary(const std::any& a) {
  if (auto v = std::any_cast<Dictionary*>(&a)) return *v;
  return nullptr;
}

}  // namespace platform
