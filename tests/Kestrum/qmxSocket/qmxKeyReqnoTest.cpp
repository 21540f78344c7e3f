/*
 * Pins down the text key that ties a request to its requester: fields joined by '=', starting with
 * the object's id and the request number. One test builds keys on a fixed clock, the other reads
 * the two leading fields back, also from malformed text.
 */
#include "Kestrum/qmxSocket/qmxKeyReqno.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Text.h"
#include "tests/support/ManualClock.h"

namespace {

TEST(qmxKeyReqnoTest, RequesterIsTheObjectIdNeverAnAddress) {
  // The sixth field comes from this clock: 1700000000 is 19675 days of 86400 seconds plus 80000,
  // and the fraction prints with three decimals, hence 80000.250.
  testsupport::ManualClock clock(1700000000.25);
  auto requester = std::make_shared<platform::Object>();
  const std::string id = std::to_string(requester->objectId());
  struct Case {
    const char* why;
    std::string key;
    std::string want;
  };
  const Case cases[] = {
      {"qmxKeyReqno", qmxKeyReqno(requester.get(), 7), id + "=7=0=0=0=80000.250"},
      {"qmxKeyReqnoToken", qmxKeyReqnoToken(requester.get(), 7, 3, 2), id + "=7=3=2=0=80000.250"},
      {"qmxKeyReqnoTokenOne", qmxKeyReqnoTokenOne(requester.get(), 7, 3, 2, 1), id + "=7=3=2=1=80000.250"},
      {"qmxKeyReqnoTokenOnePageNo", qmxKeyReqnoTokenOnePageNo(requester.get(), 7, 3, 2, 1, "pg"),
       id + "=7=3=2=1=80000.250=pg"},
      {"no requester", qmxKeyReqno(nullptr, 1), "0=1=0=0=0=80000.250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.key, c.want);
  }
  // Two live objects never share a requester number.
  auto other = std::make_shared<platform::Object>();
  EXPECT_NE(qmxGetIphoneKey(qmxKeyReqno(other.get(), 7)), qmxGetIphoneKey(qmxKeyReqno(requester.get(), 7)));
}

TEST(qmxKeyReqnoTest, ReadsOneFieldOfAKey) {
  auto requester = std::make_shared<platform::Object>();
  const std::string key = qmxKeyReqno(requester.get(), 65534);
  EXPECT_EQ(qmxGetReqno(key), 65534);
  EXPECT_EQ(qmxGetIphoneKey(key), static_cast<int64_t>(requester->objectId()));

  struct Case {
    const char* text;
    int reqno;
    int64_t iphonekey;
  };
  // Empty text gives request number -1 but requester 0, while a field without digits reads as 0
  // and a sign is kept: "-5=x" yields 0 and -5.
  const Case cases[] = {{"", -1, 0}, {"abc", 0, 0}, {"4096=7", 7, 4096}, {"-5=x", 0, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qmxGetReqno(c.text), c.reqno);
    EXPECT_EQ(qmxGetIphoneKey(c.text), c.iphonekey);
  }
}

}  // namespace
