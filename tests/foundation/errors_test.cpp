/*
 * Throws a derived error with non-ASCII text and checks, through the base class, that both
 * accessors return that text unchanged.
 */
#include "foundation/errors.h"

#include <gtest/gtest.h>

TEST(UserError, KeepsTheSentenceExactlyForTheUser) {
  try {
    throw foundation::StateError(QStringLiteral("Could not save the tab “Ünïcode”."));
  } catch (const foundation::UserError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Could not save the tab “Ünïcode”."));
    EXPECT_STREQ(e.what(), "Could not save the tab “Ünïcode”.");
  }
}
