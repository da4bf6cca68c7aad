#include "varnel/browser/widgets/tab_strip_layout.h"

#include "foundation/display_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using varnel::browser::TabStripLayout;

TEST(TabStripLayoutTest, TabWidth) {
  struct Case {
    double area;
    qsizetype tabs;
    bool framed;
    double width;
  } const cases[] = {
      {1000, 3, true, 232},
      {1000, 0, false, 232},
      {1000, 5, false, 200},
      {50, 1, true, 132},
      // More than fit at 132: seven tiles fill the 1,000 px, 142 each.
      {1000, 20, false, 142},
      {1000, 1'000'000, false, 142},
      // 912 after the reserve: six tiles of 152.
      {1000, 20, true, 152},
      // Sharing the room never gives part of a pixel: 983 / 6 would need 983.8.
      {983, 6, false, 163},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(TabStripLayout::tabWidth(c.area, c.tabs, c.framed), c.width) << c.area << " " << c.tabs;
}

TEST(TabStripLayoutTest, TheListShowsWholeTilesAndFramedIsOnlyAsWideAsItsTabs) {
  struct Case {
    double area;
    qsizetype tabs;
    bool framed;
    double listWidth;
  } const cases[] = {
      {1000, 3, true, 696},   // the rest of the row drags the window
      {1000, 4, true, 912},   // 228 each: the list takes all that is left after the reserve
      {1000, 20, true, 912},  // more than fit: six whole tiles of 152 scroll inside the available width
      {1000, 0, true, 0},      {50, 1, true, 0}, {1000, 3, false, 1000},  // unframed, the list fills the area
      {1172, 11, false, 1168},  // eight tiles of 146, none in part beside the buttons
      {1000, 20, false, 994},   // seven of 142
  };
  for (const auto& c : cases) {
    const double tabWidth = TabStripLayout::tabWidth(c.area, c.tabs, c.framed);
    const double width = TabStripLayout::listWidth(c.area, c.tabs, tabWidth, c.framed);
    EXPECT_DOUBLE_EQ(width, c.listWidth) << c.area << " " << c.tabs;
    if (static_cast<double>(c.tabs) * tabWidth > width) {
      EXPECT_DOUBLE_EQ(std::fmod(width, tabWidth), 0) << c.area << " " << c.tabs;
    }
  }
}

// The list rests only where a tile starts at its left edge, at its end too: past the last tile it keeps
// the room for that.
TEST(TabStripLayoutTest, TheListScrollsInWholeTiles) {
  struct Case {
    qsizetype tabs;
    double viewport, track;
  } const cases[] = {
      {3, 500, 396},             // all fit: no room kept
      {8, 980, 980 + 132},       // 8 x 132 overflows 980 by 76: one tile further
      {15, 980, 980 + 8 * 132},  // overflows by 1000: eight tiles further
      {0, 980, 0},
  };
  for (const auto& c : cases) {
    const double track = TabStripLayout::trackWidth(c.tabs, 132, c.viewport);
    EXPECT_DOUBLE_EQ(track, c.track) << c.tabs;
    EXPECT_DOUBLE_EQ(std::fmod(std::max(0.0, track - c.viewport), 132), 0) << c.tabs;
  }
  EXPECT_DOUBLE_EQ(TabStripLayout::restingOffset(76, 132, 1056), 132);
  EXPECT_DOUBLE_EQ(TabStripLayout::restingOffset(60, 132, 1056), 0);
  EXPECT_DOUBLE_EQ(TabStripLayout::restingOffset(5000, 132, 1056), 1056);
  EXPECT_DOUBLE_EQ(TabStripLayout::restingOffset(-10, 132, 1056), 0);
}

TEST(TabStripLayoutTest, RevealMovesAsLittleAsPossible) {
  struct Case {
    qsizetype active;
    double offset, viewport, max, target;
  } const cases[] = {
      // Out of view to the right: the first tile start that shows its right edge, not the offset where
      // the right edges meet (820), which would show tile 6 without its start.
      {9, 0, 500, 1000, 7 * 132}, {1, 600, 500, 1000, 132},  // out of view to the left: left edges meet
      {4, 200, 500, 1000, 200},                              // already visible
      {14, 0, 500, 1000, 1000},                              // clamped to the end
      {-1, 300, 500, 1000, 300},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(TabStripLayout::revealOffset(c.active, 132, c.offset, c.viewport, c.max), c.target)
        << c.active;
}

TEST(TabStripLayoutTest, DropGapCountsBeforeTheTileIsTakenOut) {
  // Tile 0 dropped with its centre over tile 2 lands right of it: gap 3.
  EXPECT_EQ(TabStripLayout::dropGap(0, 2.5 * 100, 100, 4), 3);
  EXPECT_EQ(TabStripLayout::dropGap(3, 0.2 * 100, 100, 4), 0);
  EXPECT_EQ(TabStripLayout::dropGap(1, 1.5 * 100, 100, 4), 2);
  EXPECT_EQ(TabStripLayout::dropGap(0, 99 * 100, 100, 4), 4);
  EXPECT_EQ(TabStripLayout::dropGap(2, -500, 100, 4), 0);
}

TEST(TabStripLayoutTest, LabelsAndTooltips) {
  EXPECT_EQ(TabStripLayout::tileLabel("Secret", "https://a.example/", true), "Private tab");
  EXPECT_EQ(TabStripLayout::tileTooltip("Private tab", "https://a.example/", true), "Private tab");
  EXPECT_EQ(TabStripLayout::tileLabel("Home", "varnel://home", false), "New Tab");
  EXPECT_EQ(TabStripLayout::tileLabel("", "", false), "New Tab");
  EXPECT_EQ(TabStripLayout::tileTooltip("New Tab", "varnel://home", false), "New Tab");
  EXPECT_EQ(TabStripLayout::tileTooltip("Docs", "https://d.example/", false), "Docs\nhttps://d.example/");
  // The address as people read it, a space and a direction mark still escaped.
  EXPECT_EQ(TabStripLayout::tileTooltip("Café", "https://d.example/caf%C3%A9%20%E2%80%AE.html", false),
            QStringLiteral("Café\nhttps://d.example/café%20%E2%80%AE.html"));

  // A page can make its own address megabytes long; the tooltip shows only its start.
  const QString huge = QStringLiteral("https://d.example/") + QString(2 * 1024 * 1024, u'/');
  const QString tooltip = TabStripLayout::tileTooltip("Docs", huge, false);
  EXPECT_EQ(tooltip, QStringLiteral("Docs\n") + foundation::cutForDisplay(huge));
  const QString letters = QStringLiteral("https://d.example/");
  QString escaped = letters;
  for (int i = 0; i < 1024 * 1024; ++i) escaped += QStringLiteral("%E0%A4%AD");
  EXPECT_EQ(
      TabStripLayout::tileTooltip("Docs", escaped, false),
      QStringLiteral("Docs\n") + foundation::cutForDisplay(letters + QString(1024 * 1024, QChar(0x092D))));
}

}  // namespace
