/*
 * Forwards registration and lookup to one process-wide provider, built on first use, so it is
 * ready even during static initialisation.
 */
#include "Kestrum/qmxSocket/qmxRequestSink.h"

#include <utility>

#include "Kestrum/qmxSocket/qmxShareProvider.h"

namespace {

qmxShareProvider<qmxRequestSink, int>& shared() {
  static qmxShareProvider<qmxRequestSink, int> provider;
  return provider;
}

}  // namespace

void qmxRequestSink::setShareProvider(Provider provider) { shared().set(std::move(provider)); }

std::shared_ptr<qmxRequestSink> qmxRequestSink::getShareSink(int kind) { return shared().get(kind); }
