/*
 * Extends the broker fixture with a simulated trading server, registered under 2 before the local
 * server for 2 is fetched, and keeps that server's port and cookie for the tests.
 */
#include "tests/support/PageRoad.h"

#include <gtest/gtest.h>

#include "Kestrum/qmxServer/qmxHTTPData.h"
#include "Kestrum/qmxServer/qmxRequestSigner.h"
#include "Kestrum/qmxServer/qmxlocalHTTPServer.h"
#include "Kestrum/qmxSocket/QMXServerListDeal.h"
#include "platform/core/Text.h"

namespace testsupport {

void PageRoad::SetUp() {
  BrokerRoad::SetUp();
  trading_ = brokersim::BrokerServer::start(brokersim::BrokerConfig{});
  ASSERT_TRUE(trading_);
  QMXServerListDeal::initShareClass()->SetAddressInfo(2, address(*trading_));
  port_ = qmxlocalHTTPServer::getShareInstance(2)->port();
  ASSERT_NE(port_, 0);
  // Keeps the part before the first semicolon: "a=1; Path=/" gives "a=1".
  cookie_ = platform::split(qmxRequestSigner::setCookieValue(), ";")[0];
}

void PageRoad::TearDown() {
  qmxHTTPData::freeShareInstance();
  BrokerRoad::TearDown();
}

}  // namespace testsupport
