#pragma once

#include <QString>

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

  static const OnboardingStep& step(int index);
  static bool isWide(int availableWidth) { return availableWidth >= kWideFrom; }
  // The art's height: 440 in the wide layout, else a third of the height at most and never above 260.
  static double artSize(bool wide, int availableHeight);
  // The wide layout's padding above and below: at least 48, more on a tall window.
  static int wideVerticalPadding(int windowHeight);
  // "Step 2 of 3".
  static QString indicatorLabel(int step);

  // A back request: whether it may leave the page, else the step it goes to (none while busy).
  struct Back {
    bool leave = false;
    std::optional<int> step;
  };
  static Back back(int step, bool busy);
};

}  // namespace varnel::pages
