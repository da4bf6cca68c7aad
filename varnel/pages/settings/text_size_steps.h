#pragma once

namespace varnel::pages {

// The text-size slider's nine steps of 0.05 from 0.85 to 1.30.
struct TextSizeSteps {
  static constexpr int kSteps = 9;

  static double value(int step);
  // The nearest step of a value, clamped to the range.
  static int step(double value);
  // The value as a whole percentage: 1.3 gives 130.
  static int percent(double value);
};

}  // namespace varnel::pages
