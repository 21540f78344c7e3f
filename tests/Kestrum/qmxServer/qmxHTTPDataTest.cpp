/*
 * Exercises the process-wide value store behind forwarded HTTP requests: how values are kept and
 * looked up, how references such as ($name) in outgoing fields are replaced, and how host hooks
 * can alter the result. The fixture frees the shared singletons around each test, so a test begins
 * with an empty store, an empty key chain and no port provider. Lookups go through the shared
 * instance, while replaceValue and the static getlocalValue fill a caller's dictionary from a
 * source dictionary. Hooks are registered on the store object itself, so freeing the store also
 * ends them. The last tests check that hooks may re-enter the store and that threads can share it.
 */
#include "Kestrum/qmxServer/qmxHTTPData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Kestrum/base/qmxKeyChain.h"
#include "Kestrum/base/qmxNSLocation.h"
#include "Kestrum/base/qmxNavigationHooks.h"
#include "Kestrum/qmxSocket/qmxNewMSParse.h"
#include "Kestrum/qmxSocket/qmxNewReqno.h"
#include "Kestrum/qmxSocket/qmxTokenSink.h"
#include "platform/core/AppFolders.h"
#include "platform/core/FileUtil.h"
#include "platform/core/MethodRegistry.h"
#include "platform/core/Text.h"
#include "platform/security/MemorySecretStore.h"
#include "platform/ui/Environment.h"
#include "tests/support/DictionaryEntries.h"
#include "tests/support/FileMode.h"
#include "tests/support/TempAppBundle.h"

namespace {

using platform::Dictionary;
using platform::Value;
using testsupport::entryTexts;
using testsupport::EntryTexts;

// Key chain entry that the built-in key "mobilecode" is answered from.
constexpr const char* kMobileKey = "com.qmx.logmobile";

// Wraps a literal in an optional, so that a comparison with a lookup result tells an empty string
// from no value at all. The pointer must not be null.
std::optional<std::string> text(const char* s) { return std::string(s); }

class qmxHTTPDataTest : public testing::Test {
 protected:
  // The old singletons go before the new store is fetched, because getShareInstance would
  // otherwise hand back the store of an earlier test with its values and hooks. The in-memory
  // secret store keeps key chain writes away from other tests.
  void SetUp() override {
    qmxHTTPData::freeShareInstance();
    qmxHTTPData::setWebServerPortProvider(nullptr);
    qmxKeyChain::setSecretStore(std::make_shared<platform::MemorySecretStore>());
    qmxNSLocation::freeShareClass();
    store_ = qmxHTTPData::getShareInstance();
  }
  // The fixture's own reference is dropped first; a remaining shared_ptr would keep the store
  // alive after freeShareInstance, together with hooks that capture this fixture.
  void TearDown() override {
    store_.reset();
    qmxHTTPData::freeShareInstance();
    qmxHTTPData::setWebServerPortProvider(nullptr);
    qmxKeyChain::setSecretStore(nullptr);
    qmxNSLocation::freeShareClass();
  }

  // Adds a hook to the shared store alone (dropped with it) and counts its calls.
  void hook(const std::string& selector, std::function<std::any(const std::any&, const std::any&)> body) {
    // The registration belongs to the current store object, so a test that frees the store must
    // add its hooks again. Bodies often capture test locals by reference, and they stay registered
    // until TearDown, so nothing may trigger a hook after the test body has returned.
    platform::MethodRegistry::shared().addMethod(
        *store_, selector, [this, selector, body](platform::Object&, const std::any& a1, const std::any& a2) {
          // Counted before the body runs, so a nested call made from inside the body finds the
          // outer one already counted.
          ++calls_[selector];
          return body(a1, a2);
        });
  }
  // A selector that was not called yet gets a fresh counter here and reads as 0.
  int calls(const std::string& selector) { return calls_[selector]; }

  // Algorithm of a forwarded request over one source.
  Dictionary sent(const Dictionary& source, int tokenType = 0) {
    // Starts from an empty destination and ignores the returned flag, so what comes back is
    // exactly what one source contributes, after the hooks have run.
    Dictionary destination;
    qmxHTTPData::replaceValue(destination, &source, tokenType);
    return destination;
  }

