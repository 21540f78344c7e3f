/*
 * Checks what the common base class offers its subclasses: class names and their chain, unique
 * ids, typed shared pointers and a description. Two small classes declare their parents through a
 * macro, which gives a chain of three names to test against.
 */
#include "platform/core/Object.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

class Base : public Object {
 public:
  QMX_OBJECT(Base, Object)
};

class Derived : public Base {
 public:
  QMX_OBJECT(Derived, Base)
};

TEST(ObjectTest, ClassChainRunsFromTheMostDerivedClassToObject) {
  auto d = std::make_shared<Derived>();
  EXPECT_EQ(d->className(), "Derived");
  EXPECT_EQ(d->classChain(), (std::vector<std::string_view>{"Derived", "Base", "Object"}));
  EXPECT_TRUE(d->isKindOf("Base"));
  // Kinship runs upwards only: a base object is not of the derived kind.
  EXPECT_FALSE(std::make_shared<Base>()->isKindOf("Derived"));
  EXPECT_EQ(std::make_shared<Object>()->classChain(), std::vector<std::string_view>{"Object"});
}

TEST(ObjectTest, IdsAreUniqueAndNeverReused) {
  std::set<uint64_t> ids;
  for (int i = 0; i < 100; ++i) {
    auto o = std::make_shared<Base>();  // freed at once; its address may come back, its id may not
    EXPECT_NE(o->objectId(), 0u);
    EXPECT_TRUE(ids.insert(o->objectId()).second);
  }
}

TEST(ObjectTest, SharedAsGivesTheSubclassOrNothing) {
  auto d = std::make_shared<Derived>();
  // Seen as the base type, so the cast has to go by the real class of the object.
  Object& plain = *d;
  EXPECT_EQ(plain.sharedAs<Base>(), d);
  EXPECT_EQ(std::make_shared<Base>()->sharedAs<Derived>(), nullptr);
  // No shared pointer owns an object on the stack, so the answer is null, not an exception.
  Derived onStack;
  EXPECT_EQ(onStack.sharedAs<Derived>(), nullptr);
}

TEST(ObjectTest, DescriptionNamesTheClass) {
  auto d = std::make_shared<Derived>();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; the address after it changes from run to run.
  EXPECT_EQ(d->description().rfind("<Derived: 0x", 0), 0u) << d->description();
}

}  // namespace
}  // namespace platform
