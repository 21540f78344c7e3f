/*
 * Checks a registry that maps selector strings to callables, kept either for a class name or for a
 * single object. A call looks first at the receiver's own methods and then at each class up its
 * chain to Object, and an absent method or receiver yields an empty result. Arguments and results
 * travel as std::any, which a few helpers turn into values, dictionaries or objects. Most tests
 * use the fixture's own registry; the one on methods that end with their object goes through the
 * shared one.
 */
#include "platform/core/MethodRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Methods for this class are registered under the name given to the macro, so the strings in the
// tests must match it letter for letter.
class qmxTestChannel : public Object {
 public:
  QMX_OBJECT(qmxTestChannel, Object)
};

// Has no class methods in most tests, so lookups on it show whether the parent class is reached.
class qmxTestSubChannel : public qmxTestChannel {
 public:
  QMX_OBJECT(qmxTestSubChannel, qmxTestChannel)
};

// Shares only Object with the two classes above, so a method of theirs must never be found on it.
class qmxTestOther : public Object {
 public:
  QMX_OBJECT(qmxTestOther, Object)
};

// A private registry per test keeps methods from leaking between cases.
class MethodRegistryTest : public ::testing::Test {
 protected:
  MethodRegistry registry;

  // Builds a method that ignores its receiver and arguments and answers with a fixed text, so the
  // result tells which registration was chosen. The text is captured by copy and outlives the
  // caller's string.
  static MethodRegistry::Method returns(std::string text) {
    return [text](Object&, const std::any&, const std::any&) { return std::any(Value(text)); };
  }
  // A missing method gives an empty any, which ends here as "". The methods called through this
  // helper answer with non-empty texts, so "" means that nothing was found.
  std::string call(Object* o, std::string_view selector) {
    return anyValue(registry.perform(o, selector)).stringOrEmpty();
  }
};

