/*
 * Holds the hook receiver in one process-wide weak reference.
 */
#include "Kestrum/base/qmxNavigationHooks.h"

#include "Kestrum/base/qmxGlobalWeak.h"

namespace {

// A function-local static is built on first use, so registering during static initialization works
// too.
qmxGlobalWeak<platform::Object>& hookReceiver() {
  static qmxGlobalWeak<platform::Object> receiver;
  return receiver;
}

}  // namespace

void qmxSetNavigationHookReceiver(std::weak_ptr<platform::Object> receiver) { hookReceiver().set(std::move(receiver)); }

std::shared_ptr<platform::Object> qmxNavigationHookReceiver() { return hookReceiver().get(); }
