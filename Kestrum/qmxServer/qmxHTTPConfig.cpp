/*
 * Links a connection to its server weakly and asks for the session kind at each call.
 */
#include "Kestrum/qmxServer/qmxHTTPConfig.h"

#include "Kestrum/base/qmxSession.h"
#include "Kestrum/qmxServer/qmxHTTPServer.h"
#include "platform/core/DispatchQueue.h"

qmxHTTPConfig::qmxHTTPConfig(std::weak_ptr<qmxHTTPServer> server, std::shared_ptr<platform::DispatchQueue> queue)
    : server_(std::move(server)), queue_(std::move(queue)) {}

// Leaves the queue null; qmxHTTPConnection then makes a serial queue of its own.
qmxHTTPConfig::qmxHTTPConfig(std::weak_ptr<qmxHTTPServer> server) : server_(std::move(server)) {}

int qmxHTTPConfig::getReqSession() const {
  if (auto server = server_.lock()) return server->getSession();
  return qmxSessionOfIndex(-1);
}
