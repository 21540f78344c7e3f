/*
 * Checks how the shared server-list store is filled, queried, changed and saved, against a
 * temporary app bundle. The fixture replaces the host's three hooks with recorders and listens for
 * the notification that tells channels to reconnect, so a test sees both what the store asked for
 * and what it announced. Server kinds are bits, and bit n goes with the key suffix _n: kind 2 is
 * stored under qmxserver_list_1, kind 8 under qmxserver_list_3. Configuration and list files are
 * written before store() makes the object, and an old store is freed before its file is replaced,
 * because it saves on its way out. Failures are simulated by posting a kind as text.
 */
#include "Kestrum/qmxSocket/QMXServerListDeal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "tests/support/FileMode.h"
#include "tests/support/TempAppBundle.h"

using platform::Array;
using platform::Dictionary;
using platform::NotificationCenter;
using platform::PropertyList;
using platform::Value;
using testing::ElementsAre;
using testing::IsEmpty;
using Strings = std::vector<std::string>;

namespace {

constexpr const char* kStore = "QMXServerListDeal";
// The order here is the order in which the store runs the hooks; the creation test and the last
// row of the address table both rely on it.
const char* const kHooks[] = {"setSysConfigServerAdd", "setSysConfigServerPort", "setSysConfigJHServerAdd"};

std::string xmlOf(const Dictionary& dict) { return PropertyList::toXml(Value(dict)).value_or(""); }

Value arrayOf(const Strings& items) {
  Array out;
  for (const std::string& item : items) out.emplace_back(item);
  return Value(std::move(out));
}

// Anything that is not an array gives an empty result, so a missing key and an empty list look
// alike here. Tests that care about the difference ask contains() as well.
Strings stringsOf(const Value& value) {
  Strings out;
  if (const Array* array = value.asArray()) {
    for (const Value& item : *array) out.push_back(item.description());
  }
  return out;
}

// Owns what has to surround a store: the bundle directory, the recorder hooks, the reconnect
// observer and the silenced log. The hooks and the observer capture this fixture, so TearDown must
// unregister them before it is destroyed.
class QMXServerListDealTest : public testing::Test {
 protected:
  void SetUp() override {
    logLevel_ = g_qmxLogLevel.load();
    g_qmxLogLevel = 0;
    for (const char* hook : kHooks) {
      // The hook is recorded first and its fill is run after the lock is released. A fill calls
      // back into the store, and if that led to a reconnect notification the observer below would
      // lock the same mutex, which is not recursive.
      platform::MethodRegistry::shared().addMethod(kStore, hook, [this, hook](platform::Object& self, const std::any&,
                                                                              const std::any&) {
        {
          std::lock_guard lock(mutex_);
          hooksRun_.emplace_back(hook);
        }
        if (auto fill = hookFills_.find(hook); fill != hookFills_.end()) fill->second(static_cast<QMXServerListDeal&>(self));
        return std::any();
      });
    }
    observer_ = NotificationCenter::defaultCenter().addObserver(
        std::string(QMXServerListDeal::kSetServerAddPort), nullptr, [this](const platform::Notification& n) {
          std::lock_guard lock(mutex_);
          reconnects_.push_back(n.object.description());
        });
  }

  void TearDown() override {
    // The store goes first, while the bundle directory still exists for its final save. Handles
    // held by the test body are already gone at this point, so this drops the shared one.
    QMXServerListDeal::freeShareClass();
    NotificationCenter::defaultCenter().removeObserver(observer_);
    for (const char* hook : kHooks) platform::MethodRegistry::shared().removeMethod(kStore, hook);
    g_qmxLogLevel = logLevel_;
  }

  // Call this before store(): the address lists and the version are taken from the table while the
  // store is being made.
  void configure(const testsupport::TempAppBundle::Entries& entries) { app_.writeStringsTable("qmxappserver", entries); }

  std::shared_ptr<QMXServerListDeal> store() { return QMXServerListDeal::getShareClass(); }

  // A store made again from what the last one saved.
  std::shared_ptr<QMXServerListDeal> reloaded() {
    // Freeing gives up only the shared handle. If the test still holds one, the old object lives
    // on beside the new one, so such a test has to save explicitly first.
    QMXServerListDeal::freeShareClass();
    return store();
  }

  std::string listFile() const { return app_.documents() + "/ipDkDataEx.plist"; }
  // A missing or unreadable file comes back as an empty dictionary, so a test that expects content
  // fails on its own comparison instead of on a null.
  Dictionary saved() const { return PropertyList::dictionaryFromFile(listFile()).value_or(Dictionary()); }

  // Plays the part of a channel reporting a failure. The kind travels as decimal text, for example
  // "2" for the trading kind, and the tests check the result straight after the post.
  void getServerAddPort(std::string_view kind) {
    NotificationCenter::defaultCenter().post(std::string(QMXServerListDeal::kGetServerAddPort), nullptr,
                                             Value(kind));
  }

  // Returns a copy taken under the lock, so the caller can compare it while other notifications
  // may still arrive.
  Strings reconnects() {
    std::lock_guard lock(mutex_);
    return reconnects_;
  }

