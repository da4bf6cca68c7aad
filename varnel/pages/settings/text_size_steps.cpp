/*
 * Converts between slider steps, scale values and whole percentages, with steps outside the
 * slider's range clamped to its ends.
 */
#include "varnel/pages/settings/text_size_steps.h"

#include "varnel/app/appearance_settings.h"

#include <algorithm>
#include <cmath>

namespace varnel::pages {

namespace {
constexpr double kStep = 0.05;
}

double TextSizeSteps::value(int step) {
  // Whole percentages, so 0.85 + 3 steps is exactly 1.0 and never 0.9999999.
  return std::round((app::AppearanceSettings::kMinTextScale + std::clamp(step, 0, kSteps) * kStep) * 100.0) /
         100.0;
}

int TextSizeSteps::step(double value) {
  // 1.02 is 3.4 steps above 0.85 and gives step 3. NaN and infinity become step 0, since casting
  // them to int is undefined.
  const double steps = std::round((value - app::AppearanceSettings::kMinTextScale) / kStep);
  return std::clamp(static_cast<int>(std::isfinite(steps) ? steps : 0.0), 0, kSteps);
}

int TextSizeSteps::percent(double value) { return static_cast<int>(std::lround(value * 100.0)); }

}  // namespace varnel::pages
