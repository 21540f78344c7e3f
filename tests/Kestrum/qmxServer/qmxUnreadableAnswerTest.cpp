// A page's request whose answer arrives but cannot be read: it does not decipher, it does not
// inflate to the length it announces, or it is larger than the page's reply cap (a small
// body that inflates to much). The page is answered at once, on a clock that stands still,
// and the link stays up for the next request. Real local server and simulated broker on
// loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tests/support/LocalHttpClient.h"
#include "tests/support/PageRoad.h"
#include "tools/broker-sim/BrokerServer.h"

namespace {

using nlohmann::json;
using PageReply = testsupport::LocalHttpClient::Reply;

class qmxUnreadableAnswerTest : public testsupport::PageRoad {
 protected:
  // The page's request and its reply, with the clock standing still: its 30-second time-out
  // cannot be what answers it.
  std::optional<PageReply> page(const std::string& target) {
    const std::string request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                "\r\nCookie: " + cookie_ + "\r\nContent-Length: 0\r\n\r\n";
    auto reply = std::async(std::launch::async, [port = port_, request] {
      testsupport::LocalHttpClient client(port);
      return client.send(request) ? client.readReply(false) : std::nullopt;
    });
    if (!serveUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 0, 12))
      return std::nullopt;
    return reply.get();
  }

};

TEST_F(qmxUnreadableAnswerTest, ThePageIsAnsweredAtOnceAndTheLinkServesTheNextRequest) {
  // A page reply cap of 4 KiB; the bomb's field of 200 KB of zero bytes is about 300 bytes
  // on the wire.
  app_.writeStringsTable("qmxappsys", {{"qmxapp_maxpagereplybytes", "4096"}});
  const brokersim::Fields smallFields = {{"ErrorNo", "0"}, {"Name", "x"}};
  const brokersim::Fields bombFields = {{"ErrorNo", "0"}, {"Data", std::string(200000, '\0')}};
  const auto answer = [](const brokersim::Fields& fields) {
    brokersim::ScriptedAnswer a = brokersim::ScriptedAnswer::withFields(fields);
    a.compress = true;
    return a;
  };
  using testsupport::faultsWith;
  using brokersim::Faults;
  struct Case {
    const char* why;
    brokersim::Fields fields;
    Faults faults;
    std::string wantBody;  // the whole JSON object
  };
  const Case cases[] = {
      {"the check bytes do not match", smallFields, faultsWith([](Faults& f) { f.corruptCheckByte = 4; }),
       R"({"ERRORNO":"-100","ERRORMESSAGE":""})"},
      {"it inflates to more than it announces", smallFields, faultsWith([](Faults& f) { f.announcePlainBytes = 5; }),
       R"({"ERRORNO":"-100","ERRORMESSAGE":""})"},
      {"it announces more than it inflates to", smallFields,
       faultsWith([](Faults& f) { f.announcePlainBytes = 3000; }), R"({"ERRORNO":"-100","ERRORMESSAGE":""})"},
      {"a bomb above the page's cap", bombFields, Faults{}, R"({"ERRORNO":"-1"})"},
      {"a bomb announcing less than it is", bombFields, faultsWith([](Faults& f) { f.announcePlainBytes = 4000; }),
       R"({"ERRORNO":"-100","ERRORMESSAGE":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Faults faults = c.faults;
    faults.times = 1;
    trading_->setAnswer(1004, answer(c.fields));
    trading_->setFaults(faults);
    const std::optional<PageReply> got = page("/reqxml?Action=1004");
    ASSERT_TRUE(got) << "the page waited";
    EXPECT_EQ(json::parse(got->body, nullptr, false), json::parse(c.wantBody)) << got->body;

    // The next answer on the same link is read as usual.
    trading_->setAnswer(1004, answer(smallFields));
    const std::optional<PageReply> next = page("/reqxml?Action=1004");
    ASSERT_TRUE(next);
    const json object = json::parse(next->body, nullptr, false);
    EXPECT_EQ(object.value("ERRORNO", json()), "0") << next->body;
    EXPECT_EQ(object.value("NAME", json()), "x") << next->body;
  }
  EXPECT_EQ(trading_->stats().connectionsServed, 1u) << "one link served every request";
}

}  // namespace
