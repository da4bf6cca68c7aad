/*
 * Pins how the view registry hands out ids and finds widgets by them: ids count up from 1, an id
 * given up stays dead, and a lookup that finds nothing gives null. A widget destroyed behind the
 * registry's back counts as gone, and a null widget is refused with an exception.
 */
#include "engine/view_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

TEST(ViewRegistryTest, IdsStartAtOneAndAreNeverReused) {
  engine::ViewRegistry registry;
  QWidget first;
  QWidget second;

  const std::int64_t firstId = registry.registerView(&first);
  const std::int64_t secondId = registry.registerView(&second);
  registry.unregisterView(firstId);
  // The same widget comes back under 3, so its old id 1 cannot reach it again.
  const std::int64_t thirdId = registry.registerView(&first);

  EXPECT_EQ(firstId, 1);
  EXPECT_EQ(secondId, 2);
  EXPECT_EQ(thirdId, 3);
  EXPECT_EQ(registry.view(firstId), nullptr);
  EXPECT_EQ(registry.view(secondId), &second);
  EXPECT_EQ(registry.view(thirdId), &first);
  EXPECT_EQ(registry.view(0), nullptr);
}

TEST(ViewRegistryTest, AWidgetDestroyedElsewhereIsNoLongerFound) {
  engine::ViewRegistry registry;
  auto widget = std::make_unique<QWidget>();
  const std::int64_t id = registry.registerView(widget.get());

  widget.reset();

  EXPECT_EQ(registry.view(id), nullptr);
  EXPECT_FALSE(registry.contains(id));
}

TEST(ViewRegistryTest, NoViewCannotBeRegistered) {
  engine::ViewRegistry registry;
  EXPECT_THROW(registry.registerView(nullptr), std::invalid_argument);
}
