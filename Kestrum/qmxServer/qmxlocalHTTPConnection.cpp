/*
 * Makes a connection in two steps: a shared_ptr owns the object first, then init runs, and the
 * base type is returned.
 */
#include "Kestrum/qmxServer/qmxlocalHTTPConnection.h"

std::shared_ptr<qmxHTTPConnection> qmxlocalHTTPConnection::create(std::shared_ptr<platform::AsyncSocket> socket,
                                                                  std::shared_ptr<qmxHTTPConfig> config) {
  std::shared_ptr<qmxlocalHTTPConnection> connection(
      new qmxlocalHTTPConnection(std::move(socket), std::move(config)));
  connection->init();
  return connection;
}
