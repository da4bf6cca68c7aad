/*
 * Supplies the onboarding page's step texts, layout sizes and back decisions as functions that
 * hold no widget and change no shared state. The page passes in its step, busy flag and
 * measurements, then applies the results itself. In the wide layout, wideContentWidth must come
 * first, because wideFit measures the title and art against that width.
 */
#include "varnel/pages/onboarding_rules.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace varnel::pages {

const OnboardingStep& OnboardingRules::step(int index) {
  static const QList<OnboardingStep> steps{
      {QStringLiteral("WELCOME TO VARNEL"), QStringLiteral("A fresh space\nto explore."),
       QStringLiteral("A calmer browser for everything\nyou want to discover."),
       QStringLiteral("Get started"), std::nullopt},
      {QStringLiteral("MEET OLVEK"), QStringLiteral("A little curiosity.\nA lot of possibility."),
       QStringLiteral("Ask, understand, and get things done\nwith OLVEK by your side."),
       QStringLiteral("Sign in to OLVEK"), QStringLiteral("Do this later")},
      {QStringLiteral("MAKE IT YOURS"), QStringLiteral("Your new\ndefault."),
       QStringLiteral("Open every link in a space\nthat feels like yours."), QStringLiteral("Set as default"),
       QStringLiteral("Not now")},
  };
  // An index outside 0 to 2 gets the nearest step, and the reference stays valid because the list
  // is static.
  return steps[std::clamp(index, 0, kStepCount - 1)];
}

double OnboardingRules::artSize(bool wide, int availableHeight) {
  // The narrow art reaches its cap at a height of 813; at 500 it is 160.
  return wide ? 440.0 : std::min(0.32 * availableHeight, 260.0);
}

int OnboardingRules::wideVerticalPadding(int windowHeight) { return std::max(48, (windowHeight - 720) / 2); }

int OnboardingRules::wideContentWidth(double textFactor, int pageWidth) {
  const int row = std::min(kWideMaxWidth, pageWidth - 2 * kSideMargin);
  // Reserves half the art's width, so on an 800 pixel page the column stops at 752 - 48 - 281 =
  // 423, even where a text factor of 1.5 asks for 548.
  const int besideHalfArt = row - kWideSpacing - static_cast<int>(kArtAspect * kWideArtSize / 2);
  const int grown = static_cast<int>(std::lround(kContentWidth * std::max(1.0, textFactor)));
  return std::max(kContentWidth, std::min(grown, besideHalfArt));
}

OnboardingRules::WideFit OnboardingRules::wideFit(int pageHeight, int pageWidth, int room, int contentWidth,
                                                  const std::function<int(double titleSize)>& contentHeight) {
  WideFit fit;
  const int inside = room - 2 * kLeastPadding;
  while (fit.title > kLeastTitleSize && contentHeight(fit.title) > inside) fit.title -= 1;
  const int row = std::min(kWideMaxWidth, pageWidth - 2 * kSideMargin);
  // Width left beside the column, turned into an art height: 339 pixels allow about 264. It can go
  // negative on a narrow row, hence the floor of zero below.
  const double besideColumn = (row - kWideSpacing - contentWidth) / kArtAspect;
  fit.art = std::max(0.0, std::min({kWideArtSize, static_cast<double>(inside), besideColumn}));
  const int middle = std::max(static_cast<int>(std::ceil(fit.art)), contentHeight(fit.title));
  // The upper bound is at least 48, so the clamp's limits never cross. When the middle outgrows
  // the room, the least padding stays and the page scrolls.
  fit.padding = std::clamp((room - middle) / 2, kLeastPadding, wideVerticalPadding(pageHeight));
  return fit;
}

QString OnboardingRules::indicatorLabel(int step) {
  return QStringLiteral("Step %1 of %2").arg(step + 1).arg(kStepCount);
}

QString OnboardingRules::setDefaultText(services::DefaultBrowserOutcome outcome) {
  using services::DefaultBrowserOutcome;
  QString why;
  switch (outcome) {
    case DefaultBrowserOutcome::made:
      return QStringLiteral("VARNEL now opens your web links.");
    case DefaultBrowserOutcome::entryNotSaved:
      why = QStringLiteral("VARNEL couldn’t add itself to this device’s apps.");
      break;
    case DefaultBrowserOutcome::noTool:
      why = QStringLiteral("This device has no xdg-mime to choose its default browser with.");
      break;
    case DefaultBrowserOutcome::refused:
      why = QStringLiteral("Your desktop couldn’t make VARNEL open your web links.");
      break;
    case DefaultBrowserOutcome::elsewhere:
      why = QStringLiteral("Your desktop still opens web links in another app.");
      break;
  }
  return why + u' ' + kDefaultLater;
}

OnboardingRules::Back OnboardingRules::back(int step, bool busy) {
  if (step == 0) {
    // While busy, neither field is set, so the page swallows the request and stays.
    return {!busy, std::nullopt};
  }
  return {false, busy ? std::nullopt : std::optional<int>(step - 1)};
}

}  // namespace varnel::pages