  // Members are built before SetUp and destroyed after TearDown, so the bundle and the environment
  // scope are in place for the whole life of the store.
  testsupport::TempAppBundle app_;
  // Model and system version are fixed because the store joins them: "iPad" and "9.3" give the
  // "iPad9.3" expected for "devicemodel".
  platform::Environment::Scope environment_{[] {
    platform::Environment e;
    e.deviceModel = "iPad";
    e.systemVersion = "9.3";
    return e;
  }()};
  std::shared_ptr<qmxHTTPData> store_;
  std::map<std::string, std::atomic<int>> calls_;
};

// ---- local and map values ----

TEST_F(qmxHTTPDataTest, LocalValuesKeepTheirKeyAndAreFoundInAnyCase) {
  store_->setlocalValue("Name", "Li");
  EXPECT_EQ(store_->getlocalValue("Name"), text("Li"));
  EXPECT_EQ(store_->getlocalValue("NAME"), text("Li"));

  // The exact key wins over another letter case.
  store_->setlocalValue("NAME", "Wang");
  // Both spellings exist now, so a lookup that ignored case from the start could return either
  // one. Trying the exact key first makes the result definite.
  EXPECT_EQ(store_->getlocalValue("Name"), text("Li"));
  EXPECT_EQ(store_->getlocalValue("NAME"), text("Wang"));

  // Removing takes exactly that key away.
  store_->setlocalValue("NAME", std::nullopt);
  // With "NAME" gone there is no exact match, and the lookup falls back to the entry "Name".
  EXPECT_EQ(store_->getlocalValue("NAME"), text("Li"));
  store_->setlocalValue("Name", std::nullopt);
  EXPECT_EQ(store_->getlocalValue("name"), std::nullopt);
  EXPECT_EQ(store_->getmapValue("name"), std::nullopt);
}

TEST_F(qmxHTTPDataTest, DictionariesAreStoredUpperCasedAndMapValuesSkipReservedKeys) {
  // One entry for each rule: a lower-case key, a reserved key, a number that is read back as text,
  // and a nested dictionary that has no text form here and is not kept.
  const Dictionary page{{"acct", "123"}, {"QMXREQUESTURL", "/x"}, {"count", 7}, {"blob", Dictionary{{"a", 1}}}};
  store_->setLocalValue(&page);
  store_->setMapValue(&page);
  // A null dictionary is accepted and leaves the map values already stored untouched, as the
  // checks below show.
  store_->setMapValue(nullptr);

  EXPECT_EQ(store_->getlocalValue("ACCT"), text("123"));
  // Reserved names are kept among the local values; only the map values leave them out.
  EXPECT_EQ(store_->getlocalValue("qmxrequesturl"), text("/x"));
  EXPECT_EQ(store_->getlocalValue("count"), text("7"));
  EXPECT_EQ(store_->getlocalValue("blob"), std::nullopt);

  EXPECT_EQ(entryTexts(store_->getMapValue()), (EntryTexts{{"ACCT", "123"}, {"COUNT", "7"}}));
  EXPECT_EQ(store_->getmapValue("acct"), text("123"));
  EXPECT_EQ(store_->getmapValue("QMXREQUESTURL"), std::nullopt);
  // The two stores are apart.
  EXPECT_EQ(store_->getlocalValue("nothing"), std::nullopt);
  store_->setlocalValue("onlylocal", "1");
  EXPECT_EQ(store_->getmapValue("onlylocal"), std::nullopt);
}

TEST_F(qmxHTTPDataTest, ASaveOfMapValuesAboveTheCapChangesNothing) {
  // Key and value text counts: "A"+"12" = 3, "B"+"3456" = 5.
  const Dictionary first{{"a", "12"}};
  const Dictionary second{{"b", "3456"}, {"QMXREQUESTCRC", std::string(100, 'x')}};
  // The total is 3 + 5 = 8, which equals the cap and is accepted. The 100 characters under the
  // reserved key would break the cap if they counted.
  EXPECT_TRUE(store_->setMapValues(&first, &second, 8)) << "reserved keys are not kept, so not counted";
  EXPECT_EQ(entryTexts(store_->getMapValue()), (EntryTexts{{"A", "12"}, {"B", "3456"}}));

  const Dictionary replacing{{"A", "1234"}};  // replaces "12": 10 in all
  // The cap applies to the state after the save: "A" with "1234" is 5 and the untouched "B" with
  // "3456" is 5, so 10 exceeds 9 and the old "12" stays.
  EXPECT_FALSE(store_->setMapValues(&replacing, nullptr, 9));
  // An empty value still costs its key: 1 for "C" on top of 10 makes 11, over the cap of 10. The
  // replacement alone would fit, so "A" keeping "12" proves that nothing was written in part.
  const Dictionary adding{{"c", ""}};
  EXPECT_FALSE(store_->setMapValues(&adding, &replacing, 10)) << "both dictionaries or neither";
  EXPECT_EQ(entryTexts(store_->getMapValue()), (EntryTexts{{"A", "12"}, {"B", "3456"}}));
  EXPECT_TRUE(store_->setMapValues(&replacing, nullptr, 10));
  EXPECT_EQ(store_->getmapValue("a"), text("1234"));
}

TEST_F(qmxHTTPDataTest, FreeingTheStoreStartsEmpty) {
  store_->setlocalValue("k", "v");
  const Dictionary map{{"m", "1"}};
  store_->setMapValue(&map);
  // The test's reference has to go before the free, or the old store would live on and the
  // receiver check below could not tell that it was released.
  store_.reset();
  qmxHTTPData::freeShareInstance();
  EXPECT_EQ(qmxNavigationHookReceiver(), nullptr);
  auto fresh = qmxHTTPData::getShareInstance();
  EXPECT_EQ(fresh->getlocalValue("k"), std::nullopt);
  EXPECT_TRUE(fresh->getMapValue().empty());
  // The new store is the navigation controller's hook receiver.
  EXPECT_EQ(qmxNavigationHookReceiver(), std::static_pointer_cast<platform::Object>(fresh));
}

// ---- built-in keys ----

TEST_F(qmxHTTPDataTest, BuiltInKeysComeFromTheDeviceAndWinOverStoredValues) {
  // Each of these names is also a built-in key, so reading "stored" back would mean that the
  // stored value had won.
  const Dictionary stored{{"devicemodel", "stored"},
                          {"maxcount", "99"},
                          {"mobilecode", "stored"},
                          {"qmxgpsx", "stored"},
                          {"webserverport", "stored"}};
  store_->setLocalValue(&stored);

  EXPECT_EQ(store_->getlocalValue("DeviceModel"), text("iPad9.3"));
  // 20 is the count used while no system table supplies one.
  EXPECT_EQ(store_->getlocalValue("maxcount"), text("20"));
  // No login mobile number kept: the built-in key still decides, with nothing.
  EXPECT_EQ(store_->getlocalValue("MOBILECODE"), std::nullopt);
  // The same store answers with the number right after the save, so the key chain is consulted at
  // lookup time rather than when the store is created.
  qmxKeyChain::save(kMobileKey, Value("13800000000"));
  EXPECT_EQ(store_->getlocalValue("mobilecode"), text("13800000000"));

  // No local server registered yet: the port of a server that never listened.
  EXPECT_EQ(store_->getlocalValue("webserverport"), text("0"));
  // The provider writes to the store while a lookup is in progress. If the lookup held the lock
  // during the call, this write could block forever.
  qmxHTTPData::setWebServerPortProvider([this] {
    // Asked without the store's lock: it may read the store while making its server.
    store_->setlocalValue("serverasked", "1");
    return 8084;
  });
  EXPECT_EQ(store_->getlocalValue("WebServerPort"), text("8084"));
  EXPECT_EQ(store_->getlocalValue("serverasked"), text("1"));

  // Before the location service answered, the position is empty.
  EXPECT_EQ(store_->getlocalValue("qmxgpsx"), text(""));
  EXPECT_EQ(store_->getlocalValue("QMXGPSY"), text(""));
  auto location = qmxNSLocation::getShareClass();
  location->setStrGpsX("113.9000000000");
  location->setStrGpsY("22.5000000000");
  // Coordinates alone are not enough: until setBGetOk(true) is called the lookup keeps answering
  // with an empty text, not with the position already set.
  EXPECT_EQ(store_->getlocalValue("qmxgpsx"), text(""));
  location->setBGetOk(true);
  EXPECT_EQ(store_->getlocalValue("qmxgpsx"), text("113.9000000000"));
  EXPECT_EQ(store_->getlocalValue("qmxgpsy"), text("22.5000000000"));
}

// Built-in and reserved names match in any letter case and in nothing else: not a byte
// that differs from a letter by the case bit alone, not a prefix or a longer name.
TEST_F(qmxHTTPDataTest, BuiltInAndReservedNamesMatchInAnyCaseOnly) {
  // Shared by both tables below; in the second one builtIn means "reserved".
  struct Case {
    std::string key;
    bool builtIn;
  };
  // The odd bytes share their low five bits with the letter they stand in for: \x14 with 'T'
  // (0x54), \xc1 with 'A' (0x41), \x0f with 'O' (0x4f). A comparison that masks bits without first
  // checking for a letter would accept them.
  const Case kBuiltIn[] = {
      {"maxcount", true},       {"MAXCOUNT", true},       {"maXcoUnT", true},       {"maxcoun", false},
      {"maxcounts", false},     {"maxcoun\x14", false},   {"m\xc1xcount", false},   {"maxc\x0funt", false},
      {"max count", false},     {"qmxgpsy", true},        {"QMXGPSX", true},        {"qmxgps\x19", false},
      {"webserverporT", true},  {"webserverpor", false},  {"webserve\x12port", false},
  };
  for (const Case& c : kBuiltIn) {
    SCOPED_TRACE(c.key);
    store_->setlocalValue(c.key, "stored");
    const std::optional<std::string> answered = store_->getlocalValue(c.key);
    if (c.builtIn) {
      // Built-in answers differ in kind (a count, a port, an empty position), so it is enough that
      // the stored text does not come back.
      EXPECT_NE(answered, text("stored"));
    } else {
      EXPECT_EQ(answered, text("stored"));
    }
  }

  // The same kinds of near miss for reserved names: \x03 for 'C', a carriage return (0x0d) for
  // 'M', one letter too few, one too many, and an inserted underscore.
  const Case kReserved[] = {
      {"QMXREQUESTCRC", true},   {"qmxrequestcrc", true},   {"QmxRequestUrl", true},   {"QMXREQUESTPARAM", true},
      {"QMXIPHONERESEND", true}, {"qmxIphoneReSend", true}, {"QMXREQUESTCR", false},   {"QMXREQUESTCRCS", false},
      {"QMXREQUEST\x03RC", false}, {"QMXREQUESTPARA\r", false}, {"QMXREQUEST_URL", false},
  };
  for (const Case& c : kReserved) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(qmxHTTPData::isHttpUseAddKey(c.key), c.builtIn);
  }
}

