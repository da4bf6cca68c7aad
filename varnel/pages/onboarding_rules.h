#pragma once

#include "varnel/services/default_browser_service.h"

#include <QString>

#include <functional>
#include <optional>

namespace varnel::pages {

// One step of the first-run introduction.
struct OnboardingStep {
  QString eyebrow;
  QString title;
  QString body;
  QString primary;
  std::optional<QString> later;
};

// What the onboarding page shows and how it moves, apart from its widgets.
struct OnboardingRules {
  static constexpr int kStepCount = 3;
  static constexpr int kWideFrom = 800;
  static constexpr int kTopBarHeight = 72;
  static constexpr int kContentWidth = 365;
  static constexpr int kWideMaxWidth = 1080;
  static constexpr int kNarrowMaxWidth = 400;
  static constexpr int kSideMargin = 24;
  static constexpr int kBottomMargin = 24;
  static constexpr int kWideSpacing = 48;
  static constexpr double kWideArtSize = 440;
  static constexpr double kArtAspect = 1.28;
  static constexpr double kWideTitleSize = 45;
  static constexpr double kNarrowTitleSize = 34;
  // The least the wide layout gives up for the page to fit: its padding above and below, its title.
  static constexpr int kLeastPadding = 16;
  static constexpr double kLeastTitleSize = 24;

  static const OnboardingStep& step(int index);
  static bool isWide(int availableWidth) { return availableWidth >= kWideFrom; }
  // The art's height: 440 in the wide layout, else a third of the height at most and never above 260.
  static double artSize(bool wide, int availableHeight);
  // The wide layout's padding above and below: at least 48, more on a tall window.
  static int wideVerticalPadding(int windowHeight);
  // The wide layout's content column: 365 at the usual text size and wider as the text grows, so that
  // larger text wraps no more, within what the page leaves beside the art at half its size.
  static int wideContentWidth(double textFactor, int pageWidth);

  // The wide layout of a page `pageHeight` tall and `pageWidth` wide, of which `room` is left between
  // the step indicator and the footer. The title is as large as lets the content column (as tall as
  // `contentHeight` says for a title size) fit with the least padding, from 45 down to the least title
  // size; the art is as tall as fits there and beside the column, at most 440; the padding is the Part's
  // where the room allows, else what is left, never under the least. A page too short even so scrolls.
  struct WideFit {
    double art = kWideArtSize;
    int padding = 48;
    double title = kWideTitleSize;
  };
  static WideFit wideFit(int pageHeight, int pageWidth, int room, int contentWidth,
                         const std::function<int(double titleSize)>& contentHeight);
  // "Step 2 of 3".
  static QString indicatorLabel(int step);

  static inline const QString kDefaultLater =
      QStringLiteral("You can choose VARNEL later in your device settings.");
  // What "Set as default" came to, in the user's words: that it worked, or why not, followed by where
  // to choose the browser instead.
  static QString setDefaultText(services::DefaultBrowserOutcome outcome);

  // A back request: whether it may leave the page, else the step it goes to (none while busy).
  struct Back {
    bool leave = false;
    std::optional<int> step;
  };
  static Back back(int step, bool busy);
};

}  // namespace varnel::pages
