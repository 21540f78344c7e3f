/*
 * Checks calling a method by its text name on an object, with up to two arguments. The fixture
 * registers handlers for a small host class in the process-wide method registry, and each test
 * calls them through qmxperformSelector and looks at the returned std::any. An empty result stands
 * for a missing receiver, an unknown name or a handler that returned nothing. Other tests attach
 * handlers to one object to show that they come before the class's and run on the calling thread.
 */
#include "Kestrum/base/qmxPerformSelector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/core/MethodRegistry.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

using platform::MethodRegistry;
using platform::Object;
using platform::Value;

namespace {

// Has no methods of its own: what it answers to is decided entirely by the handlers the tests
// register.
class qmxPerformSelectorTestHost : public Object {
 public:
  QMX_OBJECT(qmxPerformSelectorTestHost, Object)
};

// Has to match the class name above exactly, since handlers registered under this text are meant
// to be found for instances of that class.
constexpr const char* kClass = "qmxPerformSelectorTestHost";

class qmxPerformSelectorTest : public testing::Test {
 protected:
  void SetUp() override {
    auto& registry = MethodRegistry::shared();
    registry.addMethod(kClass, "OnReturnBack", [](Object&, const std::any&, const std::any&) {
      return std::any(Value("back"));
    });
    // Hands its argument back, so the test sees what arrived and what came out.
    registry.addMethod(kClass, "OnToolbarMenuClick:", [](Object&, const std::any& a1, const std::any&) { return a1; });
    registry.addMethod(kClass, "qmxWebViewShowAlert:option:", [](Object&, const std::any& a1, const std::any& a2) {
      // Joining both arguments in order makes swapped or lost ones visible, as in "msg/frame".
      return std::any(Value(platform::anyValue(a1).description() + "/" + platform::anyValue(a2).description()));
    });
  }
  void TearDown() override {
    // The registry outlives the fixture, so class handlers left behind would still answer in later
    // tests.
    auto& registry = MethodRegistry::shared();
    for (const char* name : {"OnReturnBack", "OnToolbarMenuClick:", "qmxWebViewShowAlert:option:", "OnTap:"}) {
      registry.removeMethod(kClass, name);
    }
  }

  std::shared_ptr<qmxPerformSelectorTestHost> host_ = std::make_shared<qmxPerformSelectorTestHost>();
};

TEST_F(qmxPerformSelectorTest, PerformsByFullNameWithZeroOneOrTwoArguments) {
  struct Case {
    const char* why;
    const char* name;
    int arguments;
    std::any a1, a2;
    // Keeps "no result at all" apart from a result whose description is an empty text.
    std::optional<std::string> want;  // description of the result; nothing for an empty result
  };
  // The colons are part of the name: one per argument, and the whole text has to match.
  // "OnReturnBack:" therefore finds nothing even though "OnReturnBack" is registered.
  const Case cases[] = {
      {"no argument", "OnReturnBack", 0, {}, {}, "back"},
      {"one argument, colon included", "OnToolbarMenuClick:", 1, Value(7), {}, "7"},
      {"two arguments", "qmxWebViewShowAlert:option:", 2, Value("msg"), Value("frame"), "msg/frame"},
      {"one-argument method named without its colon", "OnToolbarMenuClick", 1, Value(7), {}, std::nullopt},
      {"colon added to an argument-less method", "OnReturnBack:", 1, Value(7), {}, std::nullopt},
      {"second colon part missing", "qmxWebViewShowAlert:", 1, Value("msg"), {}, std::nullopt},
      {"method the receiver lacks", "OnBtnClose", 0, {}, {}, std::nullopt},
      {"empty name", "", 0, {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::any result;
    // The number of arguments picks the overload, so each of the three forms is run.
    switch (c.arguments) {
      case 0: result = qmxperformSelector(host_, c.name); break;
      case 1: result = qmxperformSelector(host_, c.name, c.a1); break;
      default: result = qmxperformSelector(host_, c.name, c.a1, c.a2); break;
    }
    if (!c.want) {
      EXPECT_FALSE(result.has_value());
    } else {
      // Ends the test here if the result is empty, before its content is read.
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(platform::anyValue(result).description(), *c.want);
    }
  }
}

TEST_F(qmxPerformSelectorTest, MissingReceiverGivesNothing) {
  std::shared_ptr<qmxPerformSelectorTestHost> none;
  EXPECT_FALSE(qmxperformSelector(none, "OnReturnBack").has_value());
  EXPECT_FALSE(qmxperformSelector(none, "OnToolbarMenuClick:", Value(1)).has_value());
  // The cast gives the null a pointer type, so the raw-pointer form is covered beside the
  // shared_ptr form.
  EXPECT_FALSE(qmxperformSelector(static_cast<Object*>(nullptr), "qmxWebViewShowAlert:option:", Value(1), Value(2))
                   .has_value());
}

TEST_F(qmxPerformSelectorTest, ResultComesBackUnchanged) {
  // An object result is the same object, not a copy.
  auto other = std::make_shared<qmxPerformSelectorTestHost>();
  std::any result = qmxperformSelector(host_, "OnToolbarMenuClick:", platform::objectArg(other));
  EXPECT_EQ(platform::anyObject(result), other);

  // A dictionary handed by pointer is the caller's own (request header fillers add fields to it).
  MethodRegistry::shared().addMethod(*host_, "OnTap:", [](Object&, const std::any& a1, const std::any&) {
    if (auto* fields = platform::anyDictionary(a1)) fields->set("Added", Value(1));
    return std::any();
  });
  platform::Dictionary fields;
  // The handler returns an empty std::any, which looks the same as a method that was not found.
  // The field checked next is what proves that it ran and wrote to the caller's dictionary.
  EXPECT_FALSE(qmxperformSelector(host_, "OnTap:", std::any(&fields)).has_value());
  EXPECT_EQ(fields["Added"].intValue(), 1);
}

TEST_F(qmxPerformSelectorTest, ObjectMethodWinsOverClassMethodForThatObjectOnly) {
  // Registering with the object instead of the class name limits the handler to this one instance;
  // the sibling below still gets the class's "back".
  MethodRegistry::shared().addMethod(*host_, "OnReturnBack", [](Object&, const std::any&, const std::any&) {
    return std::any(Value("own"));
  });
  auto sibling = std::make_shared<qmxPerformSelectorTestHost>();
  EXPECT_EQ(platform::anyValue(qmxperformSelector(host_, "OnReturnBack")).description(), "own");
  EXPECT_EQ(platform::anyValue(qmxperformSelector(sibling, "OnReturnBack")).description(), "back");
}

TEST_F(qmxPerformSelectorTest, RunsOnTheCallersThread) {
  std::thread::id ranOn;
  // The handler writes to a local of this test, so it must not be called once the test body has
  // ended.
  MethodRegistry::shared().addMethod(*host_, "OnTap:", [&ranOn](Object&, const std::any&, const std::any&) {
    ranOn = std::this_thread::get_id();
    return std::any(Value(true));
  });
  std::thread::id caller;
  std::any result;
  std::thread worker([&] {
    caller = std::this_thread::get_id();
    result = qmxperformSelector(host_, "OnTap:", Value(1));
  });
  worker.join();
  // Reading is fine only after the join. If the handler had not run, ranOn would still be the
  // empty id and differ from the caller's.
  EXPECT_EQ(ranOn, caller);
  EXPECT_TRUE(platform::anyValue(result).boolValue());
}

}  // namespace
