#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

namespace varnel::app {

// A colour as four channels from 0 to 1 in sRGB; the model has no GUI types, widgets build theirs from it.
struct ArgbColor {
  double alpha = 1.0;
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
};

// Accent colour and text scale the user chose; the accent is always one of kAccents.
struct AppearanceSettings {
  static constexpr quint32 kDefaultAccent = 0xFF5748FF;
  static constexpr double kDefaultTextScale = 1.0;
  static constexpr double kMinTextScale = 0.85;
  static constexpr double kMaxTextScale = 1.3;
  // In the order the settings show them.
  static constexpr std::array<quint32, 6> kAccents = {0xFF5748FF, 0xFFCA2870, 0xFF2563EB,
                                                      0xFF00856A, 0xFFB95708, 0xFF657080};

  quint32 accent = kDefaultAccent;
  double textScale = kDefaultTextScale;

  struct Changes {
    std::optional<quint32> accent = std::nullopt;
    std::optional<double> textScale = std::nullopt;
  };

  AppearanceSettings copyWith(const Changes& changes) const {
    return {changes.accent.value_or(accent), changes.textScale.value_or(textScale)};
  }

  ArgbColor accentColor() const;

  static bool isAvailableAccent(qint64 value);
};

}  // namespace varnel::app