TEST_F(MethodRegistryTest, LookupFollowsObjectThenClassChain) {
  auto channel = std::make_shared<qmxTestChannel>();
  auto sub = std::make_shared<qmxTestSubChannel>();
  auto other = std::make_shared<qmxTestOther>();
  registry.addMethod("qmxTestChannel", "addQmxCommHead:", returns("class"));
  registry.addMethod("Object", "OnReturnBack", returns("root"));
  // The same selector now exists for the parent class and for this one object, and the object's
  // own method has to win.
  registry.addMethod(*sub, "addQmxCommHead:", returns("object"));
  struct Case {
    const char* why;
    Object* receiver;
    const char* selector;
    const char* expected;  // "" = nothing
  };
  const Case kCases[] = {
      {"class method on an instance", channel.get(), "addQmxCommHead:", "class"},
      {"object method wins over the class", sub.get(), "addQmxCommHead:", "object"},
      {"unrelated class lacks it", other.get(), "addQmxCommHead:", ""},
      {"method added to Object reaches every object", other.get(), "OnReturnBack", "root"},
      {"without the colon is another method", channel.get(), "addQmxCommHead", ""},
      {"with a colon is another method", other.get(), "OnReturnBack:", ""},
      {"missing receiver", nullptr, "OnReturnBack", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The expected text serves twice: an empty one also means that responds() must say no.
    EXPECT_EQ(registry.responds(c.receiver, c.selector), *c.expected != '\0');
    EXPECT_EQ(call(c.receiver, c.selector), c.expected);
  }
  auto sibling = std::make_shared<qmxTestSubChannel>();  // the object method is its own
  EXPECT_EQ(call(sibling.get(), "addQmxCommHead:"), "class");
}

TEST_F(MethodRegistryTest, ArgumentsReachTheMethodAndItsResultComesBackUnchanged) {
  auto channel = std::make_shared<qmxTestChannel>();
  // The dictionary arrives as a pointer inside the any, so what is set here shows in the caller's
  // own dictionary.
  registry.addMethod("qmxTestChannel", "addQmxCommHead:", [](Object& self, const std::any& a1, const std::any&) {
    Dictionary* request = anyDictionary(a1);
    if (request) request->set("owner", Value(std::string(self.className())));
    return std::any();
  });
  registry.addMethod("qmxTestChannel", "getlocalValueExten:withJyLoginInfo:",
                     [](Object&, const std::any& key, const std::any& info) {
                       return std::any(Value(anyValue(key).stringOrEmpty() + "/" + anyValue(info).description()));
                     });
  Dictionary request{{"action", "46"}};
  // The method returns nothing, so an empty result alone could also mean that it was not found;
  // the "owner" entry checked next proves that it ran.
  EXPECT_FALSE(registry.perform(channel.get(), "addQmxCommHead:", &request).has_value());
  EXPECT_EQ(request["owner"], Value("qmxTestChannel"));
  // A Value and a plain int are passed side by side. The method turns both into text, so "k" and 3
  // come back as "k/3".
  std::any result = registry.perform(channel.get(), "getlocalValueExten:withJyLoginInfo:", Value("k"), 3);
  EXPECT_EQ(anyValue(result), Value("k/3"));
}

TEST_F(MethodRegistryTest, ObjectArgumentsAndHelpers) {
  auto box = std::make_shared<qmxTestOther>();
  std::any arg = objectArg(box);
  EXPECT_EQ(anyObject(arg), box);
  EXPECT_EQ(anyObject(std::any(Value("x"))), nullptr);
  // A null object becomes an empty any, the same as passing no argument.
  EXPECT_FALSE(objectArg(nullptr).has_value());
  struct Case {
    const char* why;
    std::any in;
    Value expected;
  };
  // std::any is read back by its exact stored type, so an int, a bool, a std::string and a C
  // string are separate cases. An empty any and an object both give the empty value.
  const Case kCases[] = {
      {"nil", std::any(), Value()},
      {"int", std::any(7), Value(7)},
      {"bool", std::any(true), Value(true)},
      {"text", std::any(std::string("62")), Value("62")},
      {"c text", std::any("1"), Value("1")},
      {"value", std::any(Value(2.5)), Value(2.5)},
      {"object is no value", arg, Value()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(anyValue(c.in), c.expected);
  }
}

TEST_F(MethodRegistryTest, PerObjectMethodsGoWithTheirObject) {
  // Kept outside the inner scope so that it can be compared after the object is gone.
  uint64_t id;
  {
    auto o = std::make_shared<qmxTestOther>();
    id = o->objectId();
    // Uses the shared registry because the free function responds() below is not given one.
    MethodRegistry::shared().addMethod(*o, "OnTap:", returns("tap"));
    EXPECT_TRUE(responds(o, "OnTap:"));
  }
  // Ids are never reused, so nothing could find it; the entry itself must be gone too.
  auto later = std::make_shared<qmxTestOther>();
  EXPECT_NE(later->objectId(), id);
  EXPECT_FALSE(responds(later, "OnTap:"));
}

// Many selectors, some alike but for a letter or two, of every length a hook name has:
// each held one is found and each other one is not, also after half of them went.
TEST_F(MethodRegistryTest, ManySelectorsAreFoundExactlyWhileHeld) {
  auto channel = std::make_shared<qmxTestChannel>();
  std::vector<std::string> held;
  std::vector<std::string> never;
  for (size_t length = 1; length <= 40; ++length) {
    for (const char letter : {'a', 'b', 'q'}) {
      std::string name(length, 'x');
      // Changes one letter a quarter of the way in, so names of one length differ at a single
      // place: length 8 gives "xxaxxxxx", "xxbxxxxx" and "xxqxxxxx". The a and b forms are
      // registered and the q form never is, which makes 80 held names and 40 absent ones before
      // the extra ones below.
      name[length / 4] = letter;
      (letter == 'q' ? never : held).push_back(name + ":");
    }
  }
  for (const char* name : {"getHTTPJYLoginInfo:", "isNeedFilterAction:", "isHttpFilterKey:", "qmxReplaceData:"}) {
    held.emplace_back(name);
  }
  never.insert(never.end(), {"getlocalValueExten:withJyLoginInfo:", "qmxSignatureData:", "addQmxCommHead:", ""});
  // Each method answers with its own selector, so a lookup that lands on a similar name gives the
  // wrong text and fails.
  for (const std::string& name : held) registry.addMethod("qmxTestChannel", name, returns(name));

  // Expects the names from index keptFrom onwards to be found and the earlier ones to be gone; 0
  // means that all are still there.
  const auto check = [&](size_t keptFrom) {
    for (size_t i = 0; i < held.size(); ++i) {
      SCOPED_TRACE(held[i]);
      const bool kept = i >= keptFrom;
      EXPECT_EQ(registry.responds(channel.get(), held[i]), kept);
      EXPECT_EQ(call(channel.get(), held[i]), kept ? held[i] : "");
    }
    for (const std::string& name : never) {
      SCOPED_TRACE(name);
      EXPECT_FALSE(registry.responds(channel.get(), name));
    }
  };
  check(0);
  // There are 84 held names, so the first 42 go: both forms of lengths 1 to 21. The longer ones
  // and the four added by hand must stay.
  const size_t half = held.size() / 2;
  for (size_t i = 0; i < half; ++i) EXPECT_TRUE(registry.removeMethod("qmxTestChannel", held[i]));
  check(half);
}

TEST_F(MethodRegistryTest, RemovingAndReplacingMethods) {
  auto o = std::make_shared<qmxTestChannel>();
  registry.addMethod("qmxTestChannel", "m", returns("1"));
  registry.addMethod("qmxTestChannel", "m", returns("2"));
  EXPECT_EQ(call(o.get(), "m"), "2");
  // Removal takes the selector away altogether; the replaced method "1" does not come back, and a
  // second removal has nothing to report.
  EXPECT_TRUE(registry.removeMethod("qmxTestChannel", "m"));
  EXPECT_FALSE(registry.removeMethod("qmxTestChannel", "m"));
  EXPECT_FALSE(registry.responds(o.get(), "m"));
  registry.addMethod(*o, "m", returns("own"));
  EXPECT_TRUE(registry.removeMethod(*o, "m"));
  EXPECT_EQ(call(o.get(), "m"), "");
}

// A selector stays found while any class or object still has it, however the others that
// had it went: replaced, removed, or gone with their object.
TEST_F(MethodRegistryTest, ASelectorStaysFoundWhileAnyHolderKeepsIt) {
  auto channel = std::make_shared<qmxTestChannel>();
  auto other = std::make_shared<qmxTestOther>();
  registry.addMethod("qmxTestChannel", "m", returns("class"));
  registry.addMethod("qmxTestChannel", "m", returns("class again"));  // replaced: still one holder
  registry.addMethod("qmxTestOther", "m", returns("other"));
  {
    auto passing = std::make_shared<qmxTestOther>();
    registry.addMethod(*passing, "m", returns("own"));
    // Drops the methods by object id while the object still exists, so the call itself is what
    // takes this holder away.
    registry.forgetObject(passing->objectId());
  }
  // Two of the three holders are now gone, and the method on qmxTestChannel must still be reached.
  EXPECT_TRUE(registry.removeMethod("qmxTestOther", "m"));
  EXPECT_EQ(call(channel.get(), "m"), "class again");
  EXPECT_EQ(call(other.get(), "m"), "");
  EXPECT_TRUE(registry.removeMethod("qmxTestChannel", "m"));
  EXPECT_FALSE(registry.responds(channel.get(), "m"));
  // Adding the selector after its last holder went must make it findable again, but only on this
  // object.
  registry.addMethod(*other, "m", returns("own"));
  EXPECT_EQ(call(other.get(), "m"), "own");
  EXPECT_EQ(call(channel.get(), "m"), "");
}

TEST_F(MethodRegistryTest, MethodMayRegisterAndPerformWhileRunning) {
  auto o = std::make_shared<qmxTestChannel>();
  // The running method calls back into the registry, both to add and to perform. A plain mutex
  // held by perform() during the call would lock up here.
  registry.addMethod("qmxTestChannel", "outer", [this](Object& self, const std::any&, const std::any&) {
    registry.addMethod("qmxTestChannel", "inner", returns("inner"));
    return registry.perform(&self, "inner");
  });
  EXPECT_EQ(call(o.get(), "outer"), "inner");
}

TEST_F(MethodRegistryTest, ConcurrentRegistrationAndLookup) {
  auto o = std::make_shared<qmxTestSubChannel>();
  // Registered before the threads start, so it must be found in every round while the others add
  // methods around it.
  registry.addMethod("qmxTestChannel", "stable", returns("s"));
  std::atomic<int> misses{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // The thread number keeps the names apart, so each thread looks up only what it has just
        // added itself.
        std::string sel = "m" + std::to_string(t) + "_" + std::to_string(i);
        // Even threads add to the receiver's own class and odd ones to its parent, so both steps
        // of the chain are searched while they change.
        registry.addMethod(t % 2 ? std::string_view("qmxTestChannel") : std::string_view("qmxTestSubChannel"), sel,
                           returns(sel));
        if (call(o.get(), "stable") != "s" || call(o.get(), sel) != sel) ++misses;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(misses, 0);
}

}  // namespace
}  // namespace platform
