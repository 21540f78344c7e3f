/*
 * Keeps the one token sink provider in a function-local static, built on first use, so registering
 * works even during static initialisation.
 */
#include "Kestrum/qmxSocket/qmxTokenSink.h"

#include <utility>

#include "Kestrum/qmxSocket/qmxShareProvider.h"

namespace {

qmxShareProvider<qmxTokenSink>& shared() {
  static qmxShareProvider<qmxTokenSink> provider;
  return provider;
}

}  // namespace

void qmxTokenSink::setShareProvider(Provider provider) { shared().set(std::move(provider)); }

std::shared_ptr<qmxTokenSink> qmxTokenSink::getShareSink() { return shared().get(); }
