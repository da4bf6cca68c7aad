/*
 * Checks how window frame regions are read from loosely typed channel values and how points are
 * tested against them. parseFrameRect turns one value into a FrameRect, and applyRegions takes a
 * whole map into a FrameRegions and a scale. Unusable input gives an empty rectangle or leaves the
 * scale alone, and only an argument that is not a map makes applyRegions return false.
 */
#include "host/frame_regions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using host::FrameRect;

// One value as it may come over the channel and the rectangle it must give, where {} means the
// value was rejected.
struct RectCase {
  std::string name;
  EncodableValue value;
  FrameRect expected;
};

class ParseFrameRect : public testing::TestWithParam<RectCase> {};

// A wrong count, a negative size or a number that is not finite rejects the whole rectangle. An
// element of another type does not: it reads as 0, so {1, "y", 46, 32} gives {1, 0, 46, 32}.
TEST_P(ParseFrameRect, ReadsOnlyUsableRects) {
  EXPECT_EQ(host::parseFrameRect(&GetParam().value), GetParam().expected) << GetParam().name;
}

// Every ordered comparison with NaN is false, so a check that only looks for values outside a
// range would let it through.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, ParseFrameRect,
    testing::Values(RectCase{"doubles", EncodableList{1.5, 2.0, 46.0, 32.0}, {1.5, 2, 46, 32}},
                    RectCase{"integers", EncodableList{0, 0, 46, 32}, {0, 0, 46, 32}},
                    RectCase{"zero size kept", EncodableList{5, 5, 0, 0}, {5, 5, 0, 0}},
                    RectCase{"negative origin kept", EncodableList{-3, -4, 10, 10}, {-3, -4, 10, 10}},
                    RectCase{"string element reads as 0", EncodableList{1, "y", 46, 32}, {1, 0, 46, 32}},
                    RectCase{"three numbers", EncodableList{0, 0, 46}, {}},
                    RectCase{"five numbers", EncodableList{0, 0, 46, 32, 1}, {}},
                    RectCase{"negative width", EncodableList{0, 0, -1, 32}, {}},
                    RectCase{"negative height", EncodableList{0, 0, 1, -32}, {}},
                    RectCase{"NaN", EncodableList{kNaN, 0, 1, 1}, {}},
                    RectCase{"infinite", EncodableList{0, 0, kInfinity, 1}, {}},
                    RectCase{"map", EncodableMap{{"x", 1}}, {}}, RectCase{"null", EncodableValue(), {}}),
    [](const testing::TestParamInfo<RectCase>& info) { return "case" + std::to_string(info.index); });

TEST(ParseFrameRect, MissingValueIsEmpty) { EXPECT_EQ(host::parseFrameRect(nullptr), FrameRect{}); }

// At scale 1.5 the 46 by 32 rectangle spans 69 by 48 pixels. Points from 0 to 68 across and 0 to
// 47 down are inside, while 69 and 48 are already out.
TEST(FrameRect, ContainsScaledExcludesRightAndBottomEdges) {
  const FrameRect rect{0, 0, 46, 32};
  EXPECT_TRUE(rect.containsScaled(0, 0, 1.5));
  EXPECT_TRUE(rect.containsScaled(68, 47, 1.5));
  EXPECT_FALSE(rect.containsScaled(69, 47, 1.5));
  EXPECT_FALSE(rect.containsScaled(68, 48, 1.5));
  EXPECT_FALSE(rect.containsScaled(-1, 0, 1.5));
  // With no width, not even the rectangle's own corner is inside.
  EXPECT_FALSE((FrameRect{0, 0, 0, 32}).containsScaled(0, 0, 1));
  EXPECT_FALSE(FrameRect{}.containsScaled(0, 0, 1));
}

struct ScaleCase {
  std::string name;
  EncodableValue scale;
  double expected;
};

class RegionScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(RegionScale, ChangesOnlyToAFiniteScaleInRange) {
  host::FrameRegions regions;
  // Starts at a value that no row sends, so a row expecting 1.5 shows that the scale was left
  // untouched.
  double scale = 1.5;
  // A bad scale does not fail the call: it still returns true.
  ASSERT_TRUE(host::applyRegions(EncodableMap{{"scale", GetParam().scale}}, regions, scale));
  EXPECT_DOUBLE_EQ(scale, GetParam().expected) << GetParam().name;
}

// Both ends of the range, 0.25 and 8, are accepted, and the rows just beyond them are not.
INSTANTIATE_TEST_SUITE_P(Table, RegionScale,
                         testing::Values(ScaleCase{"integer 2", 2, 2.0}, ScaleCase{"0.25", 0.25, 0.25},
                                         ScaleCase{"8.0", 8.0, 8.0}, ScaleCase{"0.2499", 0.2499, 1.5},
                                         ScaleCase{"8.01", 8.01, 1.5}, ScaleCase{"string", "2", 1.5},
                                         ScaleCase{"NaN", kNaN, 1.5}, ScaleCase{"infinite", kInfinity, 1.5},
                                         ScaleCase{"null", EncodableValue(), 1.5}),
                         [](const testing::TestParamInfo<ScaleCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST(ApplyRegions, RefusesAnythingButAMapAndKeepsTheRegions) {
  host::FrameRegions regions;
  regions.close = {1, 1, 1, 1};
  double scale = 1.0;
  for (const EncodableValue& argument :
       {EncodableValue(), EncodableValue(EncodableList{}), EncodableValue("drag"), EncodableValue(3)}) {
    EXPECT_FALSE(host::applyRegions(argument, regions, scale));
  }
  EXPECT_EQ(regions.close, (FrameRect{1, 1, 1, 1}));
}

TEST(ApplyRegions, ReplacesEveryRegion) {
  host::FrameRegions regions;
  // Filled in beforehand so that a value left over from before the call would show.
  regions.close = {1, 1, 1, 1};
  regions.drag = {{0, 0, 5, 5}};
  double scale = 1.0;
  const EncodableMap argument{
      {"drag", EncodableList{EncodableList{0, 0, 100, 32}, "bad", EncodableList{1, 2, 3}}},
      {"minimize", EncodableList{100, 0, 46, 32}}};
  ASSERT_TRUE(host::applyRegions(argument, regions, scale));
  // Bad entries stay in the list as empty rectangles, so the count and positions match the
  // argument.
  ASSERT_EQ(regions.drag.size(), 3u);
  EXPECT_EQ(regions.drag[0], (FrameRect{0, 0, 100, 32}));
  EXPECT_EQ(regions.drag[1], FrameRect{});
  EXPECT_EQ(regions.drag[2], FrameRect{});
  EXPECT_EQ(regions.minimize, (FrameRect{100, 0, 46, 32}));
  EXPECT_EQ(regions.close, FrameRect{}) << "a key left out removes the region";

  ASSERT_TRUE(host::applyRegions(EncodableMap{{"drag", "not a list"}}, regions, scale));
  // A drag value of the wrong type clears the list instead of keeping the old one, and minimize
  // goes because this map lacks it.
  EXPECT_TRUE(regions.drag.empty());
  EXPECT_EQ(regions.minimize, FrameRect{});
}

}  // namespace