  testsupport::TempAppBundle app_;
  // Keyed by hook name. A hook without an entry is only recorded and leaves the store unfilled,
  // which is how the tests get a store with empty lists.
  std::map<std::string, std::function<void(QMXServerListDeal&)>> hookFills_;
  // Guards hooksRun_ and reconnects_, because the thread test posts notifications from several
  // threads at once and the observer may run on each of them.
  std::mutex mutex_;
  Strings hooksRun_;
  Strings reconnects_;
  NotificationCenter::Token observer_ = 0;
  int logLevel_ = 0;
};

// ---- creation, the list file and its fallbacks ----

TEST_F(QMXServerListDealTest, AFreshStoreRunsEveryHookAndWritesAPrivateListFile) {
  auto deal = store();
  EXPECT_EQ(deal->nqmxPort(), 7778);
  EXPECT_EQ(deal->GetListCount(), 0);
  EXPECT_FALSE(deal->bForce());
  EXPECT_THAT(hooksRun_, ElementsAre("setSysConfigServerAdd", "setSysConfigServerPort", "setSysConfigJHServerAdd"));

  const Dictionary file = saved();
  // 0600 means the owner may read and write and nobody else has access.
  EXPECT_EQ(testsupport::fileMode(listFile()), 0600u);
  EXPECT_EQ(file["SET_FORCE"], Value("0"));
  EXPECT_EQ(file["qmxver"], Value("1.01.001"));
  const Dictionary* info = file["AddInfo"].asDictionary();
  ASSERT_NE(info, nullptr);
  // Suffix 3 is absent: the load balancing kind gets no empty list of its own at creation, unlike
  // the other five kinds.
  EXPECT_THAT(info->keys(), ElementsAre("qmxserver_list_0", "qmxserver_list_1", "qmxserver_list_2",
                                        "qmxserver_list_4", "qmxserver_list_5"));
  for (const auto& [key, list] : *info) EXPECT_THAT(stringsOf(list), IsEmpty()) << key;
  // An empty merged list leaves the key out instead of writing an empty array.
  EXPECT_FALSE(file.contains("ADD_LIST"));
}

TEST_F(QMXServerListDealTest, TheSavedFileCountsOnlyWithTheConfiguredVersion) {
  // The fallback carries no SET_FORCE while the saved file below sets it to "1", so bForce()
  // reveals which of the two files was used, independently of the addresses.
  const Dictionary shipped{{"ADD_LIST", arrayOf({"shipped.example.com"})}, {"qmxver", "Rel-1.01.001"}};
  struct Case {
    const char* why;
    Value savedVersion;
    std::string want;
  };
  const Case cases[] = {
      {"the same version", Value("Rel-1.01.001"), "saved.example.com"},
      {"the same version in other letter case", Value("rel-1.01.001"), "saved.example.com"},
      {"another version", Value("Rel-1.01.002"), "shipped.example.com"},
      {"no version", Value(), "shipped.example.com"},
      {"a version that is no text", Value(101), "shipped.example.com"},
  };
  configure({{"qmxver", "Rel-1.01.001"}});
  // The shipped file's name contains the configured version, so it is found only when the name and
  // the qmxver entry agree.
  app_.writeBundleFile("plist/ipDkDataEx_Rel-1.01.001.plist", xmlOf(shipped));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Dictionary file{{"ADD_LIST", arrayOf({"saved.example.com"})}, {"SET_FORCE", "1"}};
    // A null version stands for a file without the key at all, which is a different input from one
    // whose version has the wrong type, such as the number 101.
    if (!c.savedVersion.isNull()) file.set("qmxver", c.savedVersion);
    QMXServerListDeal::freeShareClass();  // before writing: a store saves as it goes
    app_.writeDocumentsFile("ipDkDataEx.plist", xmlOf(file));
    auto deal = store();
    EXPECT_THAT(deal->ayAddList(), ElementsAre(c.want));
    EXPECT_EQ(deal->bForce(), c.want == "saved.example.com");
  }
}