TEST_F(qmxHTTPDataTest, MaxCountComesFromTheSystemTable) {
  // The table is written after SetUp has created the store, so the count must be read when it is
  // asked for, not at construction.
  app_.writeStringsTable("qmxappsys", {{"qmxapp_maxcount", "50"}});
  EXPECT_EQ(store_->getlocalValue("maxcount"), text("50"));
}

TEST_F(qmxHTTPDataTest, DeviceIdentifierIsKeptPrivatelyAndStaysTheSame) {
  const std::optional<std::string> first = store_->getlocalValue("qmxudid");
  ASSERT_TRUE(first);
  // The form is a random (version 4) UUID in upper case: the third group starts with 4 and the
  // fourth with 8, 9, A or B. With its hyphens it is 36 characters long, which the size check
  // further down relies on.
  EXPECT_THAT(*first, testing::MatchesRegex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"));

  const std::string path =
      platform::FileUtil::join(platform::AppFolders::library(), qmxHTTPData::kDeviceIdentifierFileName);
  // Read and write for the owner only.
  EXPECT_EQ(testsupport::fileMode(path), 0600u);

  // A fresh store (a new launch) reads the same identifier.
  store_.reset();
  qmxHTTPData::freeShareInstance();
  EXPECT_EQ(qmxHTTPData::getShareInstance()->getlocalValue("QMXUDID"), first);

  // A damaged file is replaced by a new identifier, which is kept in turn.
  ASSERT_TRUE(platform::FileUtil::writeAtomically(path, std::string_view("not an identifier")));
  // The store is not freed between the damage and this lookup, so the file has to be read and
  // checked again on each request; an identifier remembered in memory would hide the damage.
  const std::optional<std::string> replaced = qmxHTTPData::getShareInstance()->getlocalValue("qmxudid");
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced, first);
  EXPECT_EQ(replaced->size(), 36u);
  // A second lookup must return the replacement, which shows that it was written back and is not
  // generated anew each time.
  EXPECT_EQ(qmxHTTPData::getShareInstance()->getlocalValue("qmxudid"), replaced);
}

