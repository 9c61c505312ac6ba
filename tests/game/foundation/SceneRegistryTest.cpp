/*
 * Tests a shared table that maps a name to a function making a node, where the argument types
 * belong to the entry. make runs the function only when name and types both match and hands back a
 * node without a parent; makeScene also wraps a node that is not a scene in one. A miss gives null
 * and is logged once for the name. set goes before fill, which leaves a name that is already taken
 * alone, and resetAllForTests empties the table between tests.
 */
#include "foundation/SceneRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Harness.h"

namespace {

class SceneRegistryTest : public eng::test::EngineTest {
 protected:
  static SceneRegistry* registry() { return SceneRegistry::sharedSceneRegistry(); }
  // Counts lines equal to the whole text, so a line that merely contains it does not count.
  long count(const std::string& line) const {
    const auto lines = logs->lines();
    return std::count(lines.begin(), lines.end(), line);
  }
};

TEST_F(SceneRegistryTest, AnEntryMakesItsNodeFromTheArgumentsOfItsKind) {
  registry()->set<std::string>("Figure", [](std::string text) -> eng::Node* {
    eng::Node* node = eng::Node::create();
    // The length of the text becomes the tag, so tag 3 proves that "abc" reached the function.
    node->setTag(static_cast<int>(text.size()));
    return node;
  });
  eng::Node* made = registry()->make<std::string>("Figure", std::string("abc"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getTag(), 3);
  EXPECT_EQ(made->getParent(), nullptr);  // the caller attaches it

  // Arguments of another kind reach nothing and are logged once for the name.
  EXPECT_EQ(registry()->make<int>("Figure", 3), nullptr);
  EXPECT_EQ(registry()->make<int>("Figure", 3), nullptr);
  EXPECT_EQ(count("SceneRegistry: no Figure (the entry takes other arguments)"), 1);
}

TEST_F(SceneRegistryTest, AMissingNameLogsOnceAndGivesNothing) {
  EXPECT_EQ(registry()->makeScene("Nowhere"), nullptr);
  // makeScene and make share the record of names already logged, so this second miss adds no line.
  EXPECT_EQ(registry()->make("Nowhere"), nullptr);
  EXPECT_EQ(count("SceneRegistry: no Nowhere (nothing is registered)"), 1);
}

TEST_F(SceneRegistryTest, AStandInSetFirstSurvivesTheRealEntriesBeingFilled) {
  registry()->set<>("Screen", [] { return eng::Layer::create(); });
  // "Screen" is taken and stays a layer; "Other" is free and gets filled.
  registry()->fill<>("Screen", [] { return eng::Scene::create(); });
  registry()->fill<>("Other", [] { return eng::Scene::create(); });
  // The stand-in, a layer, runs wrapped in a scene of its own.
  eng::Scene* screen = registry()->makeScene("Screen");
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->getChildrenCount(), 1u);
  EXPECT_NE(dynamic_cast<eng::Layer*>(screen->getChildren()[0]), nullptr);
  EXPECT_TRUE(registry()->has("Other"));
}

TEST_F(SceneRegistryTest, TheTestResetEmptiesIt) {
  registry()->set<>("Screen", [] { return eng::Scene::create(); });
  eng::resetAllForTests();
  EXPECT_FALSE(registry()->has("Screen"));
}

TEST(SceneNamesTest, SlotScenesAreNamedByRoom) {
  EXPECT_EQ(scene_names::slotScene(1), "Game1SlotScene");
  EXPECT_EQ(scene_names::slotScene(12), "Game12SlotScene");
}

}  // namespace
