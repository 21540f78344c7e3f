#pragma once
// The shared_ptr that owns an object, typed as the class whose member asks for it: the
// same as sharedAs<T>() called on `this`, without its dynamic cast, for paths every
// request takes. Empty when nothing owns the object.

#include <memory>

#include "platform/core/Object.h"

template <class T>
std::shared_ptr<T> qmxOwnedSelf(T* self) {
  std::shared_ptr<platform::Object> owner = self->weak_from_this().lock();
  if (!owner) return nullptr;
  return std::shared_ptr<T>(std::move(owner), self);
}
