#pragma once

namespace varnel::design {

// The user's text scale on top of the platform's own: every font size goes through the platform's
// scaling first, then is multiplied by the user's factor.
class AppearanceTextScaler {
 public:
  AppearanceTextScaler(double baseFactor, double factor) : base_(baseFactor), factor_(factor) {}

  double scale(double fontSize) const { return fontSize * base_ * factor_; }
  double textScaleFactor() const { return base_ * factor_; }

 private:
  double base_;
  double factor_;
};

}  // namespace varnel::design