// ---- tokens ----

TEST_F(qmxHTTPDataTest, AnswerTokensReachTheStoreThroughTheTokenSink) {
  // The parser knows the store only as a token sink, so both pointers must refer to the same
  // object.
  EXPECT_EQ(qmxTokenSink::getShareSink(), std::static_pointer_cast<qmxTokenSink>(store_));

  qmxNewMSParse answer;
  // The third number of the key selects the slot: 3 leads to "QMXTOKEN_3". The first two must
  // match the arguments of IsIphoneKey, here 4096 and 7.
  answer.setDictvalue(Dictionary{{"REQNO", qmxNewReqno::key(4096, 7, 3, 1)}, {"TOKEN", "tk-1"}});
  ASSERT_TRUE(answer.IsIphoneKey(4096, 7));
  EXPECT_EQ(store_->getlocalValue("QMXTOKEN_3"), text("tk-1"));

  // A later answer overwrites the token of its kind.
  answer.setDictvalue(Dictionary{{"REQNO", qmxNewReqno::key(4096, 8, 3, 1)}, {"TOKEN", "tk-2"}});
  ASSERT_TRUE(answer.IsIphoneKey(4096, 8));
  EXPECT_EQ(store_->getlocalValue("qmxtoken_3"), text("tk-2"));

  // With no store yet, a token creates one.
  store_.reset();
  qmxHTTPData::freeShareInstance();
  answer.setDictvalue(Dictionary{{"REQNO", qmxNewReqno::key(1, 2, 5, 0)}, {"TOKEN", "tk-3"}});
  ASSERT_TRUE(answer.IsIphoneKey(1, 2));
  EXPECT_EQ(qmxHTTPData::getShareInstance()->getlocalValue("QMXTOKEN_5"), text("tk-3"));
}

