#pragma once
// qmxlocalHTTPConnection: the connection class of the local servers; it serves exactly as
// qmxHTTPConnection does and exists so a host can tell the local servers' connections apart.

#include <memory>

#include "Kestrum/qmxServer/qmxHTTPConnection.h"

class qmxlocalHTTPConnection : public qmxHTTPConnection {
 public:
  QMX_OBJECT(qmxlocalHTTPConnection, qmxHTTPConnection)

  static std::shared_ptr<qmxHTTPConnection> create(std::shared_ptr<platform::AsyncSocket> socket,
                                                   std::shared_ptr<qmxHTTPConfig> config);

 protected:
  using qmxHTTPConnection::qmxHTTPConnection;
};
