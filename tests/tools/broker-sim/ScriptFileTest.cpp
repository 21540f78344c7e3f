/*
 * Parses JSON scripts and compares the resulting configuration value by value, then checks that
 * faulty scripts are refused with a message. Most tests parse a literal directly; the last goes
 * through load with a real file. A result that tests false means refusal, and the error text is
 * then expected to be filled in.
 */
#include "tools/broker-sim/ScriptFile.h"

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace brokersim {
namespace {

using namespace std::chrono_literals;

TEST(ScriptFileTest, ReadsAFullScript) {
  // Kind, protocol and default answer differ from what an empty script gives, so a key that was
  // read but not stored would show up here.
  const char* json = R"({
    "kind": 8, "port": 7001, "protocol": 2011, "cipher": "framed",
    "answerHeartbeats": false, "passThrough": "PT", "passThroughRotate": true,
    "lifetimeSeconds": 30, "idleSeconds": 5, "refusal": "closeAtOnce",
    "defaultAnswer": null,
    "answers": {
      "2": { "fields": {"Server": "127.0.0.1:7002", "ErrorNo": 0}, "delayMs": 40 },
      "20401": { "fields": [["Token", ""]], "errorNo": -202008, "errorMessage": "fail",
                 "action": 20402, "compress": true, "wrongRequestKey": true, "silent": false,
                 "unsolicited": [{"action": 41046, "requestKey": "k", "fields": [["Msg", "m"]], "compress": true}] }
    },
    "faults": { "oneBytePerWrite": true, "splitAt": [3, 9], "garbageBefore": "xyz",
                "corruptCheckByte": 4, "closeMidFrame": 12, "neverAnswer": true, "announcePlainBytes": 600,
                "writeGapMs": 7, "times": 2 }
  })";
  std::string error;
  auto config = ScriptFile::parse(json, error);
  // Stops the test on a refusal, before the result is dereferenced, and prints the parser's own
  // message.
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->kind, 8);
  EXPECT_EQ(config->port, 7001);
  EXPECT_EQ(config->protocol, 2011);
  EXPECT_EQ(config->cipher, CipherMode::Framed);
  EXPECT_FALSE(config->answerHeartbeats);
  // The text is kept as raw bytes, without a terminating zero.
  EXPECT_EQ(config->passThrough.block, std::vector<uint8_t>({'P', 'T'}));
  EXPECT_TRUE(config->passThrough.rotate);
  EXPECT_EQ(config->lifetime, 30s);
  EXPECT_EQ(config->idleLimit, 5s);
  EXPECT_EQ(config->refusal, Refusal::CloseAtOnce);
  // An explicit null removes the default answer. Leaving the key out keeps one, as
  // EmptyScriptKeepsTheDefaults shows.
  EXPECT_FALSE(config->defaultAnswer);

  ASSERT_EQ(config->answers.size(), 2u);
  // The JSON key "2" has become the number 2; at() throws if that action is missing.
  const ScriptedAnswer& balancing = config->answers.at(2);
  // Values end up as text whatever their JSON type: the number 0 becomes "0".
  EXPECT_EQ(balancing.fields, Fields({{"Server", "127.0.0.1:7002"}, {"ErrorNo", "0"}})) << "object order is kept";
  EXPECT_EQ(balancing.delay, 40ms);
  const ScriptedAnswer& login = config->answers.at(20401);
  // The other way to write fields, a list of pairs. An empty value remains a field.
  EXPECT_EQ(login.fields, Fields({{"Token", ""}}));
  EXPECT_EQ(login.errorNo, -202008);
  EXPECT_EQ(login.errorMessage, "fail");
  // The answer goes out under an action other than 20401, the one it is filed under.
  EXPECT_EQ(login.action, 20402);
  EXPECT_TRUE(login.compress && login.wrongRequestKey && !login.silent);
  ASSERT_EQ(login.unsolicited.size(), 1u);
  EXPECT_EQ(login.unsolicited[0].action, 41046);
  EXPECT_EQ(login.unsolicited[0].requestKey, "k");
  EXPECT_EQ(login.unsolicited[0].fields, Fields({{"Msg", "m"}}));
  EXPECT_TRUE(login.unsolicited[0].compress);

  // Lengths and positions stay plain numbers, while writeGapMs becomes a duration in milliseconds.
  const Faults& f = config->faults;
  EXPECT_TRUE(f.oneBytePerWrite && f.neverAnswer);
  EXPECT_EQ(f.splitAt, std::vector<size_t>({3, 9}));
  EXPECT_EQ(f.garbageBefore, std::vector<uint8_t>({'x', 'y', 'z'}));
  EXPECT_EQ(f.corruptCheckByte, 4u);
  EXPECT_EQ(f.closeMidFrame, 12u);
  EXPECT_EQ(f.announcePlainBytes, 600u);
  EXPECT_EQ(f.writeGap, 7ms);
  EXPECT_EQ(f.times, 2u);
}

