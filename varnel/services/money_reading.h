#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::services::productivity {

// An amount read from page text, with its currency when one was established and every doubt as a note.
struct Money {
  double amount = 0.0;
  // One of the known three-letter codes.
  std::optional<QString> currency{};
  QStringList notes{};
};

// Reads the one amount of a short text (a total line's value, a price). `pageCurrency` is the page's
// currency metadata, if any. Nothing when the text holds no number, more than one, or one whose
// grouping cannot be read without guessing.
std::optional<Money> parseMoney(const QString& text, const std::optional<QString>& pageCurrency);

}  // namespace varnel::services::productivity