// ---- substitution ----

TEST_F(qmxHTTPDataTest, SubstitutionReplacesReferencesLeftToRightWithoutRescanning) {
  // The stored values are chosen as traps: "nest" contains another reference, "loop" cites itself,
  // and "both" exists among local and map values with different texts.
  store_->setlocalValue("name", "Li");
  store_->setlocalValue("nest", "($name)");
  store_->setlocalValue("loop", "<($loop)>");
  store_->setlocalValue("both", "local");
  const Dictionary map{{"a", "x"}, {"b", "y"}, {"both", "map"}};
  store_->setMapValue(&map);
  qmxKeyChain::save(kMobileKey, Value("13800000000"));

  struct Case {
    const char* why;
    std::string value;
    std::optional<std::string> want;  // nothing: the field is not sent
    bool metReference;
  };
  // The flag reports that a complete reference was met, even when its name is unknown. In
  // "($($name))" the name runs to the first bracket and is "($name", which is unknown; the scan
  // then continues behind that bracket, since resuming inside would give "($Li)". An opening
  // without a closing bracket is plain text.
  const Case cases[] = {
      {"plain text", "abc", "abc", false},
      {"a local value", "acct=($name)", "acct=Li", true},
      {"a built-in key in another case", "($MobileCode)", "13800000000", true},
      {"a map value when no local one", "($A)", "x", true},
      {"the local value before the map value", "($both)", "local", true},
      {"adjacent references", "($a)($b)", "xy", true},
      {"an unknown name stays", "p($zz)q", "p($zz)q", true},
      {"an inserted reference is not resolved", "[($nest)]", "[($name)]", true},
      {"a self-citing value does not recurse", "($loop)", "<($loop)>", true},
      {"the same reference in two cases", "($name)-($NAME)", "Li-Li", true},
      {"no closing bracket", "abc($name", "abc($name", false},
      {"a later reference without a closing bracket", "($name)($a", "Li($a", true},
      {"the name runs to the first bracket", "($($name))", "($($name))", true},
      {"an empty name", "($)", "($)", true},
      {"an empty value is left out", "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Dictionary destination;
    const Dictionary source{{"field", c.value}};
    EXPECT_EQ(qmxHTTPData::replaceValue(destination, &source, 0), c.metReference);
    // A null result means that the field is absent, which the table keeps apart from a field sent
    // with empty text.
    const Value* got = destination.find("field");
    EXPECT_EQ(got ? std::optional<std::string>(got->stringOrEmpty()) : std::nullopt, c.want);
  }
}

// The list is narrower than the returned flag: "unknown" holds a reference, but no value went into
// it, so only "cited" is reported.
TEST_F(qmxHTTPDataTest, SubstitutionReportsTheKeysThatReceivedValues) {
  store_->setlocalValue("pwd", "secret");
  const Dictionary source{{"plain", "1"}, {"cited", "($pwd)"}, {"unknown", "($none)"}};
  Dictionary destination;
  std::vector<std::string> substituted;
  qmxHTTPData::replaceValue(destination, &source, 0, &substituted);
  EXPECT_EQ(substituted, std::vector<std::string>{"cited"});
}

TEST_F(qmxHTTPDataTest, SendDictionaryLeavesOutReservedAndEmptyFields) {
  const Dictionary query{{"Action", "100"}, {"QMXREQUESTCRC", "1"}, {"qmxiphoneresend", "1"},
                         {"same", "query"}, {"empty", ""},          {"number", 5}};
  const Dictionary body{{"same", "body"}, {"extra", "2"}};
  Dictionary destination;
  // Both sources fill the same destination, so the order matters: the body comes second and its
  // "same" replaces the one from the query. A null source adds nothing and clears nothing.
  EXPECT_FALSE(qmxHTTPData::replaceValue(destination, &query, 0));
  EXPECT_FALSE(qmxHTTPData::replaceValue(destination, &body, 0));
  EXPECT_FALSE(qmxHTTPData::replaceValue(destination, nullptr, 0));
  EXPECT_EQ(entryTexts(destination),
            (EntryTexts{{"Action", "100"}, {"same", "body"}, {"number", "5"}, {"extra", "2"}}));
}

// ---- answering requested keys ----

TEST_F(qmxHTTPDataTest, RequestedKeysAreAnsweredUpperCasedOrEchoed) {
  // Each entry takes a different route: a local value, a built-in key that beats a stored one, a
  // name found only among the map values, and a reserved name that is dropped.
  store_->setlocalValue("acct", "123");
  const Dictionary map{{"maponly", "m"}};
  store_->setMapValue(&map);
  const Dictionary devicemodel{{"DEVICEMODEL", "stored"}};
  store_->setLocalValue(&devicemodel);

  const Dictionary requested{
      {"acct", ""}, {"devicemodel", ""}, {"qmxgpsx", ""}, {"maponly", "page"}, {"QMXREQUESTURL", "/x"}};
  Dictionary destination;
  EXPECT_TRUE(qmxHTTPData::getlocalValue(destination, &requested, 0));
  EXPECT_EQ(entryTexts(destination), (EntryTexts{{"ACCT", "123"},
                                                 {"DEVICEMODEL", "iPad9.3"},
                                                 {"QMXGPSX", ""},
                                                 // Map values are not consulted here.
                                                 {"MAPONLY", "page"}}));

  const Dictionary unknown{{"who", "echo"}};
  Dictionary echoed;
  // An echoed field is still written under its upper-cased name, but it does not count as
  // answered, so the result is false.
  EXPECT_FALSE(qmxHTTPData::getlocalValue(echoed, &unknown, 0));
  EXPECT_EQ(entryTexts(echoed), (EntryTexts{{"WHO", "echo"}}));
  EXPECT_FALSE(qmxHTTPData::getlocalValue(echoed, nullptr, 0));
}

// ---- hooks ----

TEST_F(qmxHTTPDataTest, WithoutHooksEveryFieldIsCopiedAndNothingElseHappens) {
  // Names that trigger hooks elsewhere are ordinary fields here: with no hook registered,
  // "signature" keeps its "1" although an "original" is present.
  const Dictionary source{{"Action", "1"}, {"signature", "1"}, {"original", "o"}, {"qmxfiledata", "f"}};
  EXPECT_EQ(entryTexts(sent(source)),
            (EntryTexts{{"Action", "1"}, {"signature", "1"}, {"original", "o"}, {"qmxfiledata", "f"}}));
  EXPECT_FALSE(store_->callSetlocalValueExten(source));
  EXPECT_EQ(store_->callHttpGetSignatureData(source), std::nullopt);
}

TEST_F(qmxHTTPDataTest, LoginInfoAndValueHookAnswerBeforeTheStore) {
  std::vector<int64_t> tokenTypes;
  hook("getHTTPJYLoginInfo:", [&](const std::any& type, const std::any&) {
    tokenTypes.push_back(platform::anyValue(type).longLongValue());
    return std::any(std::string("login-") + platform::anyValue(type).description());
  });
  std::vector<std::string> asked;
  hook("getlocalValueExten:withJyLoginInfo:", [&](const std::any& key, const std::any& info) {
    const std::string name = platform::anyValue(key).stringOrEmpty();
    asked.push_back(name + "@" + platform::anyValue(info).stringOrEmpty());
    // An empty std::any means "no answer" and sends the lookup on to the store, which is why
    // "other" still resolves to "local".
    return platform::equalsIgnoringCase(name, "acct") ? std::any(Value("from-host")) : std::any();
  });
  store_->setlocalValue("acct", "local");
  store_->setlocalValue("other", "local");

  EXPECT_EQ(entryTexts(sent(Dictionary{{"a", "($acct)/($other)/($ACCT)"}}, 2)),
            (EntryTexts{{"a", "from-host/local/from-host"}}));
  // Three references cause only two questions: "ACCT" differs from "acct" in case alone, so the
  // first answer is reused within the same call. The login info passed along carries the token
  // type, here 2.
  EXPECT_EQ(asked, (std::vector<std::string>{"acct@login-2", "other@login-2"}));

  Dictionary answered;
  const Dictionary requested{{"acct", ""}, {"other", ""}};
  qmxHTTPData::getlocalValue(answered, &requested, 4);
  EXPECT_EQ(entryTexts(answered), (EntryTexts{{"ACCT", "from-host"}, {"OTHER", "local"}}));
  // One entry for each call shows that the login info is fetched once per request and not once per
  // key.
  EXPECT_EQ(tokenTypes, (std::vector<int64_t>{2, 4}));

  // An empty source asks for the login info and nothing else.
  asked.clear();
  EXPECT_TRUE(sent(Dictionary{}, 6).empty());
  EXPECT_EQ(tokenTypes.back(), 6);
  EXPECT_TRUE(asked.empty());
}

// A true answer from isNeedFilterAction: sends every field without asking isHttpFilterKey:. With
// no answer, each key is put to the filter, and a true answer there leaves that field out.
TEST_F(qmxHTTPDataTest, FilterHooksDecideWhichFieldsAreSent) {
  Value actionSeen;
  bool copyAll = false;
  hook("isNeedFilterAction:", [&](const std::any& action, const std::any&) {
    actionSeen = platform::anyValue(action);
    return copyAll ? std::any(Value(true)) : std::any();
  });
  hook("isHttpFilterKey:", [&](const std::any& key, const std::any&) {
    return platform::anyValue(key).stringOrEmpty() == "secret" ? std::any(Value(true)) : std::any();
  });
  const Dictionary source{{"ACTION", "20106"}, {"secret", "s"}, {"kept", "k"}};

  EXPECT_EQ(entryTexts(sent(source)), (EntryTexts{{"ACTION", "20106"}, {"kept", "k"}}));
  EXPECT_EQ(actionSeen, Value("20106"));
  // One question for each of the three fields; the count must stay at 3 after the second send,
  // where copyAll bypasses the filter.
  EXPECT_EQ(calls("isHttpFilterKey:"), 3);

  copyAll = true;
  EXPECT_EQ(sent(source).size(), 3u);
  EXPECT_EQ(calls("isHttpFilterKey:"), 3);
  EXPECT_EQ(calls("isNeedFilterAction:"), 2);

  sent(Dictionary{{"k", "v"}});
  // Without an action field the hook is still called, with a null value.
  EXPECT_TRUE(actionSeen.isNull());
}

// The hooks run in a fixed order: file data, signature, then replace. The fourth case depends on
// it, because the "original" to be signed exists only after the file hook's dictionary has been
// merged.
TEST_F(qmxHTTPDataTest, FileDataSignatureAndReplaceHooksWorkOnTheSendDictionary) {
  struct Case {
    const char* why;
    Dictionary source;
    std::any fileAnswer;
    std::any signatureAnswer;
    EntryTexts want;
    // Expected calls for this case alone; the fixture's counters keep growing through the loop, so
    // differences are compared.
    int fileCalls;
    int signatureCalls;
  };
  const Case cases[] = {
      {"text answers replace the fields",
       Dictionary{{"QmxFileData", "raw"}, {"Signature", "1"}, {"original", "abc"}},
       Value("packed"),
       Value("signed:abc"),
       {{"QmxFileData", "packed"}, {"Signature", "signed:abc"}, {"original", "abc"}, {"replaced", "yes"}},
       1,
       1},
      {"dictionary answers are merged",
       Dictionary{{"qmxfiledata", "raw"}, {"signature", "1"}, {"original", "o"}},
       Value(Dictionary{{"size", "3"}}),
       Value(Dictionary{{"sig", "s"}, {"alg", "md5"}}),
       {{"qmxfiledata", "raw"},
        {"signature", "1"},
        {"original", "o"},
        {"size", "3"},
        {"sig", "s"},
        {"alg", "md5"},
        {"replaced", "yes"}},
       1,
       1},
      {"other answers change nothing",
       Dictionary{{"qmxfiledata", "raw"}, {"signature", "1"}, {"original", "o"}},
       Value(5),
       std::any(),
       {{"qmxfiledata", "raw"}, {"signature", "1"}, {"original", "o"}, {"replaced", "yes"}},
       1,
       1},
      {"an empty original added by the file hook is signed",
       Dictionary{{"qmxfiledata", "raw"}, {"signature", "1"}},
       Value(Dictionary{{"original", ""}}),
       Value("s-empty"),
       {{"qmxfiledata", "raw"}, {"signature", "s-empty"}, {"original", ""}, {"replaced", "yes"}},
       1,
       1},
      {"no original, no signature call; empty file data, no file call",
       Dictionary{{"qmxfiledata", ""}, {"signature", ""}},
       Value("never"),
       Value("never"),
       {{"replaced", "yes"}},
       0,
       0},
  };
  // The hooks are registered once and read these variables when called, so both must be set before
  // each send.
  std::any fileAnswer;
  std::any signatureAnswer;
  hook("qmxDealFileData:", [&](const std::any& destination, const std::any&) {
    EXPECT_NE(platform::anyDictionary(destination), nullptr);
    return fileAnswer;
  });
  hook("qmxSignatureData:", [&](const std::any&, const std::any&) { return signatureAnswer; });
  hook("qmxReplaceData:", [&](const std::any& destination, const std::any&) {
    // Runs last, on the finished dictionary, and may change it in place.
    if (platform::Dictionary* d = platform::anyDictionary(destination)) d->set("replaced", "yes");
    return std::any();
  });
  int fileCalls = 0;
  int signatureCalls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fileAnswer = c.fileAnswer;
    signatureAnswer = c.signatureAnswer;
    EXPECT_EQ(entryTexts(sent(c.source)), c.want);
    EXPECT_EQ(calls("qmxDealFileData:") - fileCalls, c.fileCalls);
    EXPECT_EQ(calls("qmxSignatureData:") - signatureCalls, c.signatureCalls);
    fileCalls = calls("qmxDealFileData:");
    signatureCalls = calls("qmxSignatureData:");
  }
  // One call for each of the five cases, including the last, where neither of the other two hooks
  // ran.
  EXPECT_EQ(calls("qmxReplaceData:"), 5);
}