TEST(ScriptFileTest, ReadsABalancer) {
  const char* json = R"({
    "kind": 8,
    "balancer": { "Server": "a:1|b:2", "ServerHQ": "h:1", "ServerJY": "j:1&j:2", "ServerZX": "z:1",
                  "ServerKH": "k:1", "ServerMr": "m:1&m:2", "BeginDate": "20240102", "UpdateSign": "1",
                  "UpdateAddr": "http://u", "ErrorMessage": "new", "errorNo": -3, "refuse": true }
  })";
  std::string error;
  auto config = ScriptFile::parse(json, error);
  ASSERT_TRUE(config) << error;
  ASSERT_TRUE(config->balancer);
  const BalancerAnswer& b = *config->balancer;
  // All ten texts differ, so two keys stored in each other's place would be noticed. The | and &
  // inside the lists are kept as written, not split.
  const std::pair<std::string, std::string> texts[] = {
      {b.server, "a:1|b:2"},   {b.serverHQ, "h:1"},     {b.serverJY, "j:1&j:2"},    {b.serverZX, "z:1"},
      {b.serverKH, "k:1"},     {b.serverMr, "m:1&m:2"}, {b.beginDate, "20240102"},  {b.updateSign, "1"},
      {b.updateAddr, "http://u"}, {b.errorMessage, "new"},
  };
  for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
  EXPECT_EQ(b.errorNo, -3);
  EXPECT_TRUE(b.refuse);

  // An empty balancer object is accepted: none of its keys is required.
  ASSERT_TRUE(ScriptFile::parse(R"({"balancer": {}})", error)) << error;
  EXPECT_FALSE(ScriptFile::parse("{}", error)->balancer) << "no balancer unless asked for";
}

TEST(ScriptFileTest, EmptyScriptKeepsTheDefaults) {
  std::string error;
  auto config = ScriptFile::parse("{}", error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->kind, 2);
  EXPECT_EQ(config->protocol, 2013);
  ASSERT_TRUE(config->defaultAnswer);
  // Without a script for an action, the default answer reports ErrorNo 0.
  EXPECT_EQ(config->defaultAnswer->fields, Fields({{"ErrorNo", "0"}}));
}

TEST(ScriptFileTest, RefusesMistakes) {
  // One mistake per script. Misspelt keys are refused at the top level, inside an answer and
  // inside the balancer, where case counts: ServerJy is not ServerJY. The action 65536 is the
  // first that no longer fits in 16 bits, and "2" in quotes does not pass for the number 2.
  const std::pair<const char*, const char*> cases[] = {
      {"not JSON", "{"},
      {"not an object", "[]"},
      {"unknown key", R"({"knd": 2})"},
      {"unknown answer key", R"({"answers": {"1": {"feilds": []}}})"},
      {"wrong type", R"({"kind": "2"})"},
      {"port out of range", R"({"port": 70000})"},
      {"unknown protocol", R"({"protocol": 2012})"},
      {"action not a number", R"({"answers": {"abc": {}}})"},
      {"action out of range", R"({"answers": {"65536": {}}})"},
      {"bad field pair", R"({"answers": {"1": {"fields": [["a"]]}}})"},
      {"bad field value", R"({"answers": {"1": {"fields": {"a": true}}}})"},
      {"check byte out of range", R"({"faults": {"corruptCheckByte": 6}})"},
      {"announced plain length negative", R"({"faults": {"announcePlainBytes": -1}})"},
      {"delay too long", R"({"answers": {"1": {"delayMs": 999999}}})"},
      {"unknown refusal", R"({"refusal": "sometimes"})"},
      {"unknown balancer key", R"({"balancer": {"ServerJy": "a:1"}})"},
      {"balancer list not a text", R"({"balancer": {"ServerJY": ["a:1"]}})"},
  };
  for (const auto& [why, json] : cases) {
    SCOPED_TRACE(why);
    // New for each case, so a message left by the case before cannot satisfy the check below.
    std::string error;
    EXPECT_FALSE(ScriptFile::parse(json, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(ScriptFileTest, LoadsAFile) {
  testsupport::TempFolder folder;
  std::string error;
  // write() creates the file and its result serves as the path to load.
  auto config = ScriptFile::load(folder.write("s.json", R"({"kind": 4})"), error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->kind, 4);
  // file() only names a path here; nothing was written there, so load must fail and say why.
  EXPECT_FALSE(ScriptFile::load(folder.file("missing.json"), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace brokersim
