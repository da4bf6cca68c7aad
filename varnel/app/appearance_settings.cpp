/*
 * Checks accents against the fixed list and splits a packed colour into channels.
 */
#include "varnel/app/appearance_settings.h"

#include <algorithm>

namespace varnel::app {

bool AppearanceSettings::isAvailableAccent(qint64 value) {
  return std::any_of(kAccents.begin(), kAccents.end(),
                     [value](quint32 accent) { return qint64(accent) == value; });
}

ArgbColor AppearanceSettings::accentColor() const {
  // For 0xFF5748FF, shift 16 leaves 0x57, so red is 87 / 255, about 0.341.
  const auto channel = [this](int shift) { return double((accent >> shift) & 0xFFu) / 255.0; };
  return {channel(24), channel(16), channel(8), channel(0)};
}

}  // namespace varnel::app