// Walks the order of precedence: list file, then strings table, then host hook. Each hook runs
// only while its own value is still unfilled, so wantHooks shows which sources came up empty. In
// the second row the table supplies addresses but no port or load balancing server, hence exactly
// the last two hooks.
TEST_F(QMXServerListDealTest, AddressesComeFromTheListFileTheStringsTableOrTheHostHooks) {
  struct Case {
    const char* why;
    testsupport::TempAppBundle::Entries config;
    Dictionary listFile;
    Strings wantAddresses;
    Strings wantJH;
    Strings wantHooks;
  };
  const Case cases[] = {
      {"the list file",
       {{"qmxserver_3", "1"}},
       Dictionary{{"ADD_LIST", arrayOf({"file.com"})},
                  {"PORT_LIST", arrayOf({"9001"})},
                  {"JHADD_LIST", arrayOf({"jh.file.com"})},
                  {"SET_FORCE", "1"},
                  {"qmxver", "1.01.001"}},
       {"file.com"},
       {"jh.file.com"},
       {}},
      {"the strings table",
       {{"qmxserver_list", "s1.com&s2.com|s3.com"}},
       Dictionary{},
       {"s1.com", "s2.com", "s3.com"},
       {"jh.hook.com"},
       {"setSysConfigServerPort", "setSysConfigJHServerAdd"}},
      // With load balancing in use the local list waits for the balancing answer.
      {"the strings table with load balancing",
       {{"qmxserver_3", "1"}, {"qmxserver_list", "s1.com"}, {"qmxserver_list_3", "jh.cfg.com"}},
       Dictionary{},
       {"hook.com"},
       {"jh.cfg.com"},
       {"setSysConfigServerAdd", "setSysConfigServerPort"}},
      {"the host hooks", {}, Dictionary{}, {"hook.com"}, {"jh.hook.com"}, {kHooks[0], kHooks[1], kHooks[2]}},
  };
  // Each fill uses a value found in no other source, so an address in the result names where it
  // came from.
  hookFills_["setSysConfigServerAdd"] = [](QMXServerListDeal& self) { self.SetLocList("hook.com"); };
  hookFills_["setSysConfigServerPort"] = [](QMXServerListDeal& self) { self.AddPort(9000); };
  hookFills_["setSysConfigJHServerAdd"] = [](QMXServerListDeal& self) { self.SetQmxJHServer("jh.hook.com"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QMXServerListDeal::freeShareClass();
    // Must follow freeShareClass(), since the store of the previous row writes this file when it
    // goes away and would otherwise feed its addresses to the next row.
    std::remove(listFile().c_str());
    configure(c.config);
    if (!c.listFile.empty()) app_.writeDocumentsFile("ipDkDataEx.plist", xmlOf(c.listFile));
    // Cleared just before the new store is made, so only hooks run by this creation are compared.
    hooksRun_.clear();
    auto deal = store();
    EXPECT_EQ(deal->ayAddList(), c.wantAddresses);
    EXPECT_EQ(deal->ayJHAddList(), c.wantJH);
    EXPECT_EQ(hooksRun_, c.wantHooks);
    // The list is already on disk once creation is over, without any explicit save by the test.
    EXPECT_EQ(stringsOf(saved()["ADD_LIST"]), c.wantAddresses);
  }
}

TEST_F(QMXServerListDealTest, AKindListFromTheStringsTableFillsOnlyAnActiveKindWithoutOne) {
  // Suffix 1 belongs to kind 2 and suffix 4 to kind 16. Setting qmxserver_4 to "0" switches kind
  // 16 off, so kh.com is ignored, while kind 2 takes both entries and makes the first one current.
  configure({{"qmxserver_list_1", "jy1.com&jy2.com"}, {"qmxserver_list_4", "kh.com"}, {"qmxserver_4", "0"}});
  auto deal = store();
  EXPECT_THAT(deal->GetAddressList(2), ElementsAre("jy1.com", "jy2.com"));
  EXPECT_THAT(deal->GetAddressList(16), IsEmpty());
  EXPECT_EQ(deal->GetAddressInfo(2), "jy1.com");
}

TEST_F(QMXServerListDealTest, TheListFileRoundTrips) {
  auto deal = store();
  // A '|' starts a new group and '&' separates entries inside one, so the first argument becomes
  // SERVER_0 with a.com and b.com and SERVER_1 with c.com:9000. The second argument is kept apart
  // as the local list, and the merged list joins both in that order.
  deal->SetServerList("a.com&b.com|c.com:9000", "d.com");
  deal->AddAddress("user.com", 2);
  // A port added this way counts as the user's own and appears in both port lists; the 8003 set
  // for a kind on the next line appears only in the general one.
  deal->AddPort(8002);
  deal->SetPortInfo(4, 8003);
  deal->SetQmxJHServer("jh1.com&jh2.com&jh1.com");
  deal->setBForce(true);
  // Saved by hand because deal is still held when reloaded() makes the next store, so the file
  // cannot depend on the old object's end.
  deal->SaveAndLoadServerList(true);
  const Dictionary info = deal->qmxServerInfo();

  hooksRun_.clear();
  auto again = reloaded();
  EXPECT_EQ(again->qmxServerInfo(), info);
  EXPECT_EQ(again->ayList(), (Dictionary{{"SERVER_0", arrayOf({"a.com", "b.com"})}, {"SERVER_1", arrayOf({"c.com:9000"})}}));
  EXPECT_EQ(again->ayLocList(), (Dictionary{{"SERVER_0", arrayOf({"d.com"})}}));
  EXPECT_THAT(again->ayAddList(), ElementsAre("a.com", "b.com", "c.com:9000", "d.com", "user.com"));
  EXPECT_EQ(again->ayUserAddList(), (Dictionary{{"qmxsession_2", arrayOf({"user.com"})}}));
  EXPECT_THAT(again->ayPortList(), ElementsAre("8002", "8003"));
  EXPECT_THAT(again->ayUserPortList(), ElementsAre("8002"));
  EXPECT_THAT(again->ayJHAddList(), ElementsAre("jh1.com", "jh2.com"));
  EXPECT_TRUE(again->bForce());
  EXPECT_EQ(again->GetZXPort(), 8003);
  EXPECT_EQ(again->GetJHAddress(), "jh1.com");
  // Fixed servers with known ports need none of the host's fillers.
  EXPECT_THAT(hooksRun_, IsEmpty());
}

TEST_F(QMXServerListDealTest, TheStoreSavesWhenItGoesAway) {
  auto deal = store();
  deal->AddPort(9100);
  // Drops the test's handle only. The shared one keeps the store alive, so the port is still just
  // in memory and the file must not contain it yet.
  deal.reset();
  EXPECT_FALSE(saved().contains("PORT_LIST"));
  QMXServerListDeal::freeShareClass();
  EXPECT_EQ(stringsOf(saved()["PORT_LIST"]), Strings{"9100"});
}

// ---- hostile addresses and ports ----

const char* const kRefusedAddresses[] = {
    "host:",    "host:0",    "host:65536", "host:99999", "host:-1",   "host: 80", "host:80:90",
    ":80",      "::1",       "[::1]:80",   "fe80::1",    "a b.com",   "a\r\nb",   "évil.com",
    "host:+80", "host:123456",
};
// These sit on the edges of what is allowed: ports 1 and 65535, and a port padded with zeros to
// five digits. The six digits of "host:123456" are refused above.
const char* const kAcceptedAddresses[] = {"good.com", "10.0.0.1:65535", "h_1-x.example:1", "host:00080"};

TEST_F(QMXServerListDealTest, BadAddressesAreNeverStored) {
  auto deal = store();
  for (const char* bad : kRefusedAddresses) {
    // PrintToString escapes control characters, so the entry with a line break stays readable in
    // the trace.
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    // Puts the bad entry both beside a good one and alone in a group. The first group keeps
    // good.com; the second loses its only entry but stays as an empty SERVER_1, so group numbers
    // do not shift.
    deal->SetLocList(std::string("good.com&") + bad + "|" + bad);
    EXPECT_THAT(deal->ayAddList(), ElementsAre("good.com"));
    EXPECT_EQ(deal->ayLocList(), (Dictionary{{"SERVER_0", arrayOf({"good.com"})}, {"SERVER_1", arrayOf({})}}));
    // From here each other way of writing an address gets the same bad text. None may change what
    // SetLocList stored, and the user and load balancing lists must stay empty.
    deal->SetAddressInfo(2, bad);
    deal->SetJHAddress(bad);
    deal->AddAddress(bad, 2);
    // As a bit mask, -1 has all kind bits set, so this offers the address to every kind at once.
    deal->AddAddressInfo(-1, bad);
    deal->SetQmxJHServer(bad);
    deal->setStrJYAdd(bad);
    EXPECT_EQ(deal->GetAddressInfo(2), "good.com");
    EXPECT_THAT(deal->GetAddressList(2), ElementsAre("good.com"));
    EXPECT_THAT(deal->ayAddList(), ElementsAre("good.com"));
    EXPECT_THAT(deal->ayJHAddList(), IsEmpty());
    EXPECT_THAT(deal->ayUserAddList(), IsEmpty());
    EXPECT_EQ(deal->strJYAdd(), "good.com");
  }
  for (const char* good : kAcceptedAddresses) {
    SCOPED_TRACE(good);
    deal->SetAddressInfo(4, good);
    // The text is kept as given: "host:00080" comes back with its zeros, not as "host:80".
    EXPECT_EQ(deal->GetAddressInfo(4), good);
  }
}

TEST_F(QMXServerListDealTest, BadEntriesOfAListFileAreSkipped) {
  // Mixes good and bad entries at each level: bad text within a list, a wrong type in place of a
  // list, and a wrong type in place of a dictionary. One bad entry must cost only itself, not its
  // neighbours or the rest of the file.
  Dictionary file{
      {"ADD_LIST", arrayOf({"ok.com", "host:99999", "::1"})},
      {"JHADD_LIST", arrayOf({"[::1]:80", "jh.com"})},
      {"PORT_LIST", arrayOf({"0", "65536", "8080", "80a"})},
      {"USERPORT_LIST", Value("not a list")},
      {"SERVER_LIST", Value(Dictionary{{"SERVER_0", arrayOf({"s.com", "host:"})}, {"SERVER_1", Value("x")}})},
      {"USERADD_LIST", arrayOf({"not a dictionary"})},
      {"AddInfo", Value(Dictionary{{"qmxserver_list_1", arrayOf({"ok.com", "fe80::1"})},
                                   {"qmxserver_add_1", "evil.com:70000"},
                                   {"QMXSERVER_PORT_0", "99999"},
                                   {"qmxserver_port_1", Value(8443)}})},
      {"qmxver", "1.01.001"},
      {"SET_FORCE", "1"},
  };
  app_.writeDocumentsFile("ipDkDataEx.plist", xmlOf(file));
  auto deal = store();
  EXPECT_THAT(deal->ayAddList(), ElementsAre("ok.com"));
  EXPECT_THAT(deal->ayJHAddList(), ElementsAre("jh.com"));
  // Both ends of the range are refused, 0 and 65536, and so is "80a": digits followed by other
  // text do not count as port 80.
  EXPECT_THAT(deal->ayPortList(), ElementsAre("8080"));
  EXPECT_EQ(deal->ayList(), (Dictionary{{"SERVER_0", arrayOf({"s.com"})}}));
  EXPECT_THAT(deal->GetAddressList(2), ElementsAre("ok.com"));
  // The refused current address of the trading kind is replaced by its list's first.
  EXPECT_EQ(deal->GetAddressInfo(2), "ok.com");
  // A port stored as a number is accepted as well as one stored as text.
  EXPECT_EQ(deal->GetJyPort(), 8443);
  // The quotes entry 99999 is out of range, so that kind has no port of its own and the trading
  // port stands in.
  EXPECT_EQ(deal->GetHQPort(), 8443);
}

TEST_F(QMXServerListDealTest, PortsOutsideOneTo65535AreNotUsed) {
  configure({{"qmxserver_port", "99999"}, {"qmxserver_port_2", "70000"}});
  auto deal = store();
  // An unusable configured port is treated like none, which leaves the built-in 7778.
  EXPECT_EQ(deal->nqmxPort(), 7778);
  EXPECT_EQ(deal->GetJyPort(), 7778);
  deal->SetJYPort(8002);
  const int bad[] = {0, -1, 65536, 99999};
  for (int port : bad) {
    SCOPED_TRACE(port);
    deal->SetPortInfo(8, port);
    EXPECT_EQ(deal->GetJHPort(), 8002);  // nothing of its own: the trading port stands in
    deal->SetPortInfo(1, port);
    EXPECT_EQ(deal->GetHQPort(), 8002);
    deal->AddPort(port);
    // False shows that AddPort refused the port: there is nothing in the list to remove.
    EXPECT_FALSE(deal->RemovePort(port));
  }
  EXPECT_THAT(deal->ayPortList(), ElementsAre("7778", "8002"));
}

// ---- current addresses and ports ----

TEST_F(QMXServerListDealTest, PortFallbacks) {
  configure({{"qmxserver_port_5", "9555"}});
  auto deal = store();
  EXPECT_EQ(deal->GetKHPort(), 9555);  // from the strings table, then stored
  // Fills in the kinds that have no port yet and stores it for them, as the qmxserver_port_2 check
  // shows. The kind that already took 9555 keeps it.
  deal->SetJYPort(8002);
  EXPECT_EQ(deal->GetZXPort(), 8002);
  EXPECT_EQ(deal->qmxServerInfo()["qmxserver_port_2"], Value("8002"));
  EXPECT_EQ(deal->GetKHPort(), 9555);

  // Zero for a kind without a port stores nothing, so no "0" ends up in the file.
  deal->SetPortInfo(8, 0);
  EXPECT_FALSE(deal->qmxServerInfo().contains("qmxserver_port_3"));
  deal->SetPortInfo(8, 9008);
  EXPECT_EQ(deal->qmxServerInfo()["qmxserver_port_3"], Value("9008"));
  // The load balancing port is kept only with its kind and does not join the list of ports offered
  // to the others.
  EXPECT_THAT(deal->ayPortList(), testing::Not(testing::Contains("9008")));

  deal->SetHQPort(8001);  // nJYPort is 0: the trading port stands in
  EXPECT_EQ(deal->qmxServerInfo()["qmxserver_port_0"], Value("8002"));
  deal->setNJYPort(8100);
  deal->SetHQPort(8001);
  EXPECT_EQ(deal->GetHQPort(), 8100);

  deal->SetAllPort(9999);
  for (int kind : {1, 2, 4, 16, 32}) EXPECT_EQ(deal->GetPortInfo(kind), 9999) << kind;
  // SetAllPort leaves out load balancing: kind 8 still has the 9008 from above while the other
  // five kinds moved to 9999.
  EXPECT_EQ(deal->GetJHPort(), 9008);
}

TEST_F(QMXServerListDealTest, SetLocListHandsTheMergedListToEveryKindButLoadBalancing) {
  auto deal = store();
  deal->SetAddressInfo(2, "x.com");
  deal->SetJHAddress("jh.com");
  // a.com is given in both groups on purpose. The grouped local list keeps both occurrences, while
  // the merged list holds it once, at its first position.
  deal->SetLocList("a.com&b.com|c.com&a.com");

  EXPECT_EQ(deal->ayLocList(), (Dictionary{{"SERVER_0", arrayOf({"a.com", "b.com"})}, {"SERVER_1", arrayOf({"c.com", "a.com"})}}));
  EXPECT_THAT(deal->ayList(), IsEmpty());
  EXPECT_THAT(deal->ayAddList(), ElementsAre("a.com", "b.com", "c.com"));
  for (int kind : {1, 2, 4, 16, 32}) {
    SCOPED_TRACE(kind);
    EXPECT_THAT(deal->GetAddressList(kind), ElementsAre("a.com", "b.com", "c.com"));
  }
  EXPECT_THAT(deal->GetAddressList(8), ElementsAre("jh.com"));
  EXPECT_EQ(deal->GetAddressInfo(2), "x.com");  // kept its current address
  // A kind without a current address takes the first of the new list; kind 2 above already had
  // one.
  EXPECT_EQ(deal->GetHQAddress(), "a.com");
  EXPECT_EQ(deal->strHQAdd(), "a.com");
  EXPECT_EQ(deal->GetJHAddress(), "jh.com");
}

TEST_F(QMXServerListDealTest, FixedServersKeepTheirCurrentAddressesInTheLists) {
  auto deal = store();
  deal->SetAddressInfo(2, "x.com");
  deal->setBForce(true);
  deal->SetLocList("a.com");
  EXPECT_EQ(deal->GetJYAddress(), "x.com");
  // With fixed servers the current address survives a new list: x.com is recorded as the user's
  // own for kind 2 and appended after a.com.
  EXPECT_THAT(deal->ayAddList(), ElementsAre("a.com", "x.com"));
  EXPECT_EQ(deal->ayUserAddList(), (Dictionary{{"qmxsession_2", arrayOf({"x.com"})}}));
  // Fixed servers offer no alternative and refuse removal, so the empty text and both false
  // results are the expected answers, not failures to find x.com.
  EXPECT_EQ(deal->GetNextServerAddress(2, false), "");
  EXPECT_FALSE(deal->RemoveAddressInfo(2, "x.com"));
  EXPECT_FALSE(deal->RemoveAddress("x.com"));
}

TEST_F(QMXServerListDealTest, AListForOneKindReplacesOnlyThatKindsList) {
  auto deal = store();
  deal->SetLocList("a.com&b.com");
  deal->AddAddress("mine.com", 2);
  deal->SetServerList("n1.com&n2.com", "", 2);
  // The new list comes first and the address the user added for kind 2 is appended, while a.com
  // and b.com are gone from this kind only.
  EXPECT_THAT(deal->GetAddressList(2), ElementsAre("n1.com", "n2.com", "mine.com"));
  EXPECT_EQ(deal->GetJYAddress(), "n1.com");
  EXPECT_THAT(deal->GetAddressList(1), ElementsAre("a.com", "b.com"));
  EXPECT_EQ(deal->GetHQAddress(), "a.com");
  // The merged list is rebuilt from the new list plus the user's address and saved at once, so it
  // no longer holds a.com and b.com although kind 1 still lists them.
  EXPECT_THAT(stringsOf(saved()["ADD_LIST"]), ElementsAre("n1.com", "n2.com", "mine.com"));
}

TEST_F(QMXServerListDealTest, RemovingAddressesAndPorts) {
  auto deal = store();
  deal->SetLocList("a.com&b.com&c.com");
  deal->SetAddressInfo(2, "b.com");
  EXPECT_TRUE(deal->RemoveAddress("b.com"));
  EXPECT_THAT(deal->GetAddressList(2), ElementsAre("a.com", "c.com"));
  // Removing the current address moves the kind to the first one left, so it does not keep
  // pointing at a server that is no longer listed.
  EXPECT_EQ(deal->GetJYAddress(), "a.com");
  EXPECT_THAT(deal->ayAddList(), ElementsAre("a.com", "c.com"));
  EXPECT_FALSE(deal->RemoveAddress(""));
  // The load balancing kind never received the local list, so there is no a.com to remove from it.
  EXPECT_FALSE(deal->RemoveAddressInfo(8, "a.com"));

  deal->AddAddressInfo(4, "d.com");
  EXPECT_THAT(deal->GetAddressList(4), ElementsAre("a.com", "c.com", "d.com"));
  EXPECT_THAT(deal->GetAddressList(1), ElementsAre("a.com", "c.com"));
  EXPECT_EQ(deal->AddressInfoCount(4), 3);

  deal->SetJYPort(8002);
  deal->AddPort(9000);
  EXPECT_FALSE(deal->RemovePort(8002));  // in use by the trading kind
  EXPECT_TRUE(deal->RemovePort(9000));
  EXPECT_THAT(deal->ayPortList(), testing::Not(testing::Contains("9000")));
  EXPECT_THAT(deal->ayUserPortList(), IsEmpty());
}

TEST_F(QMXServerListDealTest, TheLoadBalancingDateLivesInUserDefaults) {
  // Both calls are static and work without a store; before anything is written the date reads as
  // 0.
  EXPECT_EQ(QMXServerListDeal::GetJHSysDate(), 0);
  QMXServerListDeal::SetJHSysDate(20240131);
  EXPECT_EQ(QMXServerListDeal::GetJHSysDate(), 20240131);
}

TEST_F(QMXServerListDealTest, AHookMayAskForTheSharedStoreWhileItIsBeingMade) {
  std::shared_ptr<QMXServerListDeal> seen;
  // The hook runs in the middle of creation. Asking for the shared store there must neither wait
  // for the creation to finish, which would hang, nor start a second one; it has to yield the very
  // object store() returns.
  hookFills_["setSysConfigServerAdd"] = [&](QMXServerListDeal&) { seen = QMXServerListDeal::getShareClass(); };
  auto deal = store();
  EXPECT_EQ(seen, deal);
}

// ---- failover ----

class QMXServerListDealFailoverTest : public QMXServerListDealTest {
 protected:
  // Replaces the whole address info, so only kind 2 has a list. An empty current leaves out the
  // qmxserver_add_1 key. Repeated calls reuse the same shared store, so a second handle from here
  // is the first object with new contents.
  std::shared_ptr<QMXServerListDeal> withTradingList(const Strings& list, std::string_view current) {
    auto deal = store();
    Dictionary info{{"qmxserver_list_1", arrayOf(list)}};
    if (!current.empty()) info.set("qmxserver_add_1", Value(current));
    deal->setQmxServerInfo(info);
    return deal;
  }
};

TEST_F(QMXServerListDealFailoverTest, AFailureMovesTheKindToTheNextAddressInOrder) {
  struct Case {
    const char* why;
    Strings list;
    std::string current;
    std::string want;
  };
  const Case cases[] = {
      {"the next entry", {"a.com", "b.com", "c.com"}, "b.com", "c.com"},
      {"wraps from the last to the first", {"a.com", "b.com", "c.com"}, "c.com", "a.com"},
      {"an address not in the list starts at the first", {"a.com", "b.com"}, "z.com", "a.com"},
      {"no address starts at the first", {"a.com", "b.com"}, "", "a.com"},
      {"a single entry stays", {"a.com"}, "a.com", "a.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    reconnects_.clear();
    auto deal = withTradingList(c.list, c.current);
    getServerAddPort("2");
    EXPECT_EQ(deal->GetJYAddress(), c.want);
    // Exactly one reconnect is announced per failure, even in the row where a single entry means
    // the address did not change.
    EXPECT_THAT(reconnects(), ElementsAre("2"));
  }
}

TEST_F(QMXServerListDealFailoverTest, WithNoAddressAnywhereTheChannelsAreStillToldToReconnect) {
  auto deal = store();
  // Both sources of a next address are emptied, the lists of the kinds and the merged list they
  // fall back on.
  deal->setQmxServerInfo(Dictionary{});
  deal->setAyAddList({});
  EXPECT_FALSE(deal->GetNextAddress(2, false));
  getServerAddPort("2");
  // The attempt leaves empty lists behind for five kinds but no current address entry for any of
  // them.
  EXPECT_EQ(deal->qmxServerInfo(), (Dictionary{{"qmxserver_list_0", arrayOf({})},
                                                {"qmxserver_list_1", arrayOf({})},
                                                {"qmxserver_list_2", arrayOf({})},
                                                {"qmxserver_list_4", arrayOf({})},
                                                {"qmxserver_list_5", arrayOf({})}}));
  EXPECT_THAT(reconnects(), ElementsAre("2"));
}

TEST_F(QMXServerListDealFailoverTest, AKindWithoutAListUsesTheMergedList) {
  auto deal = withTradingList({"a.com"}, "a.com");
  deal->setAyAddList({"m1.com", "m2.com", "m3.com"});
  deal->SetAddressInfo(4, "m2.com", false);
  // Kind 4 has no list, so the walk goes over the merged one: m2.com is at index 1, the next is
  // m3.com. The trading kind's own list and address are left alone.
  getServerAddPort("4");
  EXPECT_EQ(deal->GetZXAddress(), "m3.com");
  EXPECT_EQ(deal->GetJYAddress(), "a.com");
}

TEST_F(QMXServerListDealFailoverTest, OnlyTheLowestKindNamedMoves) {
  auto deal = store();
  deal->SetLocList("a.com&b.com");
  // 62 is 2+4+8+16+32, so its lowest bit is the trading kind and only that one advances. Below, 0
  // names no kind and 64 lies above the highest one, 32, so both give false.
  EXPECT_TRUE(deal->GetNextAddress(62, false));
  EXPECT_EQ(deal->GetJYAddress(), "b.com");
  EXPECT_EQ(deal->GetHQAddress(), "a.com");
  EXPECT_EQ(deal->GetZXAddress(), "a.com");
  EXPECT_FALSE(deal->GetNextAddress(0, false));
  EXPECT_FALSE(deal->GetNextAddress(64, false));
}

TEST_F(QMXServerListDealFailoverTest, TheLoadBalancingKindWalksItsOwnListAndSavesIt) {
  auto deal = store();
  deal->SetQmxJHServer("jh1.com&jh2.com");
  EXPECT_TRUE(deal->GetNextAddress(8, false));
  EXPECT_EQ(deal->GetJHAddress(), "jh2.com");
  // saved() returns a temporary, so the pointer from asDictionary() is used within this one
  // expression and must not be kept.
  EXPECT_EQ(saved()["AddInfo"].asDictionary()->operator[]("qmxserver_add_3"), Value("jh2.com"));
}

TEST_F(QMXServerListDealFailoverTest, ARandomSwitchNeverPicksTheCurrentServerWhenThereIsAnother) {
  auto deal = withTradingList({"a.com", "b.com", "c.com"}, "a.com");
  std::set<std::string> seen;
  // Each draw must differ from the address before it. With three servers that leaves two choices a
  // time, so over 200 evenly spread draws missing one of the three is practically impossible.
  for (int i = 0; i < 200; ++i) {
    const std::string before = deal->GetJYAddress();
    ASSERT_TRUE(deal->GetNextAddress(2, true));
    const std::string after = deal->GetJYAddress();
    ASSERT_NE(after, before);
    seen.insert(after);
  }
  EXPECT_EQ(seen.size(), 3u);

  auto single = withTradingList({"only.com"}, "only.com");
  // With nothing else to pick, a random switch still succeeds and stays on the only server.
  EXPECT_TRUE(single->GetNextAddress(2, true));
  EXPECT_EQ(single->GetJYAddress(), "only.com");
  EXPECT_EQ(single->GetNextServerAddress(2, true), "only.com");
}

TEST_F(QMXServerListDealFailoverTest, NotificationObjectsCarryTheKindBits) {
  auto deal = withTradingList({"a.com", "b.com"}, "a.com");
  deal->SetServerOK();
  deal->SetServerOK(3);
  getServerAddPort("1");
  getServerAddPort("not a number");
  // Without an argument SetServerOK() announces 62, every kind but the lowest bit. Text that is no
  // number is read as 0 and still announced.
  EXPECT_THAT(reconnects(), ElementsAre("62", "3", "1", "0"));
}

TEST_F(QMXServerListDealFailoverTest, FixedServersStillFailOverButGiveNoNextServerAddress) {
  auto deal = withTradingList({"a.com", "b.com"}, "a.com");
  deal->setBForce(true);
  // Only the query is blocked by fixed servers; a reported failure on the next line still moves
  // the kind from a.com to b.com.
  EXPECT_EQ(deal->GetNextServerAddress(2, false), "");
  getServerAddPort("2");
  EXPECT_EQ(deal->GetJYAddress(), "b.com");
}

TEST_F(QMXServerListDealFailoverTest, AFreedStoreHearsNoFailure) {
  auto deal = withTradingList({"a.com", "b.com"}, "a.com");
  // Needed before freeing, or this handle would keep the store alive and listening.
  deal.reset();
  QMXServerListDeal::freeShareClass();
  getServerAddPort("2");
  EXPECT_THAT(reconnects(), IsEmpty());
}

// ---- threads ----

TEST_F(QMXServerListDealTest, ThreadsUsingTheStoreAtOnceLeaveItConsistent) {
  auto deal = store();
  deal->SetLocList("a.com&b.com&c.com");
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  // The seed shifts the switch, so at any given i the four threads are at different operations.
  // The shift by i % 6 runs through kinds 1 to 32, including load balancing.
  const auto work = [&](int seed) {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 500; ++i) {
      switch ((i + seed) % 8) {
        case 0: getServerAddPort(std::to_string(1 << (i % 6))); break;
        case 1: deal->GetAddressInfo(1 << (i % 6)); break;
        case 2: deal->AddAddress("u" + std::to_string(i % 5) + ".com", 2); break;
        // Adding and removing share the five names u0.com to u4.com, so threads race over the same
        // entries.
        case 3: deal->RemoveAddress("u" + std::to_string((i + 2) % 5) + ".com"); break;
        case 4: deal->GetPortInfo(1 << (i % 6)); break;
        case 5: deal->SetPortInfo(-1, 8000 + i % 7); break;
        case 6: deal->GetNextAddress(2, true); break;
        case 7:
          // Replacing the whole list is kept rare so the small changes have time to build up: the
          // thread with seed 0 gets through here at i = 7, 207 and 407.
          if (i % 100 == 7) deal->SetLocList("a.com&b.com&c.com&d.com");
          break;
      }
    }
  };
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
  // Releases the threads together, so the early ones do not finish before the last one has been
  // created.
  go = true;
  for (std::thread& thread : threads) thread.join();

  const Strings merged = deal->ayAddList();
  // A duplicate would show that two threads both found an address missing and both added it.
  EXPECT_EQ(std::set<std::string>(merged.begin(), merged.end()).size(), merged.size());
  // Kind 8 is left out because nothing here gives it a list, so it may rightly have no address.
  for (int kind : {1, 2, 4, 16, 32}) {
    SCOPED_TRACE(kind);
    const std::string current = deal->GetAddressInfo(kind);
    EXPECT_FALSE(current.empty());
    const int port = deal->GetPortInfo(kind);
    EXPECT_TRUE(port >= 1 && port <= 65535);
  }
  deal->SaveAndLoadServerList(true);
  EXPECT_FALSE(saved().empty());
}

}  // namespace