// The request for a signature depends on the source's field, not on what reached the destination.
// The filter drops "signature", yet the hook receives "o" and its answer "signed:o" creates the
// field.
TEST_F(qmxHTTPDataTest, ASignatureFieldLeftOutByTheFilterStillAsksForASignature) {
  hook("isHttpFilterKey:", [](const std::any& key, const std::any&) {
    return platform::anyValue(key).stringOrEmpty() == "signature" ? std::any(Value(true)) : std::any();
  });
  hook("qmxSignatureData:", [](const std::any& original, const std::any&) {
    return std::any(Value("signed:" + platform::anyValue(original).stringOrEmpty()));
  });
  EXPECT_EQ(entryTexts(sent(Dictionary{{"signature", "1"}, {"original", "o"}})),
            (EntryTexts{{"original", "o"}, {"signature", "signed:o"}}));
}

TEST_F(qmxHTTPDataTest, RouteHooksAnswerThroughTheStore) {
  hook("setlocalValueExten:", [](const std::any& values, const std::any&) {
    // No answer is reported as false by callSetlocalValueExten, so a hook needs to return a value
    // only when it has handled the dictionary.
    return platform::anyValue(values).asDictionary()->contains("ok") ? std::any(Value(true)) : std::any();
  });
  hook("qmxHttpGetSignatureData:", [](const std::any& values, const std::any&) {
    // The hook works on a copy and hands it back as its answer, so the caller's dictionary is not
    // changed.
    Dictionary answer = *platform::anyValue(values).asDictionary();
    answer.set("SIGN", "s");
    return std::any(Value(answer));
  });
  EXPECT_TRUE(store_->callSetlocalValueExten(Dictionary{{"ok", "1"}}));
  EXPECT_FALSE(store_->callSetlocalValueExten(Dictionary{{"no", "1"}}));
  const std::optional<Dictionary> signature = store_->callHttpGetSignatureData(Dictionary{{"A", "1"}});
  ASSERT_TRUE(signature);
  EXPECT_EQ(entryTexts(*signature), (EntryTexts{{"A", "1"}, {"SIGN", "s"}}));
}

