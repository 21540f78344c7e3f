#pragma once
// A web page's road to a broker: the local HTTP server of channel 2 (the trading channel)
// with a simulated trading server behind it on loopback, and the cookie a page's request
// carries. Tests send their requests with LocalHttpClient to port_.

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/BrokerRoad.h"
#include "tests/support/LocalServerEnvironment.h"
#include "tools/broker-sim/BrokerServer.h"

namespace testsupport {

class PageRoad : public BrokerRoad {
 protected:
  void SetUp() override;
  // Lets the local servers' shared data go, then the road.
  void TearDown() override;

  LocalServerEnvironment servers_{app_};
  std::unique_ptr<brokersim::BrokerServer> trading_;
  uint16_t port_ = 0;
  std::string cookie_;  // "name=value" of the server's session cookie
};

}  // namespace testsupport
