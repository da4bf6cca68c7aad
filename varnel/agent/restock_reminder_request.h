#pragma once

#include <QString>

namespace varnel::agent {

// What the restock card's sheet asks to watch: a product page checked every hour, six hours or day.
struct RestockReminderRequest {
  static constexpr int kMaxTitleLength = 160;
  static constexpr int kMaxUrlLength = 2048;

  QString title{};
  QString url{};
  int intervalMinutes = 60;

  bool isValid() const;

  // A web address of at most 2048 characters, without white space at either end.
  static bool isProductPageUrl(const QString& url);
  // The answer says a product is out of stock, so the panel offers a reminder.
  static bool shouldOffer(const QString& answer);
};

// A page the restock card offers to watch, taken from one of the answer's sources.
struct RestockPageChoice {
  QString title{};
  QString url{};
};

}  // namespace varnel::agent
