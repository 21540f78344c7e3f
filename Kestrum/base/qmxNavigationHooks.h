#pragma once
// Where the navigation controller finds the receiver of its navigation hooks. The
// receiver is the shared value store of the local web bridge: it registers itself here
// when it is made, and the host adds the hooks to it by method name. The hooks are
// performed by name ("qmxPushViewController:nav:" and the others), so this library
// needs nothing of the store but the object itself. Not retained: a receiver that is
// gone answers nothing. Any thread.

#include <memory>

#include "platform/core/Object.h"

void qmxSetNavigationHookReceiver(std::weak_ptr<platform::Object> receiver);
// The registered receiver, or nothing.
std::shared_ptr<platform::Object> qmxNavigationHookReceiver();