TEST_F(qmxHTTPDataTest, HooksMayCallBackIntoTheStore) {
  // Every hook runs without the store's lock: a hook that reads and writes the store
  // while the store is working must not block.
  hook("getlocalValueExten:withJyLoginInfo:", [this](const std::any& key, const std::any&) {
    store_->setlocalValue("seen", platform::anyValue(key).stringOrEmpty());
    const Dictionary map{{"touched", "1"}};
    store_->setMapValue(&map);
    return std::any();
  });
  hook("qmxReplaceData:", [this](const std::any& destination, const std::any&) {
    // The value hook writes the same map key each time, so the size is 1 however often it ran.
    platform::anyDictionary(destination)->set("map", store_->getMapValue().size());
    Dictionary nested;
    const Dictionary requested{{"seen", ""}};
    // This nested request triggers the value hook again, now for the key "seen". The hook
    // overwrites the earlier "name" with "seen" before the store is read, hence the expected
    // "seen".
    qmxHTTPData::getlocalValue(nested, &requested, 0);
    platform::anyDictionary(destination)->set("nested", nested["SEEN"]);
    return std::any();
  });
  store_->setlocalValue("name", "Li");
  EXPECT_EQ(entryTexts(sent(Dictionary{{"f", "($name)"}})),
            (EntryTexts{{"f", "Li"}, {"map", "1"}, {"nested", "seen"}}));
}

