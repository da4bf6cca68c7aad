/*
 * Turns UTF-8 literals, Hindi ones included, into QString values or parsed JSON for the agent
 * tests.
 */
#pragma once

#include "foundation/json.h"
#include "held_store.h"

#include <QString>

#include <gtest/gtest.h>

namespace test {

inline QString q(const char* text) { return QString::fromUtf8(text); }
inline foundation::Json json(const char* text) { return foundation::parseJson(QString::fromUtf8(text)); }

}  // namespace test