// ---- threads ----

TEST_F(qmxHTTPDataTest, ValuesWrittenFromManyThreadsAreAllKept) {
  // Keys have the form k<thread>_<index>, so no two threads share one and 8 * 100 = 800 entries
  // must remain; a smaller count would mean that a concurrent write was lost.
  constexpr int kThreads = 8;
  constexpr int kValues = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      auto store = qmxHTTPData::getShareInstance();
      for (int i = 0; i < kValues; ++i) {
        const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        store->setlocalValue(key, std::to_string(i));
        const Dictionary map{{key, std::to_string(i)}};
        store->setMapValue(&map);
        Dictionary destination;
        // Each thread reads its own value back through a reference at once, while the others are
        // still writing, so lookups and writes overlap.
        const Dictionary source{{"v", "($" + key + ")"}};
        qmxHTTPData::replaceValue(destination, &source, 0);
        EXPECT_EQ(destination["v"], Value(std::to_string(i)));
        (void)store->getMapValue();
      }
    });
  }
  // All threads must be joined before the totals are read, and a std::thread destroyed while still
  // joinable would end the process.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(store_->getMapValue().size(), static_cast<size_t>(kThreads * kValues));
  EXPECT_EQ(store_->getlocalValue("K7_99"), text("99"));
}

}  // namespace
